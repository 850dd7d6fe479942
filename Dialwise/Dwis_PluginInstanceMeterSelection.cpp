// The message-thread half of the main processor: which local pipelines run, and how screen
// settings, resets and loudness play states reach the local engines.

#include "Dialwise/Dwis_PluginInstance.h"

#include "shared/link/NodeEntry.h"

#include <initializer_list>

namespace
{

using Kinds = juce::qs::dsp_meter::MeterKindBits;
using Mask = Kinds::Mask;
using PlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

constexpr int numLevelMeters = 8;
constexpr int numQuadVuNeedles = 4;

/** The kinds the local pipelines serve, in the order the mask update handles them. */
constexpr Mask measuredKinds[] { Kinds::levels, Kinds::correlation30, Kinds::correlation10, Kinds::correlation3,
                                 Kinds::spectrum, Kinds::kMeter, Kinds::loudness, Kinds::vuNeedles, Kinds::dorrough };

/** The settings a side's engine follows while the kind is wanted; empty for kinds without any. */
std::initializer_list<int> settingsIdsOf (Mask kind, std::size_t side)
{
    static constexpr std::initializer_list<int> kMeter[2] { { 24, 29 }, { 30, 35 } };
    static constexpr std::initializer_list<int> dorrough[2] { { 359, 505, 506, 507 }, { 360, 505, 506, 507 } };

    switch (kind)
    {
        case Kinds::kMeter:   return kMeter[side];
        case Kinds::dorrough: return dorrough[side];
        default:              return {};
    }
}

/** Milliseconds of an integration-time choice, or 0 for a value that is no choice. */
int integrationTimeMs (int choice) noexcept
{
    switch (choice)
    {
        case 0: return 1;
        case 1: return 5000;
        case 2: return 20000;
        case 3: return 45000;
        default: return 0;
    }
}

/** The lowest meter index in a set of indices, -1 for an empty set. */
std::int32_t lowestIndexOf (std::uint8_t indices) noexcept
{
    for (int index = 0; index < numLevelMeters; ++index)
        if ((indices & (1u << index)) != 0)
            return index;

    return -1;
}

bool isRunning (int playState) noexcept
{
    return playState == static_cast<int> (PlayState::PLAYING) || playState == static_cast<int> (PlayState::PAUSED);
}

} // namespace

//==============================================================================
void Dwis_PluginInstance::setScreenMeterSource (Mask kind, int side, std::int32_t sourceIndex, bool channelFlag)
{
    auto& sources = meterSources[sideIndex (side)];
    const auto found = sources.find (kind);

    if (found == sources.end())
        return;

    auto& source = found->second;
    const auto connects = sourceIndex >= 0 && sourceIndex < numLevelMeters;

    source.channelFlag = channelFlag;

    if (connects)
        source.ownIndices = static_cast<std::uint8_t> (source.ownIndices | (1u << sourceIndex));

    // A disconnect does not say which meter of the screen left; the entries do.
    source.ownIndices = verifiedOwnIndices (kind, side);

    const auto isOwn = [&source] (int index) { return index >= 0 && (source.ownIndices & (1u << index)) != 0; };

    if (connects && isOwn (sourceIndex))
        source.sourceIndex = sourceIndex;
    else if (! isOwn (source.sourceIndex))
        source.sourceIndex = lowestIndexOf (source.ownIndices);

    updateScreenMeterMask (side);
}

Dwis_PluginInstance::MeterSource Dwis_PluginInstance::getScreenMeterSource (Mask kind, int side) const
{
    const auto& sources = meterSources[sideIndex (side)];
    const auto found = sources.find (kind);
    return found != sources.end() ? found->second : MeterSource {};
}

bool Dwis_PluginInstance::isOwnNodeEntry (int naId) const
{
    if (naId < DwisNa::firstNodeEntry || naId > DwisNa::lastNodeEntry)
        return false;

    const auto own = getOwnInstanceId();
    return own != 0 && juce::NodeEntry::fromNaValue (paramsManager.getNaValue (naId)).instanceId == own;
}

