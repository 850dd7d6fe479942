#include "DialwiseNode/DwisNodePluginInstance.h"

#include "DialwiseNode/DwisNodeNa.h"
#include "DialwiseNode/editor/DwisNodeAudioProcessorEditor.h"
#include "framework/plugin/BusLayoutRule.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace
{

using Kinds = juce::qs::dsp_meter::MeterKindBits;

// The correlation meters' smoothing and band counts.
constexpr float correlationTimeConstantMs = 100.0f;

/** The loudness timer of integration-time setting 0..3 (ms); 0 for any other setting. */
int integrationTimeMs (int setting) noexcept
{
    switch (setting)
    {
        case 0: return 1;
        case 1: return 5000;
        case 2: return 20000;
        case 3: return 45000;
        default: return 0;
    }
}

/** The value as a finite number, or nothing (NaN, infinities, values that are no number). */
std::optional<double> finiteNumber (const juce::var& value)
{
    if (! (value.isInt() || value.isInt64() || value.isDouble() || value.isBool()))
        return std::nullopt;

    const auto v = static_cast<double> (value);
    return std::isfinite (v) ? std::optional<double> (v) : std::nullopt;
}

bool isPlayState (int v) noexcept
{
    using PlayState = DwisNodePluginInstance::PlayState;
    return v >= static_cast<int> (PlayState::READY) && v <= static_cast<int> (PlayState::PAUSED);
}

} // namespace

DwisNodePluginInstance::DwisNodePluginInstance (::qs::platform::SharedMemory& memory, const ::qs::platform::SegmentClock& clock)
    : juce::QsPluginInstance (inputOutputAndSidechainBuses(), std::make_unique<DwisNodeParamsManager> (this)),
      paramsManager (static_cast<DwisNodeParamsManager&> (getParamsManager())),
      stereoBarrier (paramsManager, DwisNodeNa::isNodeStereo)
{
    meterWorker.setEnabled (false);
    writer = std::make_unique<DwisNode_ShmWriter> (*this, paramsManager, memory, clock);

    addListener (&paramsManager);

    // The band count and time constant re-prepare a prepared correlation pipeline, which must never
    // happen while the audio thread or the worker may use it: they are set here, before any prepare.
    const std::pair<CorrelationPipeline*, int> correlations[] { { &correlation30Pipeline, 30 },
                                                                { &correlation10Pipeline, 10 },
                                                                { &correlation3Pipeline, 3 } };

    for (const auto& [pipeline, bands] : correlations)
    {
        pipeline->setTimeConstant (correlationTimeConstantMs);
        pipeline->setBandCount (bands);
    }

    namespace Na = DwisNodeNa;

    for (const auto id : { Na::dorrType, Na::dorrPeakHoldTimeId, Na::dorrReferenceShift, Na::vuStyle,
                           Na::measureTypeFlags, Na::kmtrItur, Na::kmtrMode })
        paramsManager.addNaListener (this, id, false);

    paramsManager.addNaListener (this, Na::rtaScale, true);

    for (const auto id : { Na::lufsPlay, Na::lufsAutoPlay, Na::lufsTarget, Na::lufsDbtpLimit, Na::lufsMessageA, Na::lufsMessageB,
                           15, 16, 17, 18, 19, 20, 21, Na::lufsHoldAllWarnings, Na::lufsIntegrationTime,
                           Na::lufsPropertyButton, Na::lufsShortMin, Na::lufsShortMax })
        paramsManager.addNaListener (this, id, false);

    // Every call of a reset trigger is a reset: none at registration.
    for (const auto id : { Na::resetLufs, Na::resetLufsTruePeak, Na::resetLufsMomentary, Na::resetLevel, Na::levelRms,
                           Na::dorrResetPeakHold })
        paramsManager.addNaListener (this, id, true);
}

