/*
 * Picks per-user folders by trying environment variables in order of precedence, then falling back
 * to a location under the home folder or one JUCE reports. The environment is read afresh on each
 * call, and no folder is created here.
 */
#include "platform/UserFolders.h"

#include <cstdlib>

namespace qs::platform
{

namespace
{

juce::File folderFromVariable (const char* name)
{
    // An unset, empty or relative value ends in the empty File, which callers take as the cue for
    // their next choice.
    if (const auto* value = std::getenv (name); value != nullptr && *value != 0)
    {
        // Relative paths would depend on the host's working folder; accept absolute ones only.
        if (juce::File::isAbsolutePath (value))
            return juce::File (value);
    }

    return {};
}

} // namespace

juce::File settingsFolder()
{
    if (auto folder = folderFromVariable (configFolderVariable); folder != juce::File())
        return folder;

    if (auto folder = folderFromVariable ("XDG_CONFIG_HOME"); folder != juce::File())
        return folder;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
}

juce::File documentsFolder()
{
    if (auto folder = folderFromVariable (documentsFolderVariable); folder != juce::File())
        return folder;

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File presetsFolder (const juce::File& documents)
{
    return documents.getChildFile ("Audio/Presets/Quillstrand/QS Dialwise");
}

} // namespace qs::platform