bool Dwis_PluginInstance::isOwnLoudnessEntry (int side) const
{
    const auto a = DwisNa::lufsEntryALeft + 2 * static_cast<int> (sideIndex (side));
    return isOwnNodeEntry (a) || isOwnNodeEntry (a + 1);
}

bool Dwis_PluginInstance::isOwnMeterSource (Mask kind, int side, int index) const
{
    const auto s = static_cast<int> (sideIndex (side));

    switch (kind)
    {
        case Kinds::kMeter:        return index == 0 && isOwnNodeEntry (DwisNa::kMeterEntryLeft + s);
        case Kinds::levels:        return index >= 0 && index < numLevelMeters && isOwnNodeEntry (DwisNa::levelsEntryLeft + 8 * s + index);
        case Kinds::loudness:      return index == 0 && isOwnLoudnessEntry (s);
        case Kinds::spectrum:      return index == 0 && isOwnNodeEntry (DwisNa::spectrumEntryLeft + s);
        case Kinds::correlation30: return index == 0 && isOwnNodeEntry (DwisNa::correlation30EntryLeft + s);
        case Kinds::correlation10: return index == 0 && isOwnNodeEntry (DwisNa::correlation10EntryLeft + s);
        case Kinds::correlation3:  return index == 0 && isOwnNodeEntry (DwisNa::correlation3EntryLeft + s);
        case Kinds::vuNeedles:     return index >= 0 && index < numQuadVuNeedles && isOwnNodeEntry (DwisNa::quadVuEntryLeft + 4 * s + index);
        case Kinds::dorrough:      return index == 0 && isOwnNodeEntry (DwisNa::dorroughEntryLeft + s);
        default:                   return false;
    }
}

std::uint8_t Dwis_PluginInstance::verifiedOwnIndices (Mask kind, int side) const
{
    const auto recorded = getScreenMeterSource (kind, side).ownIndices;
    std::uint8_t verified = 0;

    for (int index = 0; index < numLevelMeters; ++index)
        if ((recorded & (1u << index)) != 0 && isOwnMeterSource (kind, side, index))
            verified = static_cast<std::uint8_t> (verified | (1u << index));

    return verified;
}

Mask Dwis_PluginInstance::computeWantedKinds() const
{
    const int types[2] { juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (DwisNa::savedMeterTypeLeft)),
                         juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (DwisNa::savedMeterTypeRight)) };
    Mask wanted = 0;

    for (const auto kind : measuredKinds)
        for (int s = 0; s < 2; ++s)
            if (juce::qs::dsp_meter::meterKindOfScreenType (types[s]) == kind && verifiedOwnIndices (kind, s) != 0)
                wanted = static_cast<Mask> (wanted | kind);

    if (wantsOwnLoudness (0) || wantsOwnLoudness (1))
        wanted = static_cast<Mask> (wanted | Kinds::loudness);

    return wanted;
}

bool Dwis_PluginInstance::wantsOwnLoudness (int side) const
{
    // A side's own loudness measurement is its user's: while it plays, or follows the host, it goes on
    // measuring the input whatever the screens show, and a screen that shows it again finds it as the
    // user left it.
    const auto type = juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (side == 0 ? DwisNa::savedMeterTypeLeft
                                                                                               : DwisNa::savedMeterTypeRight));
    const auto shown = juce::qs::dsp_meter::meterKindOfScreenType (type) == Kinds::loudness
                    && verifiedOwnIndices (Kinds::loudness, side) != 0;

    return shown || ownMeasurementStarting[sideIndex (side)] || isOwnMeasurementLive (side);
}

bool Dwis_PluginInstance::isOwnMeasurementLive (int side) const noexcept
{
    const auto word = lufsPipelines[sideIndex (side)].control().snapshot();
    return word.autoPlay || word.state == PlayState::PLAYING;
}

int Dwis_PluginInstance::getLufsPlayState (int side) const noexcept
{
    return static_cast<int> (lufsPipelines[sideIndex (side)].control().snapshot().state);
}

bool Dwis_PluginInstance::isAutoPlayOn (int side) const noexcept
{
    return lufsPipelines[sideIndex (side)].control().snapshot().autoPlay;
}