DwisNodePluginInstance::~DwisNodePluginInstance()
{
    stopTimer();

    for (int id = 0; id < DwisNodeParamsManager::numNaParams; ++id)
        paramsManager.removeNaListener (this, id);

    removeListener (&paramsManager);

    // The writer leaves the segment and unhooks its per-meter writers from the engines; then the
    // worker stops before the pipelines it runs go (in reverse order, as members).
    writer.reset();
    meterWorker.stop();
}

//==============================================================================
void DwisNodePluginInstance::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto inputs = getChannelCountOfBus (true, 0);
    const auto totalOutputs = getTotalNumOutputChannels();
    const auto levelChannels = std::min (totalOutputs, 2);
    const auto block = maximumExpectedSamplesPerBlock;

    {
        // The audio that follows needs the pipelines prepared now, on whatever thread the host
        // prepares on; the message thread's NA 57 listener registers them meanwhile only before or
        // after. They stay registered: a pipeline that joins the worker starts from empty, and the
        // loudness measurement goes on across a prepare (at the same rate, its windows too).
        const std::lock_guard<std::mutex> guard (pipelinesLock);
        meterWorker.setEnabled (false);

        fftPipeline.prepare (sampleRate, block, inputs);
        correlation30Pipeline.prepare (sampleRate, block, inputs);
        correlation10Pipeline.prepare (sampleRate, block, inputs);
        correlation3Pipeline.prepare (sampleRate, block, inputs);
        // A render after playback (or playback after a render) does not follow the audio before it; a
        // new block size in real time does, and the loudness measurement, its windows and its true
        // peak go on as they were.
        const auto realtime = ! isNonRealtime();

        if (! (realtime && preparedInRealtime))
            lufsPipeline.endStream();

        preparedInRealtime = realtime;
        lufsPipeline.prepare (sampleRate, block, inputs);
        kmtrPipeline.prepare (sampleRate, block, totalOutputs);
        vuPipeline.prepare (sampleRate, block, totalOutputs);
        dorrPipeline.prepare (sampleRate, block, totalOutputs);
        levelPipeline.prepare (sampleRate, block, levelChannels);

        // Every pipeline that is wanted is registered (those registered already stay as they are).
        registerPipelines (requestedMask.load (std::memory_order_acquire), true);

        meterWorker.setEnabled (true);
        meterWorker.wake();
    }

    notifyAudioPrepared();
    stereoBarrier.setValueFromAnyThread (levelChannels == 2);

    // The writer's mapping, slot and timers live on the message thread, where a state the host set
    // just before may be attaching it right now: the attach waits its turn there.
    hostCalls.callInOrder ([this]
    {
        const auto label = paramsManager.getNaValue (DwisNodeNa::instanceLabel).toString();
        writer->attachToSegment (label.isNotEmpty() ? label : juce::String (undefinedLabel), false);
        writer->setRunning (true);
        writer->startTimer (DwisNode_ShmWriter::timerIntervalMs);
        startTimer (playStateTimerIntervalMs);
    });
}

void DwisNodePluginInstance::releaseResources()
{
    {
        const std::lock_guard<std::mutex> guard (pipelinesLock);
        meterWorker.setEnabled (false);
    }

    hostCalls.callInOrder ([this]
    {
        writer->setRunning (false);
        writer->stopTimer();
        stopTimer();
    });
}

bool DwisNodePluginInstance::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return juce::isMonoOrStereoLayoutSupported (layouts);
}

void DwisNodePluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // A view of the main input's channels, without copying them.
    const auto inputs = std::min (getChannelCountOfBus (true, 0), buffer.getNumChannels());
    const juce::AudioBuffer<float> view (inputs > 0 ? buffer.getArrayOfWritePointers() : noChannels.data(),
                                         inputs, buffer.getNumSamples());
    buffer.setNotClear();

    if (const auto mask = runningMask.load (std::memory_order_acquire); mask != appliedMask)
    {
        appliedMask = mask;
        wanted = juce::qs::dsp_meter::MeterKindFlags::of (mask);
    }

    // In real time a capture that the worker has not emptied in time drops the rest of the block. A
    // host that renders offline has no deadline but may run far ahead of the worker: then the audio
    // thread waits for the worker instead, and the bounce is measured whole.
    const auto offline = isNonRealtime();
    const auto feed = [this, offline] (auto& pipeline, const juce::AudioBuffer<float>& block)
    {
        if (offline)
            meterWorker.pushWithoutLoss (pipeline, block);
        else
            pipeline.capture().push (block);
    };

    if (wanted.kMeter)
        feed (kmtrPipeline, buffer);

    if (wanted.levels)
        feed (levelPipeline, view);

    if (wanted.loudness && feedsLoudness())
    {
        feed (lufsPipeline, view);
    }
    else
    {
        // The track goes on unmeasured: the loudness metering that starts again later does not join
        // its first block to the audio before this one.
        lufsPipeline.lufsAudioCapture().skipBlock();
    }

    if (wanted.spectrum)      feed (fftPipeline, view);
    if (wanted.correlation30) feed (correlation30Pipeline, view);
    if (wanted.correlation10) feed (correlation10Pipeline, view);
    if (wanted.correlation3)  feed (correlation3Pipeline, view);
    if (wanted.vu)            feed (vuPipeline, view);
    if (wanted.dorrough)      feed (dorrPipeline, view);

    // In a DAW the input passes unchanged (an output channel beyond a mono input carries that
    // input); a standalone program plays nothing.
    writeMainOutput (buffer);
}

void DwisNodePluginInstance::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    lufsPipeline.lufsAudioCapture().skipBlock();
    juce::AudioProcessor::processBlockBypassed (buffer, midi);
}

bool DwisNodePluginInstance::feedsLoudness()
{
    const auto followed = followTransport();

    // A main reads the loudness, or the measurement runs, or auto play may start it at any block of
    // the host: the block is measured whatever any screen shows. Otherwise nobody watches and nothing
    // measures, and the block passes by.
    if ((requestedMask.load (std::memory_order_acquire) & Kinds::loudness) != 0)
        return true;

    const auto now = lufsPipeline.control().snapshot();
    return now.state == PlayState::PLAYING || (now.autoPlay && followed);
}

bool DwisNodePluginInstance::followTransport()
{
    // With auto play the loudness measurement follows the host: PLAYING while it plays, PAUSED when it
    // stops, decided here on the measurement's control word, so that the capture measures this very
    // block by it. The message thread takes the decided state over into node NA 37 (no lock, no
    // message post here). Without a transport (none given, or a standalone program's) the play state
    // is the user's.
    auto& control = lufsPipeline.control();

    if (! control.snapshot().autoPlay)
        return false;

    auto* playHead = getTransportPlayHead();

    if (playHead == nullptr)
        return false;

    const auto position = playHead->getPosition();

    if (! position.hasValue())
        return false;

    // Only over the word as it was read: a request that changed the state or ended auto play since
    // wins, and the next block looks again. A change is always to PLAYING or, from it, to PAUSED.
    if (control.followTransport (position->getIsPlaying()))
        handedOverPlayState.store (static_cast<int> (position->getIsPlaying() ? PlayState::PLAYING : PlayState::PAUSED),
                                   std::memory_order_release);

    return true;
}

void DwisNodePluginInstance::takeOverPlayState()
{
    const auto state = handedOverPlayState.exchange (noPlayStateHandedOver, std::memory_order_acq_rel);

    if (state == noPlayStateHandedOver || state != getLufsPlayState())
        return;

    if (juce::var (state) != paramsManager.getNaValue (DwisNodeNa::lufsPlay))
        paramsManager.setNaParam (nullptr, DwisNodeNa::lufsPlay, state);
}

//==============================================================================
juce::AudioProcessorEditor* DwisNodePluginInstance::createEditor()
{
    return new DwisNodeAudioProcessorEditor (*this, paramsManager);
}

void DwisNodePluginInstance::perform (std::unique_ptr<juce::QsCommand>&)
{
    // Nothing to do: the caller deletes the command.
}

