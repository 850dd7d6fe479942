#pragma once

#include "Dialwise/ChannelAudition.h"
#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/QSDW_ClockProcessor.h"
#include "Dialwise/hid/Dwis_HidManager.h"
#include "Dialwise/hid/HidNodeReaderSources.h"
#include "Dialwise/hid/QsdwHidBridgeWrapper.h"
#include "Dialwise/link/Dwis_NodesManager.h"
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
#include "shared/link/NodeEntry.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <unordered_map>

/** The audio processor of the main plug-in, "QS Dialwise". In a DAW its main output carries its main
    input unchanged (a mono input on every output channel); in the standalone program it is silent.

    It measures its own input with local meter pipelines, but only for the meters whose node entry
    points at this instance itself and whose screen shows their kind (`setScreenMeterSource`,
    `updateScreenMeterMask`). Each side has its own input's loudness measurement of its own (pipeline,
    control word, settings NA 369/370/383 left, 376/377/385 right): it is fed while its screen shows
    it, while it plays and while its auto play is on, whatever the screens show; under auto play its
    control word follows the host's transport on the audio thread, block by block. It passes screen
    settings and resets to its own engines (`paramChanged`), and once a second tries to attach a
    hardware unit (`timerCallback`).

    It is its own command queue: commands that no listener consumes reach `perform` (message thread).
    It keeps the preset files of the user's documents folder: it lists, saves and loads them.

    Threads
    - Audio thread: processBlock only. It reads the screen meter masks and which own loudness
      measurements are fed, decides each fed one's play state under auto play on its control word,
      and tells the message thread through one atomic flag per side, which timer 1 takes over into
      NA 369/376.
      While the host renders offline it waits for the worker whenever a capture is full.
    - The meter worker "Qs Meter Worker" runs the registered pipelines.
    - A host thread may set the state and the track name: they are handed to the message thread
      (HostCallHandOver). It may save the state: the label, colour and id it reads are guarded. It
      may prepare and release the processor: the local pipelines are prepared and the worker switched
      on and off on that thread, under the pipelines lock that the message thread takes to register
      them; the mask update and the nodes manager's part are handed to the message thread in order
      with the states.
    - The nodes manager's reader thread "Qs Meter Mother Thread" reads the nodes: while prepared, or,
      in the standalone program, from construction to destruction (readsNodesWithoutAudio).
    - Message thread: everything else (construction, destruction, the NA listener, the mask update,
      timer 0, commands, applying a state). */
