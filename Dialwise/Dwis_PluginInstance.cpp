#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/editor/Dwis_PluginEditor.h"

#include "Dialwise/hid/HidManagerHolder.h"
#include "framework/plugin/BusLayoutRule.h"
#include "shared/link/InstanceIdGenerator.h"
#include "shared/link/QsSharedMemorySegment.h"

#include <algorithm>

namespace
{

const juce::Identifier resetPresetCommand { "resetPreset" };
const juce::Identifier pasteCommand { "paste" };
const juce::Identifier pasteToAllCommand { "pasteToAll" };
const juce::Identifier showDeviceSelectorCommand { "showDeviceSelector" };

constexpr std::uint32_t opaqueAlpha = 0xff000000u;


// The correlation screens' fixed band counts and smoothing.
constexpr float correlationTimeConstantMs = 100.0f;

} // namespace

Dwis_PluginInstance::Dwis_PluginInstance() : Dwis_PluginInstance (Dwis_NodesServices {})
{
}

Dwis_PluginInstance::Dwis_PluginInstance (const Dwis_NodesServices& nodesServices, const QSDW_ClockServices& clockServices)
    : juce::QsPluginInstance (inputOutputAndSidechainBuses(), std::make_unique<Dwis_ParamsManager> (this)),
      paramsManager (static_cast<Dwis_ParamsManager&> (getParamsManager())),
      isConnectedBarrier (paramsManager, DwisNa::isConnected),
      preparedBarrier (paramsManager, DwisNa::preparedToPlay),
      clockProcessor (paramsManager, clockServices)
{
    meterWorker.setEnabled (false);
    processorLayoutsChanged();

    // The band count and time constant re-prepare a prepared correlation pipeline, which must never
    // happen while the audio thread or the worker may use it: they are set here, before any prepare.
    const std::pair<CorrelationPipeline*, int> correlations[] { { &correlation30Pipeline, 30 },
                                                                { &correlation10Pipeline, 10 },
                                                                { &correlation3Pipeline, 3 } };

    for (const auto& [pipeline, bands] : correlations)
    {
        jassert (! pipeline->isPrepared());
        pipeline->setTimeConstant (correlationTimeConstantMs);
        pipeline->setBandCount (bands);
    }

    for (auto& sources : meterSources)
        for (const auto kind : { juce::qs::dsp_meter::MeterKindBits::clock, juce::qs::dsp_meter::MeterKindBits::kMeter,
                                 juce::qs::dsp_meter::MeterKindBits::levels, juce::qs::dsp_meter::MeterKindBits::loudness,
                                 juce::qs::dsp_meter::MeterKindBits::spectrum, juce::qs::dsp_meter::MeterKindBits::correlation30,
                                 juce::qs::dsp_meter::MeterKindBits::correlation10, juce::qs::dsp_meter::MeterKindBits::correlation3,
                                 juce::qs::dsp_meter::MeterKindBits::vuNeedles, juce::qs::dsp_meter::MeterKindBits::dorrough })
            sources[kind] = MeterSource {};

    setInstanceLabel ("Dialwise");

    installDefaultPresetDialogs();

    countedByHidHolder = HidManagerHolder::addProcessorReference();

    addListener (&paramsManager);

    // Each with its initial call, so that the reactions run once with the current values.
    // 387, the K-meter hold time, is shared by both screens and costs the engine nothing to follow.
    // The loudness settings of each side are its own input's, shown or not.
    for (const auto id : { 510, 511, 80, 120, 369, 376, 370, 377, 288, 294, 346, 388, 389, 390, 493, 416, 418, 417, 419, 387,
                           383, 384, 372, 373, 374, 385, 386, 379, 380, 381 })
        listenTo (id);

    // A reset trigger's value is no setting (only a change of it is a user's click).
    for (const auto id : { 446, 447, 448, 449, 450, 451 })
        listenTo (id, true);

    // The first reactions (here and the clock processor's) derive saved values from the defaults,
    // such as the clock's alarm state. That is what a new instance is, not a change: a host that
    // just created or loaded this instance must not be told that its state changed.
    nodesManager = std::make_unique<Dwis_NodesManager> (*this, nodesServices);
    hidNodeSources = std::make_unique<HidNodeReaderSources> (*nodesManager);

    // The node displays start from their floors; their updaters take nothing of this instance's
    // audio settings (a node measures at its own rate), so the ones before any prepare serve.
    if (readsNodesWithoutAudio())
    {
        nodesManager->prepareToPlay (getSampleRate(), getBlockSize(), numChannels);
        nodesManager->setReaderEnabled (true);
    }

    paramsManager.stopTimer (Dwis_ParamsManager::stateChangedTimer);

    startTimer (hidTimer, hidTimerIntervalMs);
    startTimer (playStateTimer, playStateTimerIntervalMs);
}