//==============================================================================
void Dwis_PluginInstance::updateScreenMeterMask (int side)
{
    const auto wanted = computeWantedKinds();
    const auto isWanted = [wanted] (Mask kind) { return (wanted & kind) != 0; };

    if (isWanted (Kinds::levels))
    {
        registerPipeline (Kinds::levels);
        syncLevelResetTriggers (side);
    }
    else
    {
        levelPipeline.engine().reset();
        unregisterPipeline (Kinds::levels);
        unregisterLevelResetTriggers();
    }

    if (isWanted (Kinds::correlation30) || isWanted (Kinds::correlation10) || isWanted (Kinds::correlation3))
        notifyAudioPrepared();

    for (int s = 0; s < 2; ++s)
        updateOwnLoudness (s, wantsOwnLoudness (s));

    for (const auto kind : measuredKinds)
    {
        if (kind == Kinds::levels || kind == Kinds::loudness)
            continue;

        if (isWanted (kind))
        {
            registerPipeline (kind);
            registerSettingsListeners (kind, side);
        }
        else
        {
            unregisterPipeline (kind);
            unregisterSettingsListeners (kind);
        }
    }

    // The wanted kinds are the same for both screens; a side whose mask kept an older value would
    // feed pipelines that are no longer registered.
    for (auto& mask : screenMeterMask)
        mask.store (wanted, std::memory_order_release);
}

void Dwis_PluginInstance::registerPipeline (Mask kind)
{
    if ((registeredKinds & kind) != 0)
        return;

    const std::lock_guard<std::mutex> guard (pipelinesLock);
    meterWorker.addPipeline (getLocalPipeline (kind, 0));
    registeredKinds = static_cast<Mask> (registeredKinds | kind);
}

void Dwis_PluginInstance::unregisterPipeline (Mask kind)
{
    if ((registeredKinds & kind) == 0)
        return;

    const std::lock_guard<std::mutex> guard (pipelinesLock);
    meterWorker.removePipeline (getLocalPipeline (kind, 0));
    registeredKinds = static_cast<Mask> (registeredKinds & ~kind);
}

void Dwis_PluginInstance::updateOwnLoudness (int side, bool wanted)
{
    const auto s = sideIndex (side);
    auto* pipeline = &lufsPipelines[s];

    // Registered before the audio thread feeds it: a registration starts the capture from empty and
    // would drop what the audio thread measured meanwhile. Once registered it stays so while it is
    // wanted, however often the screens change.
    if (wanted)
    {
        if (! ownLoudnessRegistered[s])
        {
            const std::lock_guard<std::mutex> guard (pipelinesLock);
            meterWorker.addPipeline (pipeline);
            ownLoudnessRegistered[s] = true;
        }

        ownLoudnessFed[s].store (true, std::memory_order_release);
    }
    else
    {
        ownLoudnessFed[s].store (false, std::memory_order_release);

        if (ownLoudnessRegistered[s])
        {
            const std::lock_guard<std::mutex> guard (pipelinesLock);
            meterWorker.removePipeline (pipeline);
            ownLoudnessRegistered[s] = false;
        }
    }

    const auto any = ownLoudnessRegistered[0] || ownLoudnessRegistered[1];
    registeredKinds = static_cast<Mask> (any ? (registeredKinds | Kinds::loudness) : (registeredKinds & ~Kinds::loudness));
}

void Dwis_PluginInstance::registerSettingsListeners (Mask kind, int side)
{
    const auto s = sideIndex (side);

    if ((settingsListenerKinds[s] & kind) != 0)
        return;

    settingsListenerKinds[s] = static_cast<Mask> (settingsListenerKinds[s] | kind);

    // The settings reach the engine at once.
    for (const auto id : settingsIdsOf (kind, s))
        listenTo (id);
}

