#include "framework/plugin/QsPluginInstance.h"

#include "framework/params/QsDawParameter.h"

#include <algorithm>

namespace juce
{

QsPluginInstance::QsPluginInstance (const juce::AudioProcessor::BusesProperties& buses,
                                    std::unique_ptr<QsParamsManager> parameterManager)
    : juce::AudioProcessor (buses),
      paramsManager (std::move (parameterManager))
{
    jassert (paramsManager != nullptr);

    if (paramsManager == nullptr)
        return;

    // JUCE numbers the parameters in the order they are added, so the host index equals the
    // manager's index.
    for (int i = 0; i < paramsManager->getNumAutomatableParameters(); ++i)
        if (auto parameter = paramsManager->releaseDawParameterToHost (i))
            addParameter (parameter.release());
}

QsPluginInstance::~QsPluginInstance()
{
    // An audio-prepared call still in the message queue must find the processor gone.
    masterReference.clear();

    // The members then go in reverse order: lock, listener array, manager (which detaches the DAW
    // parameters); the AudioProcessor part deletes the parameters last.
}

juce::AudioProcessor::BusesProperties QsPluginInstance::inputOutputAndSidechainBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

void QsPluginInstance::writeMainOutput (juce::AudioBuffer<float>& buffer) const noexcept
{
    const auto ins = getChannelCountOfBus (true, 0);
    const auto outs = std::min (getChannelCountOfBus (false, 0), buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    if (wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        for (int c = 0; c < outs; ++c)
            buffer.clear (c, 0, numSamples);

        return;
    }

    for (int c = std::max (0, ins); c < outs; ++c)
    {
        if (ins == 1)
            buffer.copyFrom (c, 0, buffer, 0, 0, numSamples);
        else
            buffer.clear (c, 0, numSamples);
    }
}

juce::AudioPlayHead* QsPluginInstance::getTransportPlayHead() const noexcept
{
    return runsInHostWithTransport ? getPlayHead() : nullptr;
}

//==============================================================================
void QsPluginInstance::addAudioPrepareListener (AudioPrepareListener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    audioPrepareListeners.add (listener);
}

void QsPluginInstance::removeAudioPrepareListener (AudioPrepareListener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    audioPrepareListeners.remove (listener);
}

void QsPluginInstance::notifyAudioPrepared()
{
    // A weak reference, not the raw pointer: the host may delete the processor before the message
    // thread runs the call.
    juce::MessageManager::callAsync ([processor = selfReference]
    {
        if (auto* p = processor.get())
            p->callAudioPrepareListeners();
    });
}

void QsPluginInstance::callAudioPrepareListeners()
{
    const juce::ScopedLock sl (listenerLock);

    audioPrepareListeners.forEach ([this] (AudioPrepareListener& listener)
    {
        listener.audioPrepared (*this);
    });
}

//==============================================================================
void QsPluginInstance::prepareToPlay (double, int) {}
void QsPluginInstance::releaseResources() {}
double QsPluginInstance::getTailLengthSeconds() const { return 0.0; }
bool QsPluginInstance::acceptsMidi() const { return false; }
bool QsPluginInstance::producesMidi() const { return true; }

int QsPluginInstance::getNumPrograms() { return 1; }
int QsPluginInstance::getCurrentProgram() { return 0; }
void QsPluginInstance::setCurrentProgram (int) {}
// Hosts list the one program by name, and an empty name shows as a blank entry: it carries the
// plug-in's own name.
const juce::String QsPluginInstance::getProgramName (int) { return getName(); }
void QsPluginInstance::changeProgramName (int, const juce::String&) {}

void QsPluginInstance::getStateInformation (juce::MemoryBlock&) {}
void QsPluginInstance::getCurrentProgramStateInformation (juce::MemoryBlock&) {}
void QsPluginInstance::setStateInformation (const void*, int) {}
void QsPluginInstance::setCurrentProgramStateInformation (const void*, int) {}

bool QsPluginInstance::isBusesLayoutSupported (const juce::AudioProcessor::BusesLayout&) const { return true; }

} // namespace juce
