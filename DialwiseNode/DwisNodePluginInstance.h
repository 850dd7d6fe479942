#pragma once

#include "DialwiseNode/DwisNodeParamsManager.h"
#include "DialwiseNode/DwisNode_ShmWriter.h"
#include "framework/commands/CommandManager.h"
#include "framework/metering/MPipeline_Correl_WMB.h"
#include "framework/metering/MPipeline_Dorr.h"
#include "framework/metering/MPipeline_FFT.h"
#include "framework/metering/MPipeline_KMTR.h"
#include "framework/metering/MPipeline_LEVEL.h"
#include "framework/metering/MPipeline_LUFS.h"
#include "framework/metering/MPipeline_VU_dbfs.h"
#include "framework/metering/MWorkerThread.h"
#include "framework/metering/MeterKinds.h"
#include "framework/params/ThreadBarierNonAutomatableParameter.h"
#include "framework/plugin/HostCallHandOver.h"
#include "framework/plugin/HostStateNotifier.h"
#include "framework/plugin/QsPluginInstance.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

/** The audio processor of the node plug-in, "QS Dialwise Node", inserted on any number of tracks. In a
    DAW its main output carries its main input unchanged (a mono input on every output channel); in
    the standalone program it is silent. It runs the meter pipelines that main plug-ins ask for and
    owns the writer that publishes the node and its results into the shared segment.

    Which meters run is node NA 57 "MEASURE TYPE FLAGS", which the writer derives from the requests in
    the node's slot: the processor registers the pipelines of its upper 16 bits with the worker and
    feeds only those from the audio thread. The loudness measurement is the node's own and goes on
    whether a main reads it or not: while it runs (PLAYING) or follows the host (auto play), its
    pipeline stays registered and is fed every block (with auto play, every block the host gives a
    transport). Other node NA parameters carry the engines' settings.

    Threads
    - Audio thread: processBlock only. Lock-free and allocation-free: it compares one 16-bit mask,
      pushes into the registered captures and, with loudness auto play, decides the play state on the
      loudness measurement's control word (so that the block is measured by it) and hands it to the
      message thread through one atomic word. Only while the host renders offline (isNonRealtime)
      does it wait for the worker when a capture has no room, so that nothing of the render goes
      unmeasured.
    - The meter worker "Qs Meter Worker" runs the registered pipelines and, through the per-meter
      writers, publishes their results into the slot.
    - A host thread may set the state and the track properties: they are handed to the message
      thread (HostCallHandOver). It may prepare and release the processor: the pipelines are prepared
      and the worker switched on that thread, under the pipelines lock that the NA 57 listener takes
      to register them; the writer's attach and the timers are handed to the message thread in order
      with the states.
    - Message thread: everything else (construction, destruction, the NA listener, the writer's
      timer, the play-state take-over timer, applying a state, track properties). A loudness
      measurement that starts (PLAYING, or auto play on) is registered with the worker before its
      control word changes, so that the audio thread never measures a block that a registration
      afterwards would drop. */