void Dwis_PluginInstance::unregisterSettingsListeners (Mask kind)
{
    // Nobody wants the kind: neither screen's settings need a listener any more.
    for (std::size_t s = 0; s < 2; ++s)
    {
        if ((settingsListenerKinds[s] & kind) == 0)
            continue;

        settingsListenerKinds[s] = static_cast<Mask> (settingsListenerKinds[s] & ~kind);

        for (const auto id : settingsIdsOf (kind, s))
            stopListeningTo (id);
    }
}

void Dwis_PluginInstance::syncLevelResetTriggers (int side)
{
    const auto s = sideIndex (side);
    const auto wanted = verifiedOwnIndices (Kinds::levels, side);
    const auto registered = levelResetTriggers[s];

    for (int index = 0; index < numLevelMeters; ++index)
    {
        const auto bit = 1u << index;
        const auto id = DwisNa::levelResetTriggerLeft + 8 * static_cast<int> (s) + index;

        if ((wanted & bit) != 0 && (registered & bit) == 0)
            listenTo (id);
        else if ((wanted & bit) == 0 && (registered & bit) != 0)
            stopListeningTo (id);
    }

    levelResetTriggers[s] = wanted;
}

void Dwis_PluginInstance::unregisterLevelResetTriggers()
{
    for (std::size_t s = 0; s < 2; ++s)
    {
        for (int index = 0; index < numLevelMeters; ++index)
            if ((levelResetTriggers[s] & (1u << index)) != 0)
                stopListeningTo (DwisNa::levelResetTriggerLeft + 8 * static_cast<int> (s) + index);

        levelResetTriggers[s] = 0;
    }
}

void Dwis_PluginInstance::listenTo (int id, bool skipInitialCall)
{
    listenedIds.set (static_cast<std::size_t> (id));
    paramsManager.addNaListener (this, id, skipInitialCall);
}

void Dwis_PluginInstance::stopListeningTo (int id)
{
    paramsManager.removeNaListener (this, id);
    listenedIds.reset (static_cast<std::size_t> (id));
}

bool Dwis_PluginInstance::isListeningTo (int id) const
{
    return juce::isPositiveAndBelow (id, Dwis_ParamsManager::numNaParams) && listenedIds.test (static_cast<std::size_t> (id));
}

//==============================================================================
juce::qs::dsp_meter::MWorkerPipeline<Dwis_PluginInstance::numChannels>* Dwis_PluginInstance::getLocalPipeline (Mask kind, int side) noexcept
{
    switch (kind)
    {
        case Kinds::kMeter:        return &kmtrPipeline;
        case Kinds::levels:        return &levelPipeline;
        case Kinds::loudness:      return &getLufsPipeline (side);
        case Kinds::spectrum:      return &fftPipeline;
        case Kinds::correlation30: return &correlation30Pipeline;
        case Kinds::correlation10: return &correlation10Pipeline;
        case Kinds::correlation3:  return &correlation3Pipeline;
        case Kinds::vuNeedles:     return &vuPipeline;
        case Kinds::dorrough:      return &dorrPipeline;
        default:                   return nullptr;
    }
}

juce::qs::dsp_meter::MeterCapture* Dwis_PluginInstance::getLocalCapture (Mask kind, int side) noexcept
{
    switch (kind)
    {
        case Kinds::kMeter:        return &kmtrPipeline.capture();
        case Kinds::levels:        return &levelPipeline.capture();
        case Kinds::loudness:      return &getLufsPipeline (side).capture();
        case Kinds::spectrum:      return &fftPipeline.capture();
        case Kinds::correlation30: return &correlation30Pipeline.capture();
        case Kinds::correlation10: return &correlation10Pipeline.capture();
        case Kinds::correlation3:  return &correlation3Pipeline.capture();
        case Kinds::vuNeedles:     return &vuPipeline.capture();
        case Kinds::dorrough:      return &dorrPipeline.capture();
        default:                   return nullptr;
    }
}

Dwis_PluginInstance::CorrelationPipeline* Dwis_PluginInstance::getCorrelationPipeline (Mask kind) noexcept
{
    switch (kind)
    {
        case Kinds::correlation30: return &correlation30Pipeline;
        case Kinds::correlation10: return &correlation10Pipeline;
        case Kinds::correlation3:  return &correlation3Pipeline;
        default:                   return nullptr;
    }
}

