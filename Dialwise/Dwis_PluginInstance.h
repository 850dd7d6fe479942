#pragma once

#include "Dialwise/ChannelAudition.h"
#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/HostStateNotifier.h"
#include "Dialwise/screens/QSDW_ClockProcessor.h"
#include "framework/commands/CommandManager.h"
#include "framework/plugin/QsPluginInstance.h"

#include <memory>

/** The audio processor of the main plug-in, "QS Dialwise". It passes its audio through unchanged.

    It is its own command queue: commands that no listener consumes reach `perform` (message thread).
    Its members, in construction order: the parameter manager (owned by the base), the host state
    notifier, the pending command, the channel audition and the clock processor; they are destroyed in
    the reverse order. */
class Dwis_PluginInstance : public juce::QsPluginInstance,
                            public juce::CommandManager
{
public:
    Dwis_PluginInstance();
    ~Dwis_PluginInstance() override;

    // Both bases have listeners: the argument's type picks the command or the processor listener.
    using juce::AudioProcessor::addListener;
    using juce::AudioProcessor::removeListener;
    using juce::CommandManager::addListener;
    using juce::CommandManager::removeListener;

    Dwis_ParamsManager& getDwisParamsManager() const noexcept { return paramsManager; }
    HostStateNotifier& getHostNotifier() noexcept { return hostNotifier; }
    const ChannelAudition& getChannelAudition() const noexcept { return channelAudition; }

    //==============================================================================
    const juce::String getName() const override { return "QS Dialwise"; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override; // audio thread

    bool hasEditor() const override { return true; }

    /** Creates the editor, then posts the pending "showDeviceSelector" command again, if one waits, so
        that the new editor's listeners receive it. Message thread. */
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destination) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    /** True when the main output bus of the current layout has two or more channels. */
    bool isStereoProcessor() const;

protected:
    /** The processor's handler of the commands that no listener consumed (message thread):
        "resetPreset" sets every DAW parameter to its reset value (1.0 for "ENGAGE") inside a gesture and
        NA 9 "SELECTED PRESET" to its default; "showDeviceSelector" waits as pending command, replacing
        an older one, until an editor exists; every other command is deleted. */
    void perform (std::unique_ptr<juce::QsCommand>& command) override;

private:
    static BusesProperties dialwiseBuses();

    void resetPreset();

    Dwis_ParamsManager& paramsManager;
    HostStateNotifier hostNotifier { *this };

    // The last "showDeviceSelector" that arrived while no editor listened; message thread.
    std::unique_ptr<juce::QsCommand> pendingCommand;

    ChannelAudition channelAudition { paramsManager };
    QSDW_ClockProcessor clockProcessor { paramsManager };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_PluginInstance)
};
