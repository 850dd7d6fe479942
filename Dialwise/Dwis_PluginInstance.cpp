#include "Dialwise/Dwis_PluginInstance.h"

#include "framework/plugin/BusLayoutRule.h"

juce::AudioProcessor::BusesProperties Dwis_PluginInstance::dialwiseBuses()
{
    return juce::AudioProcessor::BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

Dwis_PluginInstance::Dwis_PluginInstance()
    : juce::QsPluginInstance (dialwiseBuses(), std::make_unique<Dwis_ParamsManager> (this)),
      paramsManager (static_cast<Dwis_ParamsManager&> (getParamsManager()))
{
}

Dwis_PluginInstance::~Dwis_PluginInstance() = default;

bool Dwis_PluginInstance::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return juce::isMonoOrStereoLayoutSupported (layouts);
}

void Dwis_PluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The audio passes through: nothing here writes a sample.
    buffer.setNotClear();
}

juce::AudioProcessorEditor* Dwis_PluginInstance::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void Dwis_PluginInstance::getStateInformation (juce::MemoryBlock& destination)
{
    destination.reset();
    juce::MemoryOutputStream stream (destination, false);
    paramsManager.createState().writeToStream (stream);
}

void Dwis_PluginInstance::getCurrentProgramStateInformation (juce::MemoryBlock& destination)
{
    getStateInformation (destination);
}

void Dwis_PluginInstance::setStateInformation (const void* data, int sizeInBytes)
{
    paramsManager.restoreState (data, sizeInBytes);
}

void Dwis_PluginInstance::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    setStateInformation (data, sizeInBytes);
}

bool Dwis_PluginInstance::isStereoProcessor() const
{
    const auto* output = getBus (false, 0);
    return output != nullptr && output->getNumberOfChannels() >= 2;
}