//==============================================================================
void Dwis_PluginInstance::applyVuReferenceShift()
{
    // The processor is the one writer of its VU engine's shift (the style's, none for dBFS); the
    // screens and the unit's bridges only add it to what they show. The engine restarts its needles
    // on every new shift, so only a change reaches it.
    const auto id = DwisNa::vuReferenceShiftOfStyle (juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (DwisNa::vuStyle)));
    const auto shift = id < 0 ? 0.0f : static_cast<float> (juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (id)));
    auto& vu = vuPipeline.engine();

    if (vu.getReferenceShift() != shift)
        vu.setReferenceShift (shift);
}

void Dwis_PluginInstance::paramChanged (int id, juce::var value)
{
    auto& kmtr = kmtrPipeline.engine();
    auto& levels = levelPipeline.engine();
    auto& dorr = dorrPipeline.engine();

    switch (id)
    {
        case 24: case 30:
            if (isOwnNodeEntry (DwisNa::kMeterEntryLeft + (id == 30 ? 1 : 0)))
                kmtr.setRequestedScale (juce::QsParamsManager::naValueAsInt (value));
            break;

        case 29: case 35:
            if (isOwnNodeEntry (DwisNa::kMeterEntryLeft + (id == 35 ? 1 : 0)))
                kmtr.setRequestedWeighting (juce::QsParamsManager::naValueAsInt (value) == 1);
            break;

        case 387:
            kmtr.setRequestedHoldTime (juce::qs::dsp_meter::MResponse_KMTR<numChannels, numChannels>::holdSecondsOfChoice (juce::QsParamsManager::naValueAsInt (value)));
            break;

        case 80: case 120:
        {
            const auto first = DwisNa::levelsEntryLeft + (id == 120 ? 8 : 0);
            auto own = false;

            for (int n = 0; n < numLevelMeters && ! own; ++n)
                own = isOwnNodeEntry (first + n);

            const auto mode = juce::QsParamsManager::naValueAsInt (value);

            if (own && mode != levels.getMode())
            {
                levels.setMode (mode);
                levels.reset();
            }
            break;
        }

        case 288: case 294:
            applySpectrumScale (id == 294 ? 1 : 0, value);
            break;

        case 346:
        {
            auto& vu = vuPipeline.engine();
            const auto scale = juce::QsParamsManager::naValueAsInt (value);

            // The engine hands the type to its response and resets, on the worker.
            if (scale != vu.getScaleType())
                vu.setScaleType (scale);

            applyVuReferenceShift();
            break;
        }

        case DwisNa::vu1ReferenceShift: case DwisNa::vu2ReferenceShift: case DwisNa::ppmReferenceShift:
            applyVuReferenceShift();
            break;

        case DwisNa::vuKeepMaximum:
            // The one writer of the engine's keep-maximum flag, as of its shift: the screens and the
            // unit's bridge show what the engine holds.
            vuPipeline.engine().getNeedleResponse().setMarkersOff (static_cast<bool> (value));
            break;

        case 359: case 360:
            if (isOwnNodeEntry (DwisNa::dorroughEntryLeft + (id == 360 ? 1 : 0)))
                if (const auto type = juce::QsParamsManager::naValueAsInt (value); type != dorr.getScaleType())
                    dorr.setScaleType (type);
            break;

        case 505:
            dorr.setHoldMode (juce::QsParamsManager::naValueAsInt (value));
            break;

        case 506:
            dorr.setReferenceShift (static_cast<float> (juce::QsParamsManager::naValueAsInt (value)));
            break;

        case 507:
            dorr.resetHolds();
            break;

        case 369: case 376:
            applyPlayState (id == 376 ? 1 : 0, value);
            break;

        case 370: case 377:
            applyAutoPlay (id == 377 ? 1 : 0, static_cast<bool> (value));
            break;

        // The side's loudness settings are its own input's, whatever its screen shows.
        case 372: case 379:
            getLufsPipeline (id == 379 ? 1 : 0).engine().setTarget (static_cast<float> (static_cast<double> (value)));
            break;

        case 373: case 380:
            getLufsPipeline (id == 380 ? 1 : 0).engine().setShortTermMin (juce::QsParamsManager::naValueAsInt (value));
            break;

        case 374: case 381:
            getLufsPipeline (id == 381 ? 1 : 0).engine().setShortTermMax (juce::QsParamsManager::naValueAsInt (value));
            break;

        case 383: case 385:
            applyIntegrationTime (id == 385 ? 1 : 0, value);
            break;

        case 384: case 386:
            getLufsPipeline (id == 386 ? 1 : 0).engine().setHoldWarning (static_cast<bool> (value));
            break;

        // Entries A and B of a screen are neighbours (416/417, 418/419).
        case 416: case 417: case 418: case 419:
            lufsEntryChanged (id >= DwisNa::lufsEntryALeft + 2 ? 1 : 0);
            break;

        // A screen's resets are clicks on what it shows: the own input's only while it shows it.
        case 446: case 447:
            if (isOwnLoudnessEntry (id - 446))
                getLufsPipeline (id - 446).engine().resetMeasurement();
            break;

        case 448: case 449:
            if (isOwnLoudnessEntry (id - 448))
                getLufsPipeline (id - 448).engine().resetTruePeakMax();
            break;

        case 450: case 451:
            if (isOwnLoudnessEntry (id - 450))
                getLufsPipeline (id - 450).engine().resetMomentaryMax();
            break;

        case 510: case 511:
            updateScreenMeterMask (id - 510);
            break;

        default:
            if (id >= DwisNa::levelResetTriggerLeft && id < DwisNa::levelResetTriggerLeft + 2 * numLevelMeters)
            {
                const auto side = (id - DwisNa::levelResetTriggerLeft) / numLevelMeters;
                const auto index = (id - DwisNa::levelResetTriggerLeft) % numLevelMeters;

                if (isOwnNodeEntry (DwisNa::levelsEntryLeft + 8 * side + index))
                    levels.resetHolds();
            }
            break;
    }
}