void DwisNodePluginInstance::getStateInformation (juce::MemoryBlock& destination)
{
    // Whether a state is held and what the node holds are read as one: a load that begins on the
    // message thread meanwhile holds its bytes before it changes anything.
    const juce::ScopedLock guard (paramsManager.getSaveLock());

    if (hostCalls.copyHeldState (destination))
        return;

    destination.reset();
    juce::MemoryOutputStream stream (destination, false);
    paramsManager.saveNodeState().writeToStream (stream);
}

void DwisNodePluginInstance::setStateInformation (const void* data, int sizeInBytes)
{
    const auto state = DwisNodeParamsManager::readNodeState (data, sizeInBytes);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // After what the host set earlier on a thread of its own.
        hostCalls.runWaitingCalls();
        stateReadOnMessageThread();

        if (! state.isValid())
            return;

        // Held before anything changes, under the save lock, as getStateInformation reads it.
        {
            const juce::ScopedLock guard (paramsManager.getSaveLock());
            hostCalls.holdState (data, sizeInBytes);
        }

        paramsManager.applyNodeState (state);
        return;
    }

    // On a host thread the state is only read here. The writer leaves its slot and replaces its
    // per-meter writers, which NA listeners on the message thread call, on the message thread.
    if (! state.isValid())
        return;

    // Held under the save lock, as getStateInformation reads it.
    const juce::ScopedLock guard (paramsManager.getSaveLock());
    hostCalls.postState (data, sizeInBytes, nullptr, [this, state] { paramsManager.applyNodeState (state); });
}

void DwisNodePluginInstance::stateLoadEnded()
{
    hostCalls.stateLoadEnded();
}

void DwisNodePluginInstance::updateTrackProperties (const TrackProperties& properties)
{
    const auto takeProperties = [this, name = properties.name, colour = properties.colour]
    {
        writer->setTrackName (name);

        // Black is also what a host without track colours gives; white is no colour a node can show.
        const auto argb = colour.getARGB() | 0xFF000000u;

        if (argb != 0xFF000000u && argb != 0xFFFFFFFFu)
            writer->setTrackColour (argb);
    };

    // The writer's names and its slot live on the message thread.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        hostCalls.post (takeProperties);
        return;
    }

    // After what the host set earlier on a thread of its own.
    hostCalls.runWaitingCalls();
    takeProperties();
}

//==============================================================================
DwisNodePluginInstance::CorrelationPipeline* DwisNodePluginInstance::getCorrelationPipeline (Mask kind) noexcept
{
    switch (kind)
    {
        case Kinds::correlation30: return &correlation30Pipeline;
        case Kinds::correlation10: return &correlation10Pipeline;
        case Kinds::correlation3:  return &correlation3Pipeline;
        default:                   return nullptr;
    }
}

juce::qs::dsp_meter::MWorkerPipeline<DwisNodePluginInstance::numChannels>* DwisNodePluginInstance::getPipeline (Mask kind) noexcept
{
    switch (kind)
    {
        case Kinds::kMeter:    return &kmtrPipeline;
        case Kinds::levels:    return &levelPipeline;
        case Kinds::loudness:  return &lufsPipeline;
        case Kinds::spectrum:  return &fftPipeline;
        case Kinds::vuNeedles: return &vuPipeline;
        case Kinds::dorrough:  return &dorrPipeline;
        default:               return getCorrelationPipeline (kind);
    }
}

