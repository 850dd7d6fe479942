#include "DialwiseNode/DwisNodePluginInstance.h"

#include "framework/plugin/BusLayoutRule.h"

DwisNodePluginInstance::DwisNodePluginInstance()
    : juce::QsPluginInstance (inputOutputAndSidechainBuses(), std::make_unique<DwisNodeParamsManager> (this)),
      paramsManager (static_cast<DwisNodeParamsManager&> (getParamsManager()))
{
}

DwisNodePluginInstance::~DwisNodePluginInstance() = default;

bool DwisNodePluginInstance::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return juce::isMonoOrStereoLayoutSupported (layouts);
}

void DwisNodePluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The main input passes through; an output channel beyond a mono input carries that input.
    buffer.setNotClear();
    routeMainInputToMainOutput (buffer);
}

juce::AudioProcessorEditor* DwisNodePluginInstance::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void DwisNodePluginInstance::getStateInformation (juce::MemoryBlock& destination)
{
    destination.reset();
    juce::MemoryOutputStream stream (destination, false);
    paramsManager.createState().writeToStream (stream);
}

void DwisNodePluginInstance::setStateInformation (const void* data, int sizeInBytes)
{
    paramsManager.restoreState (data, sizeInBytes);
}