void Dwis_PluginInstance::applyPlayState (int side, const juce::var& value)
{
    const auto s = sideIndex (side);
    const auto v = juce::QsParamsManager::naValueAsInt (value);

    // Only the four play states reach the processor's state and the engine.
    if (v < static_cast<int> (PlayState::READY) || v > static_cast<int> (PlayState::PAUSED))
        return;

    auto& control = lufsPipelines[s].control();
    const auto previous = control.snapshot().state;
    const auto autoPlayId = DwisNa::lufsAutoPlayLeft + 7 * static_cast<int> (s);

    // A stop given while the measurement runs also ends auto play. So does a pause the user gives
    // while the host plays; the one the audio thread decided when the host stopped does not, nor does
    // the screen taking the own measurement's pause again.
    if (v == static_cast<int> (PlayState::STOPPED) && previous == PlayState::PLAYING)
        paramsManager.setNaParam (nullptr, autoPlayId, false);

    if (v == static_cast<int> (PlayState::PAUSED) && ! applyingHandedOverPlayState && ! takingOwnPlayState
        && hostWasPlaying.load (std::memory_order_acquire))
        paramsManager.setNaParam (nullptr, autoPlayId, false);

    // The screen and the unit show the own state only while the screen shows the own input; a node's
    // screen shows the node's. A measurement that starts or pauses shows its time again.
    if (isOwnLoudnessEntry (side))
    {
        if (v == static_cast<int> (PlayState::PLAYING) || v == static_cast<int> (PlayState::PAUSED))
            paramsManager.setNaParam (nullptr, DwisNa::lufsPropertyButtonLeft + 7 * static_cast<int> (s), 0);

        showOwnPlayState (side, v);
    }

    // A state the audio thread decided is in the word already, and the audio thread may have moved on
    // since: requesting this older value would undo the host's next start or stop.
    if (applyingHandedOverPlayState)
        return;

    // A measurement that starts runs on while no screen shows it: its pipeline is fed from before the
    // request, so that it takes the very next block. One that ends needs the input no more.
    if (v == static_cast<int> (PlayState::PLAYING) && ! isOwnMeasurementLive (side))
    {
        const juce::ScopedValueSetter<bool> starting (ownMeasurementStarting[s], true);
        updateScreenMeterMask (side);
    }

    control.requestPlayState (static_cast<PlayState> (v));

    if (! isOwnMeasurementLive (side))
        updateScreenMeterMask (side);
}