Dwis_PluginInstance::~Dwis_PluginInstance()
{
    // The link reads the node readers, which read the nodes manager's pipelines: it goes first.
    releaseHidDevice();
    pendingBridgeWrapper.reset();
    stopTimer (hidTimer);
    hidNodeSources.reset();
    nodesManager.reset();
    stopTimer (playStateTimer);

    if (countedByHidHolder)
        HidManagerHolder::releaseProcessorReference();

    removeListener (&paramsManager);

    for (int id = 0; id < Dwis_ParamsManager::numNaParams; ++id)
        if (listenedIds.test (static_cast<std::size_t> (id)))
            paramsManager.removeNaListener (this, id);

    // The members then go in reverse order; the worker stops before the pipelines it runs go away.
}

//==============================================================================
void Dwis_PluginInstance::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto inputs = getChannelCountOfBus (true, 0);
    const auto outputs = getChannelCountOfBus (false, 0);
    const auto totalOutputs = getTotalNumOutputChannels();
    const auto block = maximumExpectedSamplesPerBlock;

    {
        // The audio that follows needs the pipelines prepared now, on whatever thread the host
        // prepares on; the message thread registers them meanwhile only before or after.
        const std::lock_guard<std::mutex> guard (pipelinesLock);

        // Returns once no pass runs, so the pipelines may be prepared.
        meterWorker.setEnabled (false);

        fftPipeline.prepare (sampleRate, block, inputs);
        correlation30Pipeline.prepare (sampleRate, block, inputs);
        correlation10Pipeline.prepare (sampleRate, block, inputs);
        correlation3Pipeline.prepare (sampleRate, block, inputs);
        // A render after playback (or playback after a render) does not follow the audio before it; a
        // new block size in real time does, and the loudness measurement, its windows and its true
        // peak go on as they were.
        const auto realtime = ! isNonRealtime();

        for (auto& lufsPipeline : lufsPipelines)
        {
            if (! (realtime && preparedInRealtime))
                lufsPipeline.endStream();

            lufsPipeline.prepare (sampleRate, block, inputs);
        }

        preparedInRealtime = realtime;
        kmtrPipeline.prepare (sampleRate, block, totalOutputs);
        vuPipeline.prepare (sampleRate, block, totalOutputs);
        levelPipeline.prepare (sampleRate, block, std::min (outputs, 2));
        dorrPipeline.prepare (sampleRate, block, totalOutputs);

        meterWorker.setEnabled (true);
        meterWorker.wake();
    }

    preparedBarrier.setValueFromAnyThread (true);

    // The mask update (NA listeners) and the nodes manager (the segment, the node readers) live on
    // the message thread, where a state the host set just before may be changing them right now.
    hostCalls.callInOrder ([this, sampleRate, block, inputs]
    {
        updateScreenMeterMask (0);
        updateScreenMeterMask (1);

        // A reader that runs throughout keeps its displays: a device that starts must not drop them.
        if (! readsNodesWithoutAudio())
        {
            nodesManager->prepareToPlay (sampleRate, block, std::max (inputs, 1));
            nodesManager->setReaderEnabled (true);
        }
    });
}

