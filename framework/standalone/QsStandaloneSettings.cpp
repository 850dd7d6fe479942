/*
 * Readies two entries of the wrapper's settings, the mute flag and the last state file, keeping a
 * stored one that still serves.
 */
#include "framework/standalone/QsStandaloneSettings.h"

#include "platform/UserFolders.h"

namespace juce
{

namespace
{

/** Whether `file` is the documents folder or one of the folders from there to the presets. */
bool isOnTheWayToThePresets (const juce::File& file, const juce::File& documents)
{
    for (auto folder = ::qs::platform::presetsFolder (documents);; folder = folder.getParentDirectory())
    {
        if (file == folder)
            return true;

        // The root test ends the climb when documents is no ancestor of the presets folder.
        if (folder == documents || folder.isRoot())
            return false;
    }
}

} // namespace

void QsStandaloneSettings::prepare (juce::PropertySet& settings, const juce::String& programName, const juce::File& home,
                                    const juce::File& documents)
{
    if (! settings.containsKey (muteInputKey))
        settings.setValue (muteInputKey, false);

    const auto last = settings.getValue (lastStateFileKey);

    // An unset key reads as empty text, which is no absolute path, so it takes the fallback below.
    if (juce::File::isAbsolutePath (last))
    {
        const juce::File file (last);

        if (! file.isDirectory() && file.getParentDirectory().isDirectory() && ! isOnTheWayToThePresets (file, documents))
            return;
    }

    const auto folder = documents.isDirectory() ? documents : home;
    // Legalising strips separators: a name like "A/B" would otherwise point into a subfolder.
    settings.setValue (lastStateFileKey, folder.getChildFile (juce::File::createLegalFileName (programName)).getFullPathName());
}

} // namespace juce