void Dwis_PluginInstance::showOwnPlayState (int side, int state)
{
    constexpr const char* texts[] { "READY", "STOPPED", "PLAYING", "PAUSED" };
    paramsManager.setNaParam (nullptr, DwisNa::lufsMessageLeft + static_cast<int> (sideIndex (side)), texts[state]);
}

void Dwis_PluginInstance::applyAutoPlay (int side, bool on)
{
    const auto s = sideIndex (side);
    auto& control = lufsPipelines[s].control();

    if (on == control.snapshot().autoPlay)
        return;

    // Fed before the audio thread may follow the host on it, so that the first block the host plays is
    // measured; no longer fed (when nothing else wants it) once it follows no more.
    if (on)
    {
        {
            const juce::ScopedValueSetter<bool> starting (ownMeasurementStarting[s], true);
            updateScreenMeterMask (side);
        }

        control.setAutoPlay (true);
        return;
    }

    control.setAutoPlay (false);
    updateScreenMeterMask (side);
}

void Dwis_PluginInstance::applyIntegrationTime (int side, const juce::var& value)
{
    const auto ms = integrationTimeMs (juce::QsParamsManager::naValueAsInt (value));

    if (ms == 0)
        return;

    // The engine stops a running or paused measurement when it takes a new timer. The side's play
    // parameter must say so, so that text and the control word agree. Auto play stays as it is, as a
    // node's does: while the host plays, a new measurement with the new time starts at its next block.
    const auto s = sideIndex (side);
    auto& engine = lufsPipelines[s].engine();
    const auto state = getLufsPlayState (side);
    const auto stops = ms != engine.getTimer() && isRunning (state);

    engine.setRequestedTimer (ms);

    if (stops)
        paramsManager.setNaParam (nullptr, DwisNa::lufsPlayLeft + 7 * static_cast<int> (s), static_cast<int> (PlayState::STOPPED));
}

void Dwis_PluginInstance::lufsEntryChanged (int side)
{
    // A screen that shows the own input again takes the own measurement as it is, its play state
    // too: the state the screen showed for another source is no request of the own input's user.
    const auto s = sideIndex (side);
    const auto own = isOwnLoudnessEntry (side);

    if (own && ! showsOwnLoudness[s])
        takeOwnPlayState (side);

    showsOwnLoudness[s] = own;
}

void Dwis_PluginInstance::takeOwnPlayState (int side)
{
    const auto s = sideIndex (side);
    const auto state = getLufsPlayState (side);
    const auto playId = DwisNa::lufsPlayLeft + 7 * static_cast<int> (s);

    // The parameter follows the control word while the screen shows something else; the screen's
    // message line did not.
    if (juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (playId)) == state)
    {
        showOwnPlayState (side, state);
        return;
    }

    const juce::ScopedValueSetter<bool> taking (takingOwnPlayState, true);
    paramsManager.setNaParam (nullptr, playId, state);
}

void Dwis_PluginInstance::applySpectrumScale (int side, const juce::var& value)
{
    if (! value.isBinaryData() || ! isOwnNodeEntry (DwisNa::spectrumEntryLeft + side))
        return;

    const auto* block = value.getBinaryData();

    if (block == nullptr || block->getSize() < 9)
        return;

    // Byte 8 is the lowest mark of the screen's scale, a signed dB value.
    const auto lowestMark = static_cast<std::int8_t> (static_cast<const std::uint8_t*> (block->getData())[8]);
    const auto fallRate = lowestMark == -96 ? 32.0f : lowestMark == -48 ? 16.0f : 8.0f;

    fftPipeline.engine().getSpectrumResponse().setFallRate (fallRate);
}