void Dwis_PluginInstance::releaseResources()
{
    {
        const std::lock_guard<std::mutex> guard (pipelinesLock);
        meterWorker.setEnabled (false);
    }

    preparedBarrier.setValueFromAnyThread (false);

    hostCalls.callInOrder ([this]
    {
        if (! readsNodesWithoutAudio())
            nodesManager->setReaderEnabled (false);
    });
}

bool Dwis_PluginInstance::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return juce::isMonoOrStereoLayoutSupported (layouts);
}

void Dwis_PluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // A view of the main input's channels, without copying them.
    const auto inputs = std::min (getChannelCountOfBus (true, 0), buffer.getNumChannels());
    const juce::AudioBuffer<float> view (inputs > 0 ? buffer.getArrayOfWritePointers() : noChannels.data(),
                                         inputs, buffer.getNumSamples());
    buffer.setNotClear();

    // Whether the host plays this block: without a transport (none given, or a standalone program's)
    // the play states are the user's alone.
    const auto* playHead = getTransportPlayHead();
    const auto position = playHead != nullptr ? playHead->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo> {};
    const auto hostPlays = position.hasValue() && position->getIsPlaying();
    hostWasPlaying.store (hostPlays, std::memory_order_release);

    for (std::size_t side = 0; side < 2; ++side)
    {
        const auto mask = screenMeterMask[side].load (std::memory_order_acquire);

        if (mask != appliedMask[side])
        {
            appliedMask[side] = mask;
            kindFlags[side] = juce::qs::dsp_meter::MeterKindFlags::of (mask);
        }
    }

    const auto& l = kindFlags[0];
    const auto& r = kindFlags[1];

    // In real time a capture that the worker has not emptied in time drops the rest of the block.
    // A host that renders offline has no deadline but may run far ahead of the worker: then the audio
    // thread waits for the worker instead, and the bounce is measured whole.
    const auto offline = isNonRealtime();
    const auto feed = [this, &view, offline] (auto& pipeline)
    {
        if (offline)
            meterWorker.pushWithoutLoss (pipeline, view);
        else
            pipeline.capture().push (view);
    };

    // Each wanted capture gets the block once, whichever screens want it.
    if (l.vu || r.vu)                       feed (vuPipeline);
    if (l.kMeter || r.kMeter)               feed (kmtrPipeline);
    if (l.levels || r.levels)               feed (levelPipeline);
    if (l.spectrum || r.spectrum)           feed (fftPipeline);
    if (l.correlation30 || r.correlation30) feed (correlation30Pipeline);
    if (l.correlation10 || r.correlation10) feed (correlation10Pipeline);
    if (l.correlation3 || r.correlation3)   feed (correlation3Pipeline);
    if (l.dorrough || r.dorrough)           feed (dorrPipeline);

    // Each side's own loudness measurement that runs takes the block, after its auto play decided on
    // its control word what this very block is to it: PLAYING from the first block the host plays,
    // PAUSED from the first it does not. The message thread hears of a change through one flag
    // (timer 1 takes it over): no lock, no message post.
    for (std::size_t side = 0; side < 2; ++side)
    {
        auto& lufsPipeline = lufsPipelines[side];

        if (! ownLoudnessFed[side].load (std::memory_order_acquire))
        {
            lufsPipeline.lufsAudioCapture().skipBlock(); // unmeasured: no join across it
            continue;
        }

        if (position.hasValue() && lufsPipeline.control().followTransport (hostPlays))
            playStateHandedOver[side].store (true, std::memory_order_release);

        feed (lufsPipeline);
    }

    // In a DAW the input passes unchanged (an output channel beyond a mono input carries that
    // input); a standalone program plays nothing.
    writeMainOutput (buffer);
}

