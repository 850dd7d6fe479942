#pragma once

#include <juce_core/juce_core.h>

namespace juce
{

/** What the standalone programs set in the settings of JUCE's standalone wrapper (the property set
    that `juce::StandalonePluginHolder` reads when it starts) before the wrapper is made, so that
    JUCE's window and holder serve a meter:

    - The input is live. JUCE mutes a program's input until the user finds its setting, against a
      feedback loop through the speakers; a meter needs its input, and the plug-ins play nothing in
      a standalone program, so there is no loop to fear. A choice stored under JUCE's key (the wrapper
      stores it whenever it ends) stays as it is.
    - "Save current state..." and "Load a saved state..." start from a file named after the program.
      JUCE starts from the last file chosen, or else from the documents folder itself, which its
      dialog proposes as a file name when the folder does not exist: the state then lands in a file
      where the presets folder has to be made. A last file stays unless it is no place for a state
      file (not an absolute path, a folder, a file whose folder is gone, or the documents folder or a
      folder on the way to the presets); then the proposal is "<program name>" in the documents folder
      when that is a folder, else in the home folder.

    Message thread, before the wrapper is made. */
struct QsStandaloneSettings
{
    /** JUCE's keys in the wrapper's settings. */
    static constexpr const char* muteInputKey = "shouldMuteInput";
    static constexpr const char* lastStateFileKey = "lastStateFile";

    /** Prepares `settings` (see above) for the program `programName`, with the user's `home` and
        `documents` folders. */
    static void prepare (juce::PropertySet& settings, const juce::String& programName, const juce::File& home,
                         const juce::File& documents);
};

} // namespace juce