class DwisNodePluginInstance : public juce::QsPluginInstance,
                               public juce::CommandManager,
                               public juce::QsParamsManager::NonAutomatableParamListener,
                               private juce::Timer
{
public:
    using Mask = juce::qs::dsp_meter::MeterKindBits::Mask;
    using PlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

    static constexpr int numChannels = 2;
    using Worker = juce::qs::dsp_meter::MWorkerThread<numChannels>;
    using KmtrPipeline = juce::qs::dsp_meter::MPipeline_KMTR<numChannels, numChannels>;
    using LevelPipeline = juce::qs::dsp_meter::MPipeline_LEVEL<numChannels>;
    using LufsPipeline = juce::qs::dsp_meter::MPipeline_LUFS<numChannels>;
    using FftPipeline = juce::qs::dsp_meter::MPipeline_FFT<numChannels>;
    using CorrelationPipeline = juce::qs::dsp_meter::MPipeline_Correl_WMB;
    using VuPipeline = juce::qs::dsp_meter::MPipeline_VU_dbfs<numChannels, numChannels>;
    using DorrPipeline = juce::qs::dsp_meter::MPipeline_Dorr<numChannels, numChannels>;

    /** How often the message thread takes over a play state that the audio thread handed over. */
    static constexpr int playStateTimerIntervalMs = 20;

    /** The node label used to name the segment handle while node NA 55 is empty. */
    static constexpr const char* undefinedLabel = "UNDEF READER";

    /** Message thread. The segment's memory and clock are the platform's unless a test gives its own;
        both must outlive the processor. */
    explicit DwisNodePluginInstance (::qs::platform::SharedMemory& memory = ::qs::platform::systemSharedMemory(),
                                     const ::qs::platform::SegmentClock& clock = ::qs::platform::systemSegmentClock());
    ~DwisNodePluginInstance() override;

    // Both bases have listeners: the argument's type picks the command or the processor listener.
    using juce::AudioProcessor::addListener;
    using juce::AudioProcessor::removeListener;
    using juce::CommandManager::addListener;
    using juce::CommandManager::removeListener;

    DwisNodeParamsManager& getNodeParamsManager() const noexcept { return paramsManager; }
    HostStateNotifier& getHostNotifier() noexcept { return hostNotifier; }
    DwisNode_ShmWriter& getShmWriter() noexcept { return *writer; }
    const DwisNode_ShmWriter& getShmWriter() const noexcept { return *writer; }

    //==============================================================================
    const juce::String getName() const override { return "QS Dialwise Node"; }

    /** Switches the worker off, prepares the pipelines for the layout (they stay registered; the
        loudness measurement goes on), registers the wanted pipelines and switches the worker on; then, on the message thread (at once when called there,
        after the host's waiting calls), attaches the writer and starts its timer and the play-state
        timer. Any thread but the audio thread. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;

    /** Switches the worker off (the pipelines stay registered); then, on the message thread, stops
        the writer's timer and the play-state timer. Any thread but the audio thread. */
    void releaseResources() override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Pushes the block into the capture of every registered pipeline (runningMask): the K-meter gets
        every channel of the buffer, the others the main input; the loudness measurement while a main
        reads it, it runs, or it follows the host's transport for auto play, which it does here.
        In a DAW the main input passes unchanged (with a mono input every output channel carries
        it); in the standalone program the output is silent. Audio thread. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** The host passes the track by (bypass): nothing is measured, and the loudness metering given
        the audio after it does not join that audio to the audio before. Audio thread. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    /** The saved state: while the load of the last state the host set has not ended (its values
        still wait in their barriers, or the state waits for the message thread), the bytes of that
        state; afterwards one copy of the identity and the settings as they stand
        (DwisNodeParamsManager::saveNodeState). Any thread but the audio thread. */
    void getStateInformation (juce::MemoryBlock& destination) override;

    /** Loads a node state (DwisNodeParamsManager::readNodeState, applyNodeState). On the message
        thread it applies before this returns (its values through their barriers), after the states a
        host set before it on a thread of its own. On any other thread (but the audio thread) the
        state is only read here and applied on the message thread, where the writer's identity, its
        slot and its per-meter writers live. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The manager's load has ended (every value of it is in place): a save is built from the
        settings again, unless a state the host set later still waits. Message thread. */
    void stateLoadEnded();

    /** Whether a state or track properties that a host set on a thread of its own wait for the
        message thread. Any thread. */
    bool isStateWaiting() const { return hostCalls.hasWaitingCalls(); }

    /** The host's track name names the node, unless it is empty (no name reported) or the name the
        node knows for the track and the user named the node (DwisNode_ShmWriter::setTrackName); its
        track colour (unless black or white, which hosts give when they have none) becomes the
        node's colour with full alpha, unless it is the colour the node knows for the track
        (DwisNode_ShmWriter::setTrackColour). On a thread other than the message thread (but the
        audio thread) they are handed to the message thread, in order with the states the host set. */
    void updateTrackProperties (const TrackProperties& properties) override;

    //==============================================================================
    /** The NA listener: node NA 57 registers and unregisters pipelines; the others reach the engines.
        Message thread. */
    void paramChanged (int id, juce::var value) override;

    /** The meter kinds that node NA 57 last asked for (bit 0 alone: no subscriber). Any thread. */
    Mask getRequestedMask() const noexcept { return requestedMask.load (std::memory_order_acquire); }

    /** The loudness play state the processor holds (0 READY, 1 STOPPED, 2 PLAYING, 3 PAUSED). Any
        thread. */
    int getLufsPlayState() const noexcept { return static_cast<int> (lufsPipeline.control().snapshot().state); }

    /** Message thread (the timer calls it): applies a play state that the audio thread handed over to
        node NA 37 when it differs from the parameter's value. A state handed over before the message
        thread changed the state itself (a user's pause that came in between) is out of date and
        dropped. */
    void takeOverPlayState();

    //==============================================================================
    // The pipelines and their worker. Message thread; results may be read on any thread.

    KmtrPipeline& getKmtrPipeline() noexcept { return kmtrPipeline; }
    LevelPipeline& getLevelPipeline() noexcept { return levelPipeline; }
    LufsPipeline& getLufsPipeline() noexcept { return lufsPipeline; }
    FftPipeline& getFftPipeline() noexcept { return fftPipeline; }
    VuPipeline& getVuPipeline() noexcept { return vuPipeline; }
    DorrPipeline& getDorrPipeline() noexcept { return dorrPipeline; }

    /** The correlation pipeline of kind 0x0040, 0x0080 or 0x0100; null for another kind. */
    CorrelationPipeline* getCorrelationPipeline (Mask kind) noexcept;

    /** The pipeline of a meter kind; null for the clock and unknown kinds. */
    juce::qs::dsp_meter::MWorkerPipeline<numChannels>* getPipeline (Mask kind) noexcept;

    Worker& getMeterWorker() noexcept { return meterWorker; }

protected:
    /** The node acts on no command: every command it is handed is deleted. Message thread. */
    void perform (std::unique_ptr<juce::QsCommand>& command) override;

    /** Runs on the message thread while it loads a state set there, once the calls the host made
        before on threads of its own have run and the state has been read, before its bytes are held
        and anything changes: the moment a host thread may set a state of its own in between. Does
        nothing; tests take that moment to let a host thread act. */
    virtual void stateReadOnMessageThread() {}

private:
    void timerCallback() override { takeOverPlayState(); }

    void applyMeasureTypeFlags (const juce::var& value);

    /** Whether the loudness measurement goes on whatever the mains ask: it runs, or auto play may
        start it. Any thread. */
    bool loudnessGoesOn() const noexcept;

    /** Registers the pipelines of the kinds `asked` (node NA 57), and loudness while it goes on;
        unregisters the others (the clock bit: every one but a loudness that goes on, before the
        kinds asked join again); then stores both masks for the audio thread. `anew`: every pipeline
        that is to run is registered, those registered already stay as they are. Under
        pipelinesLock. */
    void registerPipelines (Mask asked, bool anew = false);

    /** Registers the loudness pipeline when it is `starting`, goes on or is asked for, else
        unregisters it; the other pipelines stay as they are. Under pipelinesLock. */
    void registerLoudness (bool starting);

    /** Runs `change` of the loudness measurement's play state, auto play or timer under
        pipelinesLock: when it `starts` the measurement, the loudness pipeline is registered first;
        afterwards the registration follows the state the measurement is in. Message thread. */
    void changeMeasurement (bool starts, const std::function<void()>& change);

    void applyPlayState (const juce::var& value);
    void applyAutoPlay (bool on);
    void applySpectrumScale (const juce::var& value);
    void applyIntegrationTime (const juce::var& value);

    /** Audio thread: whether this block goes into the loudness pipeline (registered, see
        runningMask): when a main asks for it, the measurement runs, or it follows a transport. */
    bool feedsLoudness();

    /** Audio thread: with auto play, the measurement follows the host's transport at this block;
        returns whether auto play is on and the host gave a transport position. */
    bool followTransport();

    //==============================================================================
    DwisNodeParamsManager& paramsManager;
    HostStateNotifier hostNotifier { *this };
    juce::ThreadBarierNonAutomatableParameter stereoBarrier;

    // The audio thread pushes into their captures, the worker runs them, the message thread prepares
    // them (worker switched off) and changes their engines' settings.
    FftPipeline fftPipeline;
    CorrelationPipeline correlation30Pipeline, correlation10Pipeline, correlation3Pipeline;
    LufsPipeline lufsPipeline;
    KmtrPipeline kmtrPipeline;
    VuPipeline vuPipeline;
    DorrPipeline dorrPipeline;
    LevelPipeline levelPipeline;

    Worker meterWorker;

    // Held while the pipelines are prepared (on the thread the host prepares on) and while they are
    // registered with the worker or switched on and off (there, or on the message thread): a pipeline
    // that joins the worker starts from empty, which must not meet its prepare.
    std::mutex pipelinesLock;

    // Whether the last prepare was for real-time playback (the thread that prepares, under pipelinesLock).
    bool preparedInRealtime = false;

    // The loudness play state and auto play (node NA 37 and 38) are the loudness pipeline's control
    // word (LufsMeasurementControl): the NA listeners change it with requests, the audio thread (auto
    // play) only by a compare-and-swap from the word it read, so that it never puts PLAYING back over
    // a pause and an end of auto play that a user's request brought in meanwhile.

    // The play state the audio thread decided last and the message thread has not taken over yet
    // (noPlayStateHandedOver when none): stored by the audio thread, exchanged by takeOverPlayState.
    static constexpr int noPlayStateHandedOver = -1;
    std::atomic<int> handedOverPlayState { noPlayStateHandedOver };

    // What node NA 57 asks, and the kinds registered with the worker and fed (those asked, and
    // loudness while its measurement runs or follows the host): written under pipelinesLock (one
    // 16-bit store each, the running one after the registrations), read by the audio thread.
    std::atomic<Mask> requestedMask { 0 };
    std::atomic<Mask> runningMask { 0 };

    // Audio thread only: the running mask last decoded and what it decoded to.
    Mask appliedMask = 0;
    juce::qs::dsp_meter::MeterKindFlags wanted;

    // Given to the captures as the channel array of an input without channels.
    std::array<float*, 1> noChannels {};

    // After the pipelines, so that it goes before them: its per-meter writers point at them.
    std::unique_ptr<DwisNode_ShmWriter> writer;

    // The states that hosts set on threads of their own, on their way to the message thread, and the
    // bytes of the last state set until its load ended. Gone first: no call it drops runs afterwards.
    HostCallHandOver hostCalls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DwisNodePluginInstance)
};