void Dwis_PluginInstance::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    for (auto& lufsPipeline : lufsPipelines)
        lufsPipeline.lufsAudioCapture().skipBlock();

    juce::AudioProcessor::processBlockBypassed (buffer, midi);
}

//==============================================================================
juce::AudioProcessorEditor* Dwis_PluginInstance::createEditor()
{
    auto* editor = new Dwis_PluginEditor (*this, paramsManager);

    if (pendingCommand != nullptr)
        postCommand (pendingCommand);

    return editor;
}

void Dwis_PluginInstance::perform (std::unique_ptr<juce::QsCommand>& command)
{
    const auto& id = command->getId();

    if (id == resetPresetCommand)
        withLinkPaused ([this] { resetPreset(); });
    else if (id == pasteCommand)
        withLinkPaused ([this] { paste (false); });
    else if (id == pasteToAllCommand)
        withLinkPaused ([this] { paste (true); });

    if (id != showDeviceSelectorCommand)
    {
        // Compared by their texts at the time of the check, as the menu bar posts them.
        if (id == juce::Identifier ("Save hidden preset"))
        {
            if (presetDialogs.chooseFile != nullptr)
                presetDialogs.chooseFile (true, [this] (const juce::File& chosen) { savePresetFile (chosen); });
        }
        else if (id == juce::Identifier ("Load hidden preset"))
        {
            if (presetDialogs.chooseFile != nullptr)
                presetDialogs.chooseFile (false, [this] (const juce::File& chosen)
                                          {
                                              if (chosen.getFullPathName().isNotEmpty())
                                                  loadPresetFile (chosen);
                                          });
        }

        return; // the caller deletes the command
    }

    pendingCommand = std::move (command);
}

void Dwis_PluginInstance::withLinkPaused (const std::function<void()>& change)
{
    if (bridgeWrapper != nullptr)
        bridgeWrapper->setBlocksPaused (true);

    change();

    // Whatever the change did, the unit gets every block again and the pause always ends.
    if (bridgeWrapper != nullptr)
    {
        bridgeWrapper->setRefreshPassComplete (false);
        bridgeWrapper->setBlocksPaused (false);
    }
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

void Dwis_PluginInstance::paste (bool toAllSnapshots)
{
    if (! paramsManager.hasCopiedValue())
        return;

    const auto value = paramsManager.getCopiedValue();
    paramsManager.beginGesture (nullptr, Dwis_ParamsManager::engageIndex);

    if (toAllSnapshots)
        paramsManager.setSnapshotValueOfAllSlots (Dwis_ParamsManager::engageIndex, value);

    paramsManager.setAutomatableValue (nullptr, Dwis_ParamsManager::engageIndex, value);
    paramsManager.endGesture (nullptr, Dwis_ParamsManager::engageIndex);
}

//==============================================================================
void Dwis_PluginInstance::getStateInformation (juce::MemoryBlock& destination)
{
    // Whether a state is held and what the settings hold are read as one: a load that begins on the
    // message thread meanwhile holds its bytes before it changes anything.
    const juce::ScopedLock guard (paramsManager.getSaveLock());

    if (hostCalls.copyHeldState (destination))
        return;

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
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        applyStateNow (data, sizeInBytes);
        return;
    }

    // On a host thread the state is only read here. Its identity, routing and values reach the
    // listeners, the editor and the link on the message thread, as one step.
    const auto state = Dwis_ParamsManager::readState (data, sizeInBytes);

    if (! state.isValid())
        return;

    // The host's own parameters read the state's values as soon as the bytes are kept.
    const auto announce = [this, &state] { paramsManager.announceWaitingState (state); };

    // Held under the save lock, as getStateInformation reads it.
    const juce::ScopedLock guard (paramsManager.getSaveLock());
    hostCalls.postState (data, sizeInBytes, announce, [this, state]
    {
        withLinkPaused ([&]
        {
            paramsManager.applyWaitingState (state);
            nodesManager->cancelDefaultRouting();
        });
    });
}

