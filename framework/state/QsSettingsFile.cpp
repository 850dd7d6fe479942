#include "framework/state/QsSettingsFile.h"

#include "framework/state/QsFileReplacement.h"
#include "framework/state/QsValueTreeReader.h"
#include "platform/RegularFileReader.h"
#include "platform/UserFolders.h"

#include <cstdio>
#include <memory>

namespace juce
{

namespace
{

// How many kept files of one settings file are enough: beyond them a file that keeps breaking is
// left alone rather than filling the folder.
constexpr int maxKeptAsideFiles = 100;

struct FileCloser
{
    void operator() (std::FILE* f) const noexcept { std::fclose (f); }
};

/** Writes `content` into `target` when no file of that name exists ("x": the open fails rather than
    open an existing file, even one made by another process a moment ago). */
bool writeNewFile (const juce::File& target, const juce::MemoryBlock& content)
{
    std::unique_ptr<std::FILE, FileCloser> stream (std::fopen (target.getFullPathName().toRawUTF8(), "wbx"));

    if (stream == nullptr)
        return false;

    const auto written = content.isEmpty() || std::fwrite (content.getData(), 1, content.getSize(), stream.get()) == content.getSize();
    const auto closed = std::fclose (stream.release()) == 0;

    if (written && closed)
        return true;

    target.deleteFile();
    return false;
}

} // namespace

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
    type = juce::Identifier (name);

    if (file.exists())
    {
        load();
        return;
    }

    tree = withUnsavedValues (juce::ValueTree (type), tree);
    unreadable = false;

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

    const auto fromFile = QsValueTreeReader::read (content.getData(), content.getSize());

    if (! fromFile.isValid())
    {
        // Saves always replace the file whole, so this is no save of another process caught half
        // way: the content is garbage, or was cut short by something else. Its bytes are kept for
        // whoever wants to look at them, and the file holds usable settings again.
        if (keepAside (content))
        {
            tree = tree.isValid() && tree.hasType (type) ? tree : juce::ValueTree (type);
            unreadable = false;
            save();
            return;
        }

        tree = {};
        unreadable = true;
        return;
    }

    // Changes another instance of this process made and has not saved yet stay.
    tree = withUnsavedValues (fromFile, tree);
    unreadable = false;
}

bool QsSettingsFile::keepAside (const juce::MemoryBlock& content) const
{
    if (! type.isValid())
        return false;

    for (int n = 1; n <= maxKeptAsideFiles; ++n)
    {
        const auto name = file.getFileName() + ".unreadable" + (n == 1 ? juce::String() : "-" + juce::String (n));
        const auto target = file.getSiblingFile (name);

        if (target.exists())
            continue;

        if (writeNewFile (target, content))
            return true;

        // Made by another process since it was looked at: the next name. Anything else (a folder
        // that cannot be written) fails for every name alike.
        if (! target.exists())
            return false;
    }

    return false;
}

juce::ValueTree QsSettingsFile::withUnsavedValues (juce::ValueTree base, const juce::ValueTree& current) const
{
    if (! base.isValid() || ! current.isValid())
        return base;

    for (const auto& key : unsavedKeys)
        if (current.hasProperty (juce::Identifier (key)))
            base.setProperty (juce::Identifier (key), current[juce::Identifier (key)], nullptr);

    return base;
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