//==============================================================================
void DwisNodePluginInstance::paramChanged (int id, juce::var value)
{
    namespace Na = DwisNodeNa;

    const auto asInt = juce::QsParamsManager::naValueAsInt (value);
    auto& kmtr = kmtrPipeline.engine();
    auto& levels = levelPipeline.engine();
    auto& lufs = lufsPipeline.engine();
    auto& dorr = dorrPipeline.engine();

    switch (id)
    {
        case Na::measureTypeFlags:
            applyMeasureTypeFlags (value);
            break;

        case Na::kmtrMode:
            kmtr.setRequestedScale (asInt); // the engine keeps its scale for a mode that is none
            break;

        case Na::kmtrItur:
            kmtr.setRequestedWeighting (asInt == 1);
            break;

        case Na::levelRms:
            // Peak (0) and RMS (1) are the only modes.
            if ((asInt == 0 || asInt == 1) && asInt != levels.getMode())
            {
                levels.setMode (asInt);
                levels.reset();
            }
            break;

        case Na::rtaScale:
            applySpectrumScale (value);
            break;

        case Na::dorrType:
            // The engine refuses a type that is none of 0..4.
            if (asInt != dorr.getScaleType())
                dorr.setScaleType (asInt);
            break;

        case Na::dorrPeakHoldTimeId:
            dorr.setHoldMode (asInt);
            break;

        case Na::dorrReferenceShift:
            if (finiteNumber (value))
                dorr.setReferenceShift (static_cast<float> (asInt));
            break;

        // Any change of a trigger, raised or released, is one reset: the node's writer flips it once
        // for each reset a user asked for on a main plug-in's screen.
        case Na::dorrResetPeakHold:
            dorr.resetHolds();
            break;

        case Na::resetLevel:
            levels.resetHolds();
            break;

        case Na::resetLufs:
            lufs.resetMeasurement();
            break;

        case Na::resetLufsTruePeak:
            lufs.resetTruePeakMax();
            break;

        case Na::resetLufsMomentary:
            lufs.resetMomentaryMax();
            break;

        case Na::lufsPlay:
            applyPlayState (value);
            break;

        case Na::lufsAutoPlay:
            applyAutoPlay (static_cast<bool> (value));
            break;

        // Levels that are no finite number are ignored: the engine compares with them.
        case Na::lufsTarget:
            if (const auto target = finiteNumber (value))
                lufs.setTarget (static_cast<float> (*target));
            break;

        case Na::lufsShortMin:
            if (finiteNumber (value))
                lufs.setShortTermMin (asInt);
            break;

        case Na::lufsShortMax:
            if (finiteNumber (value))
                lufs.setShortTermMax (asInt);
            break;

        case Na::lufsIntegrationTime:
            applyIntegrationTime (value);
            break;

        case Na::lufsHoldAllWarnings:
            lufs.setHoldWarning (static_cast<bool> (value));
            break;

        default:
            // The other ids the processor listens to (messages, flags, colours, the VU style) are for
            // the node's display; no engine of the node uses them.
            break;
    }
}

void DwisNodePluginInstance::applyMeasureTypeFlags (const juce::var& value)
{
    // The kinds are the upper 16 bits; a value from outside may have any bits, of which only the
    // kinds' are looked at.
    const auto mask = static_cast<Mask> (static_cast<std::uint32_t> (juce::QsParamsManager::naValueAsInt (value)) >> 16);

    if ((mask & (Kinds::correlation30 | Kinds::correlation10 | Kinds::correlation3)) != 0)
        notifyAudioPrepared();

    const std::lock_guard<std::mutex> guard (pipelinesLock);
    registerPipelines (mask);
}

bool DwisNodePluginInstance::loudnessGoesOn() const noexcept
{
    const auto now = lufsPipeline.control().snapshot();
    return now.state == PlayState::PLAYING || now.autoPlay;
}

void DwisNodePluginInstance::registerPipelines (Mask asked, bool anew)
{
    // A loudness measurement that runs, or that auto play may start at any block, stays registered
    // whatever the mains ask: registering it again would start its capture from empty and lose the
    // blocks the audio thread measured meanwhile.
    const auto kept = loudnessGoesOn() ? Kinds::loudness : Mask (0);
    auto previous = anew ? Mask (0) : runningMask.load (std::memory_order_acquire);
    constexpr Kinds::Mask everyKind[] { Kinds::levels, Kinds::correlation30, Kinds::correlation10, Kinds::correlation3,
                                        Kinds::spectrum, Kinds::kMeter, Kinds::loudness, Kinds::vuNeedles, Kinds::dorrough };

    if ((asked & Kinds::clock) != 0)
    {
        // No subscriber. After the removal nothing is registered (but a loudness measurement that goes
        // on), so every kind the mask still holds is registered again below.
        for (const auto kind : everyKind)
            if (kind != kept)
                meterWorker.removePipeline (getPipeline (kind));

        previous &= kept;
    }

    const auto running = static_cast<Mask> ((asked & ~Kinds::clock) | kept);

    for (const auto kind : everyKind)
    {
        auto* pipeline = getPipeline (kind);

        if ((running & kind) == 0)
            meterWorker.removePipeline (pipeline);
        else if ((previous & kind) == 0)
            meterWorker.addPipeline (pipeline);
    }

    // Stored after the additions, so that the audio thread feeds a pipeline only once it is registered.
    requestedMask.store (asked, std::memory_order_release);
    runningMask.store (running, std::memory_order_release);
}

