#pragma once

#include "DialwiseNode/DwisNodeParamsManager.h"
#include "framework/plugin/QsPluginInstance.h"

/** The audio processor of the node plug-in, "QS Dialwise Node". Its main output carries its main
    input unchanged (a mono input on every output channel). */
class DwisNodePluginInstance : public juce::QsPluginInstance
{
public:
    DwisNodePluginInstance();
    ~DwisNodePluginInstance() override;

    DwisNodeParamsManager& getNodeParamsManager() const noexcept { return paramsManager; }

    //==============================================================================
    const juce::String getName() const override { return "QS Dialwise Node"; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override; // audio thread

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    DwisNodeParamsManager& paramsManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DwisNodePluginInstance)
};
