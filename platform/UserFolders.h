#pragma once

#include <juce_core/juce_core.h>

namespace qs::platform
{

/** Names of the environment variables that move the per-user folders (tests point them at
    scratch folders). */
inline constexpr const char* configFolderVariable = "QS_DIALWISE_CONFIG_DIR";
inline constexpr const char* documentsFolderVariable = "QS_DIALWISE_DOCUMENTS_DIR";

/** The per-user folder that holds machine-wide settings files: $QS_DIALWISE_CONFIG_DIR when set,
    else $XDG_CONFIG_HOME, else ~/.config. The folder may not exist yet. Any thread. */
juce::File settingsFolder();

/** The user's documents folder, under which presets live: $QS_DIALWISE_DOCUMENTS_DIR when set,
    else the XDG documents folder (~/Documents by default). The folder may not exist yet. */
juce::File documentsFolder();

/** The main plug-in's presets folder below the documents folder:
    "Audio/Presets/Quillstrand/QS Dialwise". It may not exist yet. Any thread. */
juce::File presetsFolder (const juce::File& documents = documentsFolder());

} // namespace qs::platform
