#include "framework/state/QsSettingsFile.h"

#include "framework/state/QsFileReplacement.h"
#include "framework/state/QsValueTreeReader.h"
#include "platform/RegularFileReader.h"
#include "platform/UserFolders.h"

namespace juce
{

JUCE_IMPLEMENT_SINGLETON (QsSettingsFile)

QsSettingsFile::QsSettingsFile (const juce::File& settingsFolder)
    : folder (settingsFolder)
{
}

QsSettingsFile::~QsSettingsFile()
{
    // Only what is not in the file yet: rewriting an unchanged tree could undo a newer save of
    // another process.
    if (! unsavedKeys.empty())
        save();

    cancelPendingUpdate();
    clearSingletonInstance();
}

juce::Identifier QsSettingsFile::keyFor (const juce::String& settingName)
{
    return juce::Identifier (settingName.replaceCharacter (' ', '_'));
}

juce::File QsSettingsFile::defaultFolder()
{
    return ::qs::platform::settingsFolder();
}

void QsSettingsFile::open (const juce::String& name)
{
    file = folder.getChildFile ("Quillstrand").getChildFile ("QS_" + name + ".qss");

    if (file.exists())
    {
        load();
        return;
    }

    const auto previous = tree;
    tree = juce::ValueTree (juce::Identifier (name));
    unreadable = false;

    for (const auto& key : unsavedKeys)
        if (previous.isValid() && previous.hasProperty (juce::Identifier (key)))
            tree.setProperty (juce::Identifier (key), previous[juce::Identifier (key)], nullptr);

    file.getParentDirectory().createDirectory();
    save();
}

void QsSettingsFile::load()
{
    if (file == juce::File())
        return;

    juce::MemoryBlock content;

    // A regular file of a state's size at most: anything else (a pipe, a device) is not read at all.
    if (! ::qs::platform::RegularFileReader::read (file, QsValueTreeReader::defaultMaxBytes, content))
    {
        // Not readable now: the tree keeps what it held, and the file is left alone.
        unreadable = true;
        return;
    }

    auto fromFile = QsValueTreeReader::read (content.getData(), content.getSize());

    if (! fromFile.isValid())
    {
        tree = {};
        unreadable = true;
        return;
    }

    // Changes another instance of this process made and has not saved yet stay.
    for (const auto& key : unsavedKeys)
        if (tree.isValid() && tree.hasProperty (juce::Identifier (key)))
            fromFile.setProperty (juce::Identifier (key), tree[juce::Identifier (key)], nullptr);

    tree = fromFile;
    unreadable = false;
}

void QsSettingsFile::setValue (const juce::Identifier& key, const juce::var& value)
{
    if (! tree.isValid())
        return;

    tree.setProperty (key, value, nullptr);
    unsavedKeys.insert (key.toString());

    if (file != juce::File())
        triggerAsyncUpdate();
}

bool QsSettingsFile::save()
{
    if (file == juce::File() || unreadable || ! tree.isValid())
        return false;

    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);

    // A temporary file beside the target, renamed into place: a failed write leaves the old file.
    if (! QsFileReplacement::replaceWithData (file, stream.getData(), stream.getDataSize()))
        return false;

    unsavedKeys.clear();
    return true;
}

void QsSettingsFile::handleAsyncUpdate()
{
    save();
}

} // namespace juce
