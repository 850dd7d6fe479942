#pragma once

#include "Dialwise/Dwis_ParamsManager.h"
#include "framework/plugin/QsPluginInstance.h"

/** The audio processor of the main plug-in, "QS Dialwise". It passes its audio through unchanged. */
class Dwis_PluginInstance : public juce::QsPluginInstance
{
public:
    Dwis_PluginInstance();
    ~Dwis_PluginInstance() override;

    Dwis_ParamsManager& getDwisParamsManager() const noexcept { return paramsManager; }

    //==============================================================================
    const juce::String getName() const override { return "QS Dialwise"; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override; // audio thread

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destination) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    /** True when the main output bus of the current layout has two or more channels. */
    bool isStereoProcessor() const;

private:
    static BusesProperties dialwiseBuses();

    Dwis_ParamsManager& paramsManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_PluginInstance)
};
