// The application of both standalone programs: JUCE's standalone window and plug-in holder, on the
// settings file that JUCE's own standalone application keeps (so that what earlier versions stored
// there - audio set-up, window place, plug-in state - stays), prepared before the holder reads it
// (QsStandaloneSettings). Each program compiles this file itself, with its own name and version from
// JUCE's plug-in definitions; JUCE's wrapper source is built without its own application
// (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP).

#include "framework/standalone/QsStandaloneSettings.h"
#include "platform/UserFolders.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace
{

class QsStandaloneApp final : public juce::JUCEApplication
{
public:
    QsStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto* settings = properties.getUserSettings();
        juce::QsStandaloneSettings::prepare (*settings, getApplicationName(),
                                             juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                             qs::platform::documentsFolder());

        const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        window = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(), background, settings, false);
        window->setVisible (true);
    }

    void shutdown() override
    {
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // A dialog still open (a file chooser, the audio settings) goes first; the quit is asked
        // again once it has.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
            return;
        }

        quit();
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};

} // namespace

// With JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP this defines only the factory that JUCE's main calls.
START_JUCE_APPLICATION (QsStandaloneApp)
