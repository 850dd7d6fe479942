// The main plug-in's preset files: the state's bytes in "*.qsrp" files below the user's documents.

#include "Dialwise/Dwis_PluginInstance.h"

#include "framework/state/QsFileReplacement.h"
#include "framework/state/QsValueTreeReader.h"
#include "platform/RegularFileReader.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

namespace
{

void sortByPathIgnoringCase (juce::Array<juce::File>& files)
{
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                      { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
}

/** The folder's path with every link resolved, to know a folder again whatever road led to it. */
std::string resolvedPath (const juce::File& folder)
{
    std::error_code error;
    const auto path = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
    return error ? folder.getFullPathName().toStdString() : path.string();
}

void collectBelow (const juce::File& folder, juce::Array<juce::File>& result, std::set<std::string>& visited)
{
    // A link back to a folder on the way (or anywhere already listed) would never end.
    if (! visited.insert (resolvedPath (folder)).second)
        return;

    auto subfolders = folder.findChildFiles (juce::File::findDirectories, false, "*");
    sortByPathIgnoringCase (subfolders);

    for (const auto& subfolder : subfolders)
        collectBelow (subfolder, result, visited);

    auto presets = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + Dwis_PluginInstance::presetExtension);
    sortByPathIgnoringCase (presets);
    result.addArray (presets);
}

} // namespace

void Dwis_PluginInstance::installDefaultPresetDialogs()
{
    presetDialogs.showAlert = [] (const juce::String& title, const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", nullptr, nullptr);
    };

    presetDialogs.askToReplace = [] (const juce::File& file, std::function<void (bool)> answer)
    {
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Replace the preset?",
                                            "A preset named \"" + file.getFileName() + "\" already exists. Replace it?",
                                            "Replace", "Cancel", nullptr,
                                            juce::ModalCallbackFunction::create ([answer] (int result) { answer (result != 0); }));
    };

    presetDialogs.chooseFile = [this] (bool save, std::function<void (const juce::File&)> chosen)
    {
        // A new chooser replaces the previous one; it goes with the processor, and its answer with it.
        presetFileChooser = std::make_unique<juce::FileChooser> (save ? "Save preset..." : "Load preset...", getPresetsFolder(),
                                                                 juce::String ("*") + presetExtension, true, false);

        const auto flags = save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

        presetFileChooser->launchAsync (flags, [chosen] (const juce::FileChooser& chooser) { chosen (chooser.getResult()); });
    };
}

void Dwis_PluginInstance::setPresetDialogs (PresetDialogs dialogs)
{
    presetDialogs = std::move (dialogs);
}

juce::File Dwis_PluginInstance::getPresetsFolder()
{
    return qs::platform::presetsFolder();
}

void Dwis_PluginInstance::collectPresetFiles (const juce::File& folder, juce::Array<juce::File>& result)
{
    std::set<std::string> visited;
    collectBelow (folder, result, visited);
}

void Dwis_PluginInstance::savePresetFile (const juce::File& chosenFile)
{
    if (chosenFile.getFullPathName().isEmpty())
        return;

    const auto target = chosenFile.withFileExtension (presetExtension);

    // The chooser warned about the name it showed, not about this one.
    if (target != chosenFile && target.exists() && presetDialogs.askToReplace != nullptr)
    {
        juce::WeakReference<juce::QsPluginInstance> processor (this);

        presetDialogs.askToReplace (target, [processor, target] (bool replace)
                                    {
                                        if (replace && processor != nullptr)
                                            static_cast<Dwis_PluginInstance*> (processor.get())->writePresetFile (target);
                                    });
        return;
    }

    writePresetFile (target);
}

bool Dwis_PluginInstance::writePresetFile (const juce::File& file)
{
    juce::MemoryBlock state;
    getStateInformation (state);

    // A temporary file renamed into place: a failed write leaves an older preset whole.
    return juce::QsFileReplacement::replaceWithData (file, state.getData(), state.getSize());
}

void Dwis_PluginInstance::loadPresetFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return;

    // Only a regular file, and nothing larger than a state could be: a pipe or a device named like a
    // preset would hold the message thread, or fill memory.
    juce::MemoryBlock bytes;

    if (! qs::platform::RegularFileReader::read (file, juce::QsValueTreeReader::defaultMaxBytes, bytes))
        return;

    const auto tree = juce::QsValueTreeReader::read (bytes.getData(), bytes.getSize());

    if (! tree.isValid())
        return;

    if (tree.getType().toString() != Dwis_ParamsManager::stateRootType)
    {
        if (presetDialogs.showAlert != nullptr)
            presetDialogs.showAlert ("The preset file could not be opened.",
                                     "It could be corrupt, from another Quillstrand plug-in, or it was written by an "
                                     "incompatible version of this plug-in.");
        return;
    }

    // The bytes as read, exactly as the host's state would arrive, after the states the host set.
    // Like a host's state, a preset loaded in a new instance's first second keeps its own routing
    // rather than getting the instance's default routing on top.
    applyStateNow (bytes.getData(), static_cast<int> (bytes.getSize()));
}