void Dwis_PluginInstance::applyStateNow (const void* data, int sizeInBytes)
{
    // After what the host set earlier on a thread of its own.
    hostCalls.runWaitingCalls();

    const auto state = Dwis_ParamsManager::readState (data, sizeInBytes);
    stateReadOnMessageThread();

    withLinkPaused ([&]
    {
        if (! state.isValid())
            return;

        // Held before anything changes, under the save lock, as getStateInformation reads it.
        {
            const juce::ScopedLock guard (paramsManager.getSaveLock());
            hostCalls.holdState (data, sizeInBytes);
        }

        // A restored instance keeps its saved routing rather than routing itself to every first meter.
        paramsManager.applyState (state);
        nodesManager->cancelDefaultRouting();
    });
}

void Dwis_PluginInstance::stateLoadEnded()
{
    hostCalls.stateLoadEnded();
}

void Dwis_PluginInstance::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    setStateInformation (data, sizeInBytes);
}

void Dwis_PluginInstance::updateTrackProperties (const TrackProperties& properties)
{
    // An empty name means the host does not know it; the label then stays.
    if (properties.name.isEmpty())
        return;

    const auto takeName = [this, name = properties.name]
    {
        setInstanceLabel (name);
        hostLabelFlag = true;
    };

    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        hostCalls.post (takeName);
        return;
    }

    hostCalls.runWaitingCalls();
    takeName();
}

juce::String Dwis_PluginInstance::getInstanceLabel() const
{
    const juce::SpinLock::ScopedLockType guard (labelLock);
    return instanceLabel;
}

void Dwis_PluginInstance::setInstanceLabel (const juce::String& label)
{
    // The old text is released outside the lock.
    juce::String replaced (label);

    {
        const juce::SpinLock::ScopedLockType guard (labelLock);
        std::swap (instanceLabel, replaced);
    }
}

void Dwis_PluginInstance::restoreInstanceIdentity (std::optional<std::uint32_t> savedId, std::optional<juce::String> label,
                                                   std::optional<std::uint32_t> colour)
{
    if (label.has_value())
    {
        setInstanceLabel (*label);
        hostLabelFlag = false;
    }

    if (colour.has_value())
    {
        setInstanceColour (*colour | opaqueAlpha);
        hostLabelFlag = false;
    }

    if (! savedId.has_value() || *savedId == nodesManager->getSavedInstanceId())
        return;

    // Only live nodes hold slots; an id that one of them holds stays theirs. The handle only looks:
    // it closes without telling anyone, whatever it found. With no segment at all no instance of
    // the machine holds any id, so the saved one is taken.
    bool heldByALiveNode = false;
    juce::QsSharedMemorySegment temporary ("DWIS READER TEMP");

    if (temporary.openExisting())
    {
        heldByALiveNode = temporary.isInstanceIdInUse (*savedId);
        temporary.close();
    }

    if (heldByALiveNode)
        return;

    nodesManager->setSavedIdentity (*savedId, getInstanceLabel(), getInstanceColour());
    nodesManager->connectToSegment (true);
}

void Dwis_PluginInstance::recallSavedConnection (int naId, const juce::NodeEntry& entry)
{
    if (naId < DwisNa::firstNodeEntry || naId > DwisNa::lastNodeEntry)
        return;

    nodesManager->recallSavedConnection (naId, entry);
}

void Dwis_PluginInstance::dropPendingRouting()
{
    nodesManager->dropPendingRecalls();
    nodesManager->cancelDefaultRouting();
}

void Dwis_PluginInstance::processorLayoutsChanged()
{
    const auto* output = getBus (false, 0);
    stereoOutput.store (output != nullptr && output->getNumberOfChannels() >= 2, std::memory_order_release);
}

