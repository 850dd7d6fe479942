#include "Dialwise/Dwis_PluginInstance.h"

#include "framework/plugin/BusLayoutRule.h"

namespace
{

const juce::Identifier resetPresetCommand { "resetPreset" };
const juce::Identifier showDeviceSelectorCommand { "showDeviceSelector" };

} // namespace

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
    addListener (&paramsManager);
}

Dwis_PluginInstance::~Dwis_PluginInstance()
{
    removeListener (&paramsManager);
}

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
    auto* editor = new juce::GenericAudioProcessorEditor (*this);

    if (pendingCommand != nullptr)
        postCommand (pendingCommand);

    return editor;
}

void Dwis_PluginInstance::perform (std::unique_ptr<juce::QsCommand>& command)
{
    const auto& id = command->getId();

    if (id == resetPresetCommand)
        resetPreset();
    else if (id == showDeviceSelectorCommand)
        pendingCommand = std::move (command);

    // Every other command, and one that was handled, is deleted by the caller.
}

void Dwis_PluginInstance::resetPreset()
{
    for (int index = 0; index < paramsManager.getNumAutomatableParameters(); ++index)
    {
        paramsManager.beginGesture (nullptr, index);
        paramsManager.setAutomatableValue (nullptr, index, index == Dwis_ParamsManager::engageIndex ? 1.0f : 0.0f);
        paramsManager.endGesture (nullptr, index);
    }

    paramsManager.setNaParam (nullptr, DwisNa::selectedPreset, Dwis_ParamsManager::getNaDefault (DwisNa::selectedPreset));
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
