#pragma once

#include "framework/params/QsParamsManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace juce
{

/** The audio-processor base of both plug-ins. It owns the parameter manager, shows the host exactly
    the manager's DAW parameters in index order, and posts the audio-prepared notification.

    Ownership and order of destruction: the processor owns the manager; JUCE's AudioProcessor part
    owns the DAW parameters (given to it with addParameter). The manager is deleted in this class's
    destructor, before the AudioProcessor part deletes the parameters; the manager detaches every
    parameter first, so no parameter reaches the deleted manager.

    Defaults of JUCE's virtual operations: prepareToPlay, releaseResources, setCurrentProgram,
    changeProgramName and the four state operations do nothing; getTailLengthSeconds 0.0; acceptsMidi
    false; producesMidi true; one program (current 0) named after the plug-in (getName); every buses
    layout is supported.
    getName, processBlock, createEditor and hasEditor are left to the derived processor. */
class QsPluginInstance : public juce::AudioProcessor
{
public:
    /** Told on the message thread that a derived processor prepared its audio. */
    class AudioPrepareListener
    {
    public:
        virtual ~AudioPrepareListener() = default;
        virtual void audioPrepared (QsPluginInstance& processor) = 0;
    };

    /** Builds the processor with the buses, takes ownership of the manager (not null) and adds the
        manager's DAW parameters to the processor in index order. The manager may have been built with
        this (not yet constructed) processor as its owner. Message thread. */
    QsPluginInstance (const juce::AudioProcessor::BusesProperties& buses,
                      std::unique_ptr<QsParamsManager> parameterManager);

    /** Deletes the listener array, then the manager, then the AudioProcessor part (with the DAW
        parameters). An audio-prepared notification still in the message queue is dropped. Message
        thread. */
    ~QsPluginInstance() override;

    QsParamsManager& getParamsManager() const noexcept { return *paramsManager; }

    //==============================================================================
    /** Registers a listener (not owned) unless it is already registered. Any thread. */
    void addAudioPrepareListener (AudioPrepareListener* listener);

    /** Unregisters a listener; also allowed from inside audioPrepared. Any thread. */
    void removeAudioPrepareListener (AudioPrepareListener* listener);

    /** Posts one asynchronous call to the message thread that calls audioPrepared (*this) on every
        registered listener in registration order, under the processor's lock. Returns at once. When
        the processor is deleted before the call runs, the call does nothing. Any thread. */
    void notifyAudioPrepared();

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const juce::AudioProcessor::BusesLayout& layouts) const override;

protected:
    /** The buses of both plug-ins: "Input" and "Output", stereo and active, and an inactive stereo
        "Sidechain" input. */
    static BusesProperties inputOutputAndSidechainBuses();

    /** Audio thread, once the block is measured: writes the main output. In a DAW it carries the
        main input and nothing else. JUCE hands processBlock one buffer for all buses, so a main-output
        channel that the main input lacks holds whatever shares its index: the side-chain's first
        channel while the host has the side-chain active, silence otherwise. A mono input goes to every
        channel of the main output; an output channel of a wider input that has no counterpart is
        cleared. The input's own channels are not touched.
        In a standalone program the main output is silent: nobody listens to a meter there, and its
        input, live from the start, would otherwise come back to it from the speakers. Allocation-free. */
    void writeMainOutput (juce::AudioBuffer<float>& buffer) const noexcept;

    /** Audio thread: the play head of a host transport to follow, or null when there is none. JUCE's
        standalone program gives the processor a play head whose position never plays: it has no
        transport, so it counts as none there. Lock-free (the wrapper that built the processor is
        known from its construction). */
    juce::AudioPlayHead* getTransportPlayHead() const noexcept;

private:
    void callAudioPrepareListeners();

    std::unique_ptr<QsParamsManager> paramsManager;

    // Whether a host with a transport runs the processor: false in a standalone program.
    const bool runsInHostWithTransport = wrapperType != juce::AudioProcessor::wrapperType_Standalone;

    // Added to and removed from on any thread, walked on the message thread; always under listenerLock.
    QsParamsManager::ListenerArray<AudioPrepareListener> audioPrepareListeners;
    juce::CriticalSection listenerLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QsPluginInstance)

    // Created on the message thread in the constructor, so that notifyAudioPrepared only copies it
    // (JUCE creates the shared part of a weak reference lazily, which is not safe across threads).
    const juce::WeakReference<QsPluginInstance> selfReference { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsPluginInstance)
};

} // namespace juce