//==============================================================================
void Dwis_PluginInstance::takeOverPlayStates()
{
    for (int side = 0; side < 2; ++side)
    {
        if (! playStateHandedOver[sideIndex (side)].exchange (false, std::memory_order_acq_rel))
            continue;

        const auto state = getLufsPlayState (side);
        const auto id = side == 0 ? DwisNa::lufsPlayLeft : DwisNa::lufsPlayRight;

        if (juce::var (state) == paramsManager.getNaValue (id))
            continue;

        // The word holds the state already, and by the time the listener runs the host may have moved
        // it on: the flag tells the listener to request nothing, and that this PAUSED is the host's,
        // not the user's.
        const juce::ScopedValueSetter<bool> handedOver (applyingHandedOverPlayState, true);
        paramsManager.setNaParam (nullptr, id, state);
    }
}

//==============================================================================
void Dwis_PluginInstance::timerCallback (int timerId)
{
    if (timerId == playStateTimer)
    {
        takeOverPlayStates();
        return;
    }

    if (timerId != hidTimer)
        return;

    // The attempts pause while the user does not want a unit; the timer keeps running.
    if (! static_cast<bool> (paramsManager.getNaValue (DwisNa::shouldBeConnected)))
        return;

    stopTimer (hidTimer);

    if (static_cast<bool> (paramsManager.getNaValue (DwisNa::isConnected)))
    {
        startTimer (hidTimer, hidTimerIntervalMs);
        return;
    }

    attachHidDevice();
    startTimer (hidTimer, hidTimerIntervalMs);
}

void Dwis_PluginInstance::attachHidDevice()
{
    auto* manager = HidManagerHolder::getManager();

    if (manager == nullptr)
        return;

    // A failed attempt keeps its wrapper for the next one.
    if (pendingBridgeWrapper == nullptr)
        pendingBridgeWrapper = QsdwHidBridgeWrapper::create (*this);

    if (pendingBridgeWrapper == nullptr)
        return;

    const auto serial = static_cast<juce::int64> (paramsManager.getNaValue (DwisNa::connectedDeviceSerial));

    if (serial == 0)
    {
        juce::int64 attachedSerial = 0;

        if (manager->attachProcessor (*pendingBridgeWrapper, attachedSerial))
        {
            paramsManager.setNaParam (nullptr, DwisNa::connectedDeviceSerial, juce::var (attachedSerial));
            adoptPendingBridgeWrapper (*manager);
            return;
        }

        // Several units are free: let the user choose one.
        const auto devices = manager->getDeviceList();
        const auto closed = std::count_if (devices.begin(), devices.end(),
                                           [] (const HidDeviceInfo& d) { return d.status == HidDeviceInfo::available; });

        if (closed > 0)
        {
            std::unique_ptr<juce::QsCommand> command = std::make_unique<juce::QsCommand> (showDeviceSelectorCommand);
            postCommand (command);
        }

        return;
    }

    if (manager->attachProcessorBySerial (*pendingBridgeWrapper, serial))
        adoptPendingBridgeWrapper (*manager);
}

void Dwis_PluginInstance::adoptPendingBridgeWrapper (Dwis_HidManager& manager)
{
    // A wrapper that is replaced may still hold a unit: the manager gets it back first, so that it
    // never keeps a listener that is about to be deleted.
    if (bridgeWrapper != nullptr)
        manager.detachProcessor (*bridgeWrapper);

    bridgeWrapper = std::move (pendingBridgeWrapper);
}

HidNodeSources& Dwis_PluginInstance::getHidNodeSources() noexcept
{
    return *hidNodeSources;
}

void Dwis_PluginInstance::releaseHidDevice()
{
    if (bridgeWrapper != nullptr)
    {
        if (auto* manager = HidManagerHolder::getManager())
            manager->detachProcessor (*bridgeWrapper);

        bridgeWrapper.reset();
    }

    startTimer (hidTimer, hidTimerIntervalMs);
}