class Dwis_PluginInstance : public juce::QsPluginInstance,
                            public juce::CommandManager,
                            public juce::MultiTimer,
                            public juce::QsParamsManager::NonAutomatableParamListener,
                            public juce::QsParamsManager::AutomatableParamListener
{
public:
    using Mask = juce::qs::dsp_meter::MeterKindBits::Mask;
    using PlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

    static constexpr int numChannels = 2;
    using Worker = juce::qs::dsp_meter::MWorkerThread<numChannels>;
    using LufsPipeline = juce::qs::dsp_meter::MPipeline_LUFS<numChannels>;
    using KmtrPipeline = juce::qs::dsp_meter::MPipeline_KMTR<numChannels, numChannels>;
    using FftPipeline = juce::qs::dsp_meter::MPipeline_FFT<numChannels>;
    using CorrelationPipeline = juce::qs::dsp_meter::MPipeline_Correl_WMB;
    using VuPipeline = juce::qs::dsp_meter::MPipeline_VU_dbfs<numChannels, numChannels>;
    using LevelPipeline = juce::qs::dsp_meter::MPipeline_LEVEL<numChannels>;
    using DorrPipeline = juce::qs::dsp_meter::MPipeline_Dorr<numChannels, numChannels>;

    /** MultiTimer id of the once-a-second hardware attach attempt. */
    static constexpr int hidTimer = 0;
    static constexpr int hidTimerIntervalMs = 1000;

    /** MultiTimer id of the take-over of the play states the audio thread handed over. */
    static constexpr int playStateTimer = 1;
    static constexpr int playStateTimerIntervalMs = 20;

    /** One side's record of a meter kind: where its source points. */
    struct MeterSource
    {
        /** -1: no entry of the kind on this screen points at this instance; 0..7: the meter index within
            the screen (levels channel, quad-VU needle) last connected; 0 for single-entry kinds. */
        std::int32_t sourceIndex = -1;
        bool channelFlag = false;

        /** Every meter index of the kind on this screen that was connected to this instance and whose
            entry still points here (bit n = index n). */
        std::uint8_t ownIndices = 0;
    };

    Dwis_PluginInstance();

    /** With the nodes manager and the clock screen's processor on these services (tests give them
        manual clocks, delayed calls and no timers of their own). */
    explicit Dwis_PluginInstance (const Dwis_NodesServices& nodesServices, const QSDW_ClockServices& clockServices = {});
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

    /** Prepares the local pipelines for the current layout (the worker switched off meanwhile),
        switches the worker on and sets NA 503 "IS DWIS PREPARED TO PLAY"; then, on the message
        thread (at once when called there, after the host's waiting calls), recomputes the screen
        meter masks and, unless the node reader runs without audio (readsNodesWithoutAudio),
        prepares the node displays and switches the node reader on. Any thread but the audio
        thread. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;

    /** Switches the worker off and clears NA 503; the pipelines stay registered. Unless the node
        reader runs without audio, the node reader goes off too, on the message thread. Any thread
        but the audio thread. */
    void releaseResources() override;

    /** Whether the node reader runs from construction to destruction, prepared or not: in the
        standalone program, which prepares the processor only while an audio device runs (on Linux
        a DAW often holds the sound card), while showing other tracks' nodes needs no device. In a
        DAW the reader follows prepareToPlay and releaseResources. Any thread. */
    bool readsNodesWithoutAudio() const noexcept { return wrapperType == wrapperType_Standalone; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The layout changed (on the thread that changed it): keeps whether the output is stereo. */
    void processorLayoutsChanged() override;

    /** Each fed own loudness measurement with auto play follows the host's transport on its control
        word (this very block is measured by it); then the main input goes, once, into the capture of
        every pipeline that either screen wants and into each fed own loudness capture. In a DAW the main
        input passes unchanged (with a mono input every output channel carries it); in the standalone
        program the output is silent. The midi buffer is left alone.
        Allocation-free and lock-free; only while the host renders offline (isNonRealtime) does it
        wait for the meter worker when a capture is full, so that nothing of the render goes
        unmeasured. Audio thread. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** The host passes the input by (bypass): nothing is measured, and the loudness metering given
        the input after it does not join that input to the input before. Audio thread. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool hasEditor() const override { return true; }

    /** Creates the editor, then posts the pending "showDeviceSelector" command again, if one waits, so
        that the new editor's listeners receive it. Message thread. */
    juce::AudioProcessorEditor* createEditor() override;

    /** The saved state: while the load of the last state set (by the host on any thread, or a
        preset) has not ended, the bytes of that state; afterwards one copy of the settings as they
        stand (Dwis_ParamsManager::createState). Any thread but the audio thread. */
    void getStateInformation (juce::MemoryBlock& destination) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destination) override;

    /** Restores the state; while a unit is attached its blocks are paused meanwhile, and afterwards it
        sends its whole refresh pass again. On the message thread the state applies before this
        returns. On any other thread (but the audio thread) the state is only read here; it is
        applied as one step on the message thread, after the host calls that came before it, and
        the load counts as begun (isRestoringState) from this call on. */
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    /** The host's track name becomes the instance label (a host that does not know the name leaves
        the label as it is); the host's colour is ignored. Any thread but the audio thread: the name
        is taken on the message thread, in order with the states the host set. */
    void updateTrackProperties (const TrackProperties& properties) override;

    /** True when the main output bus of the current layout has two or more channels. Any thread: a
        host may change the layout on a thread of its own while the nodes manager asks. */
    bool isStereoProcessor() const noexcept { return stereoOutput.load (std::memory_order_acquire); }

    //==============================================================================
    // Local meter selection (message thread)

    /** Records that the meter `sourceIndex` (0..7) of `kind` on screen `side` (0 left, anything else
        right) is now fed by this instance, or, with -1, that one of them no longer is; then runs the
        mask update of that side. The indices whose entries no longer point at this instance are
        dropped either way, so a disconnect leaves the others of the screen running. */
    void setScreenMeterSource (Mask kind, int side, std::int32_t sourceIndex, bool channelFlag);

    /** Whether node-entry parameter `naId` (398..437) holds an entry with this instance's id; false for
        any other id or a value that is no node entry. */
    bool isOwnNodeEntry (int naId) const;

    /** Decides which local pipelines run: a kind is wanted while a screen shows it and an entry of that
        screen for the kind points at this instance. Loudness is decided per side: a side's own
        measurement runs while its screen shows it or while it is live (isOwnMeasurementLive).
        Registers and unregisters the pipelines with the worker and this processor's listeners of the
        kind's settings (those of `side`), sets both screen meter masks to the wanted kinds (loudness
        in them when either side's own measurement runs) and tells the audio thread which own loudness
        captures to feed. */
    void updateScreenMeterMask (int side);

    /** The side's record of a kind (a default record for a kind without one). */
    MeterSource getScreenMeterSource (Mask kind, int side) const;

    /** The mask a side's screen has for the audio thread. Any thread. */
    Mask getScreenMeterMask (int side) const noexcept { return screenMeterMask[sideIndex (side)].load (std::memory_order_acquire); }

    /** The kinds whose pipelines are registered with the worker now (loudness: either side's). */
    Mask getRegisteredKinds() const noexcept { return registeredKinds; }

    /** Whether this processor listens to NA `id` now. */
    bool isListeningTo (int id) const;

    /** The NA listener: the reactions to screen settings, resets, play states and screen types. */
    void paramChanged (int id, juce::var value) override;

    // DAW parameter "ENGAGE" is not read by the processor.
    void valueChanged (int, float) override {}
    void gestureChanged (int, bool) override {}

    //==============================================================================
    // The own input's loudness measurement of each side (any thread)

    /** The play state of the side's own loudness measurement, as its control word holds it (0 READY,
        1 STOPPED, 2 PLAYING, 3 PAUSED): what the audio thread measures by. */
    int getLufsPlayState (int side) const noexcept;

    /** Message thread (timer 1 calls it): for each side whose control word the audio thread changed,
        takes the word's play state into NA 369/376 when it differs from the parameter's value. Such a
        PAUSED comes from the host's transport, so it never ends auto play. */
    void takeOverPlayStates();

    /** Whether the side's own loudness measurement follows the host (its control word's auto play). */
    bool isAutoPlayOn (int side) const noexcept;

    /** Whether the side's own loudness measurement is fed and run whatever the screens show: while it
        plays or its auto play is on (its control word). */
    bool isOwnMeasurementLive (int side) const noexcept;

    /** Whether the audio thread feeds the side's own loudness capture now. */
    bool isOwnLoudnessFed (int side) const noexcept { return ownLoudnessFed[sideIndex (side)].load (std::memory_order_acquire); }

    //==============================================================================
    // Hardware unit (message thread)

    /** Timer 0: one attempt to attach a hardware unit while NA 2 "SHOULD BE CONNECTED" is true and
        NA 0 "IS CONNECTED" is false. The menu bar also calls it with 0 to try at once. Timer 1:
        takeOverPlayStates. */
    void timerCallback (int timerId) override;

    /** Gives the attached unit back to the HID manager and deletes the bridge wrapper; then restarts
        the attempts (timer 0). */
    void releaseHidDevice();

    /** The bridge wrapper of the attached unit; null while none is attached. */
    QsdwHidBridgeWrapper* getBridgeWrapper() const noexcept { return bridgeWrapper.get(); }

    /** Whether a "showDeviceSelector" command waits for an editor. */
    bool hasPendingCommand() const noexcept { return pendingCommand != nullptr; }

    /** The hand-over of NA 0 "IS CONNECTED" from the HID thread (the link sets it false when the unit
        disconnects). */
    juce::ThreadBarierNonAutomatableParameter& getIsConnectedParameter() noexcept { return isConnectedBarrier; }

    //==============================================================================
    // Identity (message thread, but where a method says otherwise)

    /** This instance's id among all plug-in instances: the nodes manager's, 0 until it connected.
        Any thread. */
    std::uint32_t getOwnInstanceId() const noexcept { return nodesManager != nullptr ? nodesManager->getOwnInstanceId() : 0u; }

    /** The id a saved state carries: the own id, or a loaded one that waits for a segment to
        connect to (Dwis_NodesManager::getInstanceIdToSave). Any thread. */
    std::uint32_t getInstanceIdToSave() const noexcept { return nodesManager != nullptr ? nodesManager->getInstanceIdToSave() : 0u; }

    /** The main plug-in's side of the shared-memory link. */
    Dwis_NodesManager& getNodesManager() noexcept { return *nodesManager; }

    /** The node readers the hardware link reads for meters routed to a node: the nodes manager's
        pipelines. They outlive the link (the processor releases its unit first). Message thread; the
        sources themselves: any thread. */
    HidNodeSources& getHidNodeSources() noexcept;

    /** The id of the last state that gave this instance its id; 0 while none did. */
    std::uint32_t getSavedInstanceId() const noexcept { return nodesManager != nullptr ? nodesManager->getSavedInstanceId() : 0u; }

    /** The identity part of a state load; a value the state lacks (states of earlier builds carry
        none) leaves its field as it is. The saved label becomes the instance label and the saved
        colour, made opaque, the instance colour; the label no longer counts as the host's. A saved
        id that differs from the last one taken becomes this instance's id, unless a live node holds
        it in the shared segment, in which case this instance becomes its clone. The nodes manager
        settles the id (at once when connected, else at its connection). A saved id 0 draws a new id. */
    void restoreInstanceIdentity (std::optional<std::uint32_t> savedId, std::optional<juce::String> label,
                                  std::optional<std::uint32_t> colour);

    /** A loaded state's assigned entry of a node-entry parameter (398..437) comes back once a node
        carries it (the nodes manager's recall). Other ids are ignored. */
    void recallSavedConnection (int naId, const juce::NodeEntry& entry);

    /** A state being applied brings its own routing: what an earlier state still waits to recall,
        and the default routing of a new instance that has not run yet, are dropped. */
    void dropPendingRouting();

    /** The manager's loads have ended (isRestoringState turned false): a save is built from the
        settings again, unless a state the host set later still waits. Message thread. */
    void stateLoadEnded();

    /** The instance label. Any thread but the audio thread (it takes a short lock). */
    juce::String getInstanceLabel() const;
    /** Message thread. */
    void setInstanceLabel (const juce::String& label);

    /** The own input's colour (ARGB). Any thread. The colour picker offers no black, so a black one
        (what states hold that never had a colour chosen) reads as never chosen: the default node
        colour, which shows on the dark screens and under the channel chips' glyphs. */
    std::uint32_t getInstanceColour() const noexcept
    {
        const auto colour = instanceColour.load (std::memory_order_acquire);
        return (colour & 0x00FFFFFFu) == 0 ? Dwis_NodesManager::defaultColour : colour;
    }

    /** Message thread. */
    void setInstanceColour (std::uint32_t argb) noexcept { instanceColour.store (argb, std::memory_order_release); }

    /** Set when the host named the track; the consumer clears it. Message thread. */
    bool isHostLabelFlagSet() const noexcept { return hostLabelFlag; }
    void setHostLabelFlag (bool isSet) noexcept { hostLabelFlag = isSet; }

    //==============================================================================
    // The local pipelines and their worker. Message thread; a pipeline's results may be read on any
    // thread (MPipeline::readForCallingThread).

    /** The own input's loudness pipeline of a side (0 left, anything else right). */
    LufsPipeline& getLufsPipeline (int side) noexcept { return lufsPipelines[sideIndex (side)]; }
    KmtrPipeline& getKmtrPipeline() noexcept { return kmtrPipeline; }
    FftPipeline& getFftPipeline() noexcept { return fftPipeline; }
    /** The correlation pipeline of kind 0x0040, 0x0080 or 0x0100; null for another kind. */
    CorrelationPipeline* getCorrelationPipeline (Mask kind) noexcept;
    VuPipeline& getVuPipeline() noexcept { return vuPipeline; }
    LevelPipeline& getLevelPipeline() noexcept { return levelPipeline; }
    DorrPipeline& getDorrPipeline() noexcept { return dorrPipeline; }
    const Worker& getMeterWorker() const noexcept { return meterWorker; }

    /** Message thread: the worker itself, for what its owner may do with it (tests hold it still by
        switching it off). */
    Worker& getMeterWorker() noexcept { return meterWorker; }

    /** The pipeline that serves a meter kind on a side's screen (loudness: the side's own; the other
        kinds serve both sides); null for the clock and unknown kinds. */
    juce::qs::dsp_meter::MWorkerPipeline<numChannels>* getLocalPipeline (Mask kind, int side) noexcept;

    /** The capture the audio thread feeds for a meter kind on a side's screen; null for the clock and
        unknown kinds. */
    juce::qs::dsp_meter::MeterCapture* getLocalCapture (Mask kind, int side) noexcept;

    //==============================================================================
    // Presets (message thread)

    /** File extension of presets. */
    static constexpr const char* presetExtension = ".qsrp";

    /** How the preset operations talk to the user. The defaults open JUCE's asynchronous dialogs;
        tests give their own. Every answer may come later, on the message thread. */
    struct PresetDialogs
    {
        /** An alert with one OK button. */
        std::function<void (const juce::String& title, const juce::String& message)> showAlert;

        /** Asks whether an existing file may be replaced; `answer` receives the choice. */
        std::function<void (const juce::File& file, std::function<void (bool replace)> answer)> askToReplace;

        /** Lets the user choose a preset file to save (save true) or to load; `chosen` receives the
            file, or a default File when the user cancelled. */
        std::function<void (bool save, std::function<void (const juce::File& chosen)> chosen)> chooseFile;
    };

    void setPresetDialogs (PresetDialogs dialogs);

    /** "Audio/Presets/Quillstrand/QS Dialwise/" in the user's documents folder (not created here). */
    static juce::File getPresetsFolder();

    /** Appends the presets below `folder`, depth first: the presets of each subfolder (its own
        subfolders first), subfolders in the order of their full paths without regard to case, then
        the folder's own "*.qsrp" files in the same order. A folder reached again through a link is
        not entered twice. */
    static void collectPresetFiles (const juce::File& folder, juce::Array<juce::File>& result);

    /** Saves the state as a preset into the chosen file with its extension made ".qsrp". When that
        changes the file and another file of that name exists, the user is asked first (the file
        chooser warned only about the name it showed). Write failures are not reported. */
    void savePresetFile (const juce::File& chosenFile);

    /** Loads a preset: a file that cannot be read whole, is larger than any state, or holds no value
        tree is ignored; a value tree of another kind opens the alert "The preset file could not be
        opened."; a state of this plug-in is applied as the host's state would be. */
    void loadPresetFile (const juce::File& file);

protected:
    /** The processor's handler of the commands that no listener consumed (message thread):
        "resetPreset" sets every DAW parameter to its reset value (1.0 for "ENGAGE") inside a gesture and
        NA 9 "SELECTED PRESET" to its default; "paste" sets "ENGAGE" to the copied value and
        "pasteToAll" also every snapshot slot (nothing without a copied value); the unit's blocks pause
        around these three and then send their refresh pass again. "Save hidden preset" and "Load
        hidden preset" let the user choose a preset file; "showDeviceSelector" waits as pending
        command, replacing an older one, until an editor exists; every other command is deleted. */
    void perform (std::unique_ptr<juce::QsCommand>& command) override;

    /** Runs on the message thread while it loads a state set there, once the calls the host made
        before on threads of its own have run and the state has been read, before its bytes are held
        and anything changes: the moment a host thread may set a state of its own in between. Does
        nothing; tests take that moment to let a host thread act. */
    virtual void stateReadOnMessageThread() {}

private:
    /** The meter kinds the audio thread decoded from a side's mask. */

    static constexpr std::size_t sideIndex (int side) noexcept { return side == 0 ? 0u : 1u; }

    void resetPreset();
    void paste (bool toAllSnapshots);
    void withLinkPaused (const std::function<void()>& change);

    /** Applies a state now, after the calls the host made before on threads of its own, and holds
        its bytes as what a save returns until its load has ended. Bytes that are no state of this
        plug-in change nothing. Message thread. */
    void applyStateNow (const void* data, int sizeInBytes);

    void installDefaultPresetDialogs();
    bool writePresetFile (const juce::File& file);

    // Hardware
    void attachHidDevice();
    void adoptPendingBridgeWrapper (Dwis_HidManager& manager);

    // Meter selection
    void listenTo (int id, bool skipInitialCall = false);
    void stopListeningTo (int id);
    bool isOwnMeterSource (Mask kind, int side, int index) const;
    std::uint8_t verifiedOwnIndices (Mask kind, int side) const;
    bool isOwnLoudnessEntry (int side) const;
    Mask computeWantedKinds() const;
    bool wantsOwnLoudness (int side) const;
    void updateOwnLoudness (int side, bool wanted);
    void registerPipeline (Mask kind);
    void unregisterPipeline (Mask kind);
    void registerSettingsListeners (Mask kind, int side);
    void unregisterSettingsListeners (Mask kind);
    void syncLevelResetTriggers (int side);
    void unregisterLevelResetTriggers();

    // Parameter reactions
    void applyPlayState (int side, const juce::var& value);
    void applyIntegrationTime (int side, const juce::var& value);
    void applyAutoPlay (int side, bool on);
    void showOwnPlayState (int side, int state);
    void lufsEntryChanged (int side);
    void takeOwnPlayState (int side);
    void applySpectrumScale (int side, const juce::var& value);
    void applyVuReferenceShift();

    //==============================================================================
    Dwis_ParamsManager& paramsManager;
    HostStateNotifier hostNotifier { *this };

    // Written on the message thread, read on any thread (a host saves the state on a thread of its
    // own): the label under labelLock, the colour as one word.
    juce::String instanceLabel;
    juce::SpinLock mutable labelLock;
    std::atomic<std::uint32_t> instanceColour { Dwis_NodesManager::defaultColour };

    // Whether the main output bus has two or more channels: written where the host changes the
    // layout, read by the nodes manager on the message thread.
    std::atomic<bool> stereoOutput { true };

    // Message thread.
    bool hostLabelFlag = false;

    // The wrapper of the attached unit; message thread.
    std::unique_ptr<QsdwHidBridgeWrapper> bridgeWrapper;

    juce::ThreadBarierNonAutomatableParameter isConnectedBarrier;
    juce::ThreadBarierNonAutomatableParameter preparedBarrier;

    // The last "showDeviceSelector" that arrived while no editor listened; message thread.
    std::unique_ptr<juce::QsCommand> pendingCommand;

    ChannelAudition channelAudition { paramsManager };

    // Local pipelines: the audio thread pushes into their captures, the worker runs them, the message
    // thread prepares them (worker switched off) and changes their engines' settings.
    std::array<LufsPipeline, 2> lufsPipelines;
    KmtrPipeline kmtrPipeline;
    FftPipeline fftPipeline;
    CorrelationPipeline correlation30Pipeline, correlation10Pipeline, correlation3Pipeline;
    VuPipeline vuPipeline;
    LevelPipeline levelPipeline;
    DorrPipeline dorrPipeline;

    Worker meterWorker;

    // Held while the local pipelines are prepared and the worker switched on or off (on the thread the
    // host prepares on) and while a pipeline is registered with the worker or leaves it (message
    // thread): a pipeline that joins the worker starts from empty, which must not meet its prepare.
    std::mutex pipelinesLock;

    // Whether the last prepare was for real-time playback (the thread that prepares, under pipelinesLock).
    bool preparedInRealtime = false;

    // Per side: meter kind -> source record. Message thread.
    std::array<std::unordered_map<Mask, MeterSource>, 2> meterSources;

    // Written by the mask update (message thread), read by the audio thread.
    std::array<std::atomic<Mask>, 2> screenMeterMask {};

    // Audio thread only: the masks last decoded and what they decoded to.
    std::array<Mask, 2> appliedMask {};
    std::array<juce::qs::dsp_meter::MeterKindFlags, 2> kindFlags {};

    // Whether the audio thread feeds a side's own loudness capture (and follows the host on its
    // control word): written by the mask update (message thread) once the pipeline is registered.
    std::array<std::atomic<bool>, 2> ownLoudnessFed {};

    // Set by the audio thread when it changed a side's control word, cleared by takeOverPlayStates.
    std::array<std::atomic<bool>, 2> playStateHandedOver {};

    // Message thread: set while takeOverPlayStates applies a handed-over state.
    bool applyingHandedOverPlayState = false;

    // Message thread: set while a side takes the own measurement's state (takeOwnPlayState).
    bool takingOwnPlayState = false;

    // Message thread: set while the mask update takes in a side's own measurement that is about to
    // start or to follow the host.
    std::array<bool, 2> ownMeasurementStarting {};

    // Message thread: whether each side's loudness entry names this instance, as last seen.
    std::array<bool, 2> showsOwnLoudness {};

    // Whether the host played at the last block: written by the audio thread, read by the NA listener.
    std::atomic<bool> hostWasPlaying { false };

    // The chooser of the preset menu; null while none is open. Message thread.
    std::unique_ptr<juce::FileChooser> presetFileChooser;

    // The wrapper built for attach attempts until one succeeds; message thread.
    std::unique_ptr<QsdwHidBridgeWrapper> pendingBridgeWrapper;

    PresetDialogs presetDialogs;

    QSDW_ClockProcessor clockProcessor;

    // Message thread bookkeeping of the mask update.
    Mask registeredKinds = 0;                       // pipelines registered with the worker (loudness: either side's)
    std::array<bool, 2> ownLoudnessRegistered {};   // each side's own loudness pipeline registered
    std::array<Mask, 2> settingsListenerKinds {};   // kinds whose settings listeners a side registered
    std::array<std::uint8_t, 2> levelResetTriggers {}; // registered LEVEL n RESET triggers per side
    std::bitset<Dwis_ParamsManager::numNaParams> listenedIds; // every NA id this processor listens to
    bool countedByHidHolder = false;

    // Given to the captures as the channel array of an input without channels.
    std::array<float*, 1> noChannels {};

    // Built last, since its first reactions switch this processor's own meters; gone first, after
    // the hardware link and the node readers it reads.
    std::unique_ptr<Dwis_NodesManager> nodesManager;

    // The nodes manager's reader pipelines as the hardware link's node sources. Message thread.
    std::unique_ptr<HidNodeReaderSources> hidNodeSources;

    // The state loads and track names that hosts set on threads of their own, on their way to the
    // message thread, and the bytes of a state that waits. Gone first: no call it drops runs
    // afterwards.
    HostCallHandOver hostCalls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_PluginInstance)
};