void DwisNodePluginInstance::registerLoudness (bool starting)
{
    const auto running = runningMask.load (std::memory_order_acquire);
    const auto wanted = starting || loudnessGoesOn() || (requestedMask.load (std::memory_order_acquire) & Kinds::loudness) != 0;

    if (wanted == ((running & Kinds::loudness) != 0))
        return;

    if (wanted)
    {
        meterWorker.addPipeline (&lufsPipeline);
        runningMask.store (static_cast<Mask> (running | Kinds::loudness), std::memory_order_release);
    }
    else
    {
        meterWorker.removePipeline (&lufsPipeline);
        runningMask.store (static_cast<Mask> (running & ~Kinds::loudness), std::memory_order_release);
    }
}

void DwisNodePluginInstance::changeMeasurement (bool starts, const std::function<void()>& change)
{
    // A measurement that starts (or may start at any block) joins the worker before it does, so that
    // its first block is measured; one that stops and that nobody reads leaves it afterwards.
    const std::lock_guard<std::mutex> guard (pipelinesLock);

    if (starts)
        registerLoudness (true);

    change();
    registerLoudness (false);
}

void DwisNodePluginInstance::applyPlayState (const juce::var& value)
{
    const auto s = juce::QsParamsManager::naValueAsInt (value);

    if (! isPlayState (s))
        return;

    // Auto play stays as it is. A measurement that starts from READY or STOPPED starts afresh; one that
    // auto play started (the word is PLAYING already) or that was paused goes on.
    changeMeasurement (s == static_cast<int> (PlayState::PLAYING),
                       [this, s] { lufsPipeline.control().requestPlayState (static_cast<PlayState> (s)); });
}

void DwisNodePluginInstance::applyAutoPlay (bool on)
{
    changeMeasurement (on, [this, on] { lufsPipeline.control().setAutoPlay (on); });
}

void DwisNodePluginInstance::applySpectrumScale (const juce::var& value)
{
    const auto* block = value.isBinaryData() ? value.getBinaryData() : nullptr;

    if (block == nullptr || block->getSize() < 9)
        return;

    // Byte 8 is the lowest mark of the grid: -96 dB (0xA0) or -48 dB (0xD0).
    const auto lowest = static_cast<const std::uint8_t*> (block->getData())[8];
    const auto fallRate = lowest == 0xA0 ? 32.0f : lowest == 0xD0 ? 16.0f : 8.0f;
    fftPipeline.engine().getSpectrumResponse().setFallRate (fallRate);
}

void DwisNodePluginInstance::applyIntegrationTime (const juce::var& value)
{
    const auto ms = integrationTimeMs (juce::QsParamsManager::naValueAsInt (value));

    if (ms == 0)
        return;

    // The engine stops a running or paused measurement when it takes a new timer: the node's play
    // state says so, which its payloads carry to the screens that show it.
    auto& engine = lufsPipeline.engine();
    const auto state = getLufsPlayState();
    const auto stops = ms != engine.getTimer()
                    && (state == static_cast<int> (PlayState::PLAYING) || state == static_cast<int> (PlayState::PAUSED));

    changeMeasurement (false, [&engine, ms] { engine.setRequestedTimer (ms); });

    if (stops)
        paramsManager.setNaParam (nullptr, DwisNodeNa::lufsPlay, static_cast<int> (PlayState::STOPPED));
}
