/*
 * Carries one side's loudness results, measuring time and play state to the unit. Parameter
 * changes on the message thread store settings in atomics and set request bits; the tick takes
 * those bits first, then reads the chosen source into a snapshot, cleans it and publishes what
 * differs from the values sent last. A reset watch stands between reading and publishing, so a
 * finished measurement does not reappear after a reset. The order inside the tick matters:
 * requests, reading, cleaning, play state, watch, time, values.
 */
#include "Dialwise/hid/HidBridge_Lufs.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/hid/HidParamBinding.h"
#include "Dialwise/meters/LufsTexts.h"

#include <algorithm>
#include <cmath>

namespace
{

using PlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

constexpr int ready = static_cast<int> (PlayState::READY);
constexpr int stopped = static_cast<int> (PlayState::STOPPED);
constexpr int playing = static_cast<int> (PlayState::PLAYING);
constexpr int paused = static_cast<int> (PlayState::PAUSED);

constexpr float relativeLu = 23.0f;

// Data fields (NA 244 + 2 × field + side).
enum Field
{
    // Field 10 on the right side, for example, is 244 + 20 + 1 = 265. The numbering has gaps, but
    // the constructor registers all 22 fields from 0 to 21.
    rangeField = 0, truePeakField = 1, momentaryField = 2, shortTermField = 3, integratedField = 4,
    minimumField = 5, maximumField = 6, overField = 7, underField = 8, momentaryPeakField = 9,
    dbtpPeakField = 10, messageAField = 11, messageBField = 12, warningColourField = 14, integralWarningField = 15, showLraField = 20
};

HidLoudnessSource* loudnessSourceOf (HidNodeSources* sources, int side)
{
    return sources != nullptr ? sources->loudness (side) : nullptr;
}

// Gives milliseconds. Every choice other than 0, 1 and 2, negative ones included, means 45000.
int integrationTimeOf (int choice) noexcept
{
    switch (choice)
    {
        case 0:  return 1;
        case 1:  return 5000;
        case 2:  return 20000;
        default: return 45000;
    }
}

/** A result from a meter or a node made safe to publish: NaN takes the field's resting value. */
void makeFinite (juce::qs::dsp_meter::MData_LUFS& r) noexcept
{
    using HidFieldConversion::finiteDecibels;
    // A default record supplies the resting values, the same ones clearDisplay falls back to.
    const juce::qs::dsp_meter::MData_LUFS rest;

    // Only NaN takes the resting value; an infinite peak is clamped to 1000 or -1000.
    r.truePeak = std::isnan (r.truePeak) ? rest.truePeak : juce::jlimit (-1000.0, 1000.0, r.truePeak);

    for (auto [value, resting] : { std::pair { &r.momentary, rest.momentary }, std::pair { &r.shortTerm, rest.shortTerm },
                                   std::pair { &r.integrated, rest.integrated }, std::pair { &r.loudnessRange, rest.loudnessRange },
                                   std::pair { &r.truePeakMax, rest.truePeakMax }, std::pair { &r.momentaryMax, rest.momentaryMax },
                                   std::pair { &r.integratedMin, rest.integratedMin }, std::pair { &r.integratedMax, rest.integratedMax } })
        *value = finiteDecibels (*value, resting);

    // Measured hours far beyond what the message shows are all the same to it.
    r.measuredTime = std::isnan (r.measuredTime) ? 0.0 : juce::jlimit (0.0, 1.0e12, r.measuredTime);
}

} // namespace

// The hooks capture a source they look up themselves, because the base is built before nodeSource
// is initialised.
HidBridge_Lufs::HidBridge_Lufs (Dwis_PluginInstance& owner, int sideIndex, HidNodeSources* nodeSources)
    : HidBridge_iMeter (owner,
                        [s = loudnessSourceOf (nodeSources, sideIndex == 0 ? 0 : 1)] (std::uint32_t id) { if (s != nullptr) s->registerReaderThread (id); },
                        [s = loudnessSourceOf (nodeSources, sideIndex == 0 ? 0 : 1)] (std::uint32_t id) { if (s != nullptr) s->releaseReaderThread (id); }),
      side (sideIndex == 0 ? 0 : 1),
      nodeEntryId (DwisNa::lufsEntryALeft + 2 * side),
      playId (DwisNa::lufsPlayLeft + 7 * side),
      integrationId (383 + 2 * side),
      propertyId (DwisNa::lufsPropertyButtonLeft + 7 * side),
      relativeId (280 + side),
      resetId (446 + side),
      truePeakResetId (448 + side),
      momentaryResetId (450 + side),
      propertyValueIds { 372 + 7 * side, 373 + 7 * side, 374 + 7 * side, 375 + 7 * side },
      nodeSource (loudnessSourceOf (nodeSources, side)),
      localSource (owner.getLufsPipeline (sideIndex))
{
    for (int field = 0; field < 22; ++field)
        addDataParameter (dataId (field));

    auto& params = getParamsManager();

    for (const auto id : { nodeEntryId, playId, DwisNa::lufsAutoPlayLeft + 7 * side, integrationId, propertyValueIds[0],
                           propertyValueIds[1], propertyValueIds[2], propertyValueIds[3], propertyId, relativeId })
        params.addNaListener (this, id, false);

    for (const auto id : { resetId, truePeakResetId, momentaryResetId })
        params.addNaListener (this, id, true);

    // Set last: a node entry or integration time that arrives while the listeners are being added
    // is stored without clearing the display.
    constructed = true;
}

HidBridge_Lufs::~HidBridge_Lufs()
{
    auto& params = getParamsManager();

    // This list must match the ids registered in the constructor; an id left out would keep a
    // listener to a destroyed bridge.
    for (const auto id : { nodeEntryId, playId, DwisNa::lufsAutoPlayLeft + 7 * side, integrationId, propertyValueIds[0],
                           propertyValueIds[1], propertyValueIds[2], propertyValueIds[3], propertyId, relativeId,
                           resetId, truePeakResetId, momentaryResetId })
        params.removeNaListener (this, id);
}

void HidBridge_Lufs::paramChanged (int id, juce::var value)
{
    using namespace HidFieldConversion;

    if (id == nodeEntryId)
    {
        const auto entry = juce::NodeEntry::fromNaValue (value);
        const auto kind = chooseSource (entry, getProcessor().getOwnInstanceId(), nodeSource != nullptr);
        // The kind alone is not enough: moving from one node to another keeps the kind but changes
        // the instance.
        const auto changed = kind != source.get() || entry.instanceId != entryNodeId.load();
        // The id, showsNode and the source are stored before the request bit is set, so a tick
        // that takes the bit also sees the new source.
        entryNodeId.store (entry.instanceId);
        // Kept apart from the source kind, whose choice also depends on whether there is a node
        // reader.
        showsNode.store (entry.isAssigned() && entry.instanceId != getProcessor().getOwnInstanceId());
        source.set (kind);

        // Nothing the unit showed belongs to another source.
        if (changed && constructed)
            request (sourceRequest);
    }
    else if (id == relativeId)
    {
        // Needs no request: publishChanged compares the offset with the one sent last and
        // republishes the momentary value.
        relativeOffset.store (booleanOf (value) ? relativeLu : 0.0f);
    }
    else if (id == playId)
    {
        const auto p = integerOf (value);
        // The state is recorded even while a node is shown. The previous one tells a start from a
        // resume: READY to PLAYING asks for a full reset, PAUSED to PLAYING keeps the measurement.
        const auto previous = ownPlayState.exchange (p);

        // The own input's state: the unit shows a node's measurement as the node runs it.
        if (! showsNode.load())
        {
            if (p == ready)
                request (clearRequest);
            else if (p == playing && previous != paused)
                request (fullResetRequest);
        }
    }
    else if (id == propertyId)
    {
        propertyShown.store (integerOf (value));
        request (messageRequest);
    }
    else if (const auto found = std::find (propertyValueIds.begin(), propertyValueIds.end(), id); found != propertyValueIds.end())
    {
        // Properties count from 1, because 0 in propertyShown selects the measuring time. The
        // value is stored even when another property is on screen, ready for when it is selected.
        const auto property = static_cast<int> (found - propertyValueIds.begin()) + 1;
        propertyValues[static_cast<std::size_t> (property - 1)].store (static_cast<double> (value));

        if (propertyShown.load() == property)
            request (messageRequest);
    }
    else if (id == integrationId)
    {
        const auto choice = integerOf (value);
        const auto ms = integrationTimeOf (choice);

        // Compares the time and not the choice: going from choice 3 to 4 stays at 45000 and must
        // not end the measurement.
        if (ms == integrationTimeMs)
            return;

        integrationTimeMs = ms;

        // Building the bridge only takes the setting over: the source measures with it already, and
        // waiting for a new measurement would blank the screen until the next press of play. The
        // setting is the own input's: a node's measurement goes on whatever it says.
        if (! constructed || showsNode.load())
            return;

        // The time text goes back to 0 only if message A shows the time; a selected property stays
        // readable.
        request (awaitFreshRequest | (propertyShown.load() == 0 ? timeResetRequest : 0u));

        if (ownPlayState.load() > stopped)
            getParamsManager().setNaParam (nullptr, playId, stopped);

        request (clearRequest);
    }
    else if (id == resetId)
    {
        request (fullResetRequest);
    }
    else if (id == truePeakResetId)
    {
        request (truePeakResetRequest);
    }
    else if (id == momentaryResetId)
    {
        request (momentaryResetRequest);
    }
}

//==============================================================================
void HidBridge_Lufs::publishMessage (const juce::String& text)
{
    setDataParameter (dataId (messageAField), text);
}

void HidBridge_Lufs::clearDisplay (bool keepFalling)
{
    const auto falling = snapshot;
    snapshot = {};
    // The sent record has to mirror the parameters, since publishChanged skips whatever equals it.
    // That is why it is reset together with the writes below.
    sent = {};

    if (keepFalling)
    {
        // Both records take the old value, so the decay goes on from there and the next comparison
        // starts from what is written here.
        snapshot.truePeak = sent.truePeak = falling.truePeak;
        snapshot.momentary = sent.momentary = falling.momentary;
    }

    const auto rest = static_cast<double> (sent.truePeakMax);
    setDataParameter (dataId (truePeakField), sent.truePeak);
    setDataParameter (dataId (dbtpPeakField), rest);
    setDataParameter (dataId (showLraField), false);
    setDataParameter (dataId (integralWarningField), false);
    setDataParameter (dataId (warningColourField), normalColour);
    setDataParameter (dataId (shortTermField), static_cast<double> (sent.shortTerm));
    setDataParameter (dataId (rangeField), static_cast<double> (sent.loudnessRange));
    setDataParameter (dataId (integratedField), static_cast<double> (sent.integrated));
    setDataParameter (dataId (overField), 0);
    setDataParameter (dataId (underField), 0);
    setDataParameter (dataId (minimumField), static_cast<double> (sent.integratedMin));
    setDataParameter (dataId (maximumField), static_cast<double> (sent.integratedMax));
    setDataParameter (dataId (momentaryPeakField), static_cast<double> (sent.momentaryMax));
    sentOffset = relativeOffset.load();
    setDataParameter (dataId (momentaryField), static_cast<double> (sentOffset + sent.momentary));
}

void HidBridge_Lufs::applyRequests()
{
    // Takes all bits and zeroes them in one step. Repeated triggers between two ticks merge into
    // one, and a bit set after this waits for the next tick.
    const auto bits = requests.exchange (0);

    if (bits == 0)
        return;

    // Must come before clearDisplay, which empties the snapshot the watch is given.
    if ((bits & (fullResetRequest | awaitFreshRequest)) != 0)
        resetWatch.arm (snapshot);

    if ((bits & sourceRequest) != 0)
    {
        // Comes after the arming above, so a source change in the same batch wins: the old
        // measurement belongs to a source no longer shown.
        resetWatch.disarm();

        // A node's state and time are taken anew from its first report, and the message shows the
        // new source's state whatever it showed.
        nodePlayState = noNodeReport;
        nodeIntegrationTime = noNodeReport;
        shownPlayState = noNodeReport;
    }

    // A full clear takes precedence over the source change. The two falling values are kept only
    // when the new source has no data.
    if ((bits & (fullResetRequest | clearRequest)) != 0)
        clearDisplay (false);
    else if ((bits & sourceRequest) != 0)
        clearDisplay (source.get() == HidSourceKind::fallOnly);

    if ((bits & (fullResetRequest | timeResetRequest)) != 0)
    {
        // Stored along with the text, so a reading that is still below one tenth does not write
        // the same text again.
        shownTenths = 0;
        publishMessage (formatDuration (0));
    }

    if ((bits & truePeakResetRequest) != 0)
    {
        // The snapshot is changed too, because the decay continues from it; the source itself is
        // not reset here.
        snapshot.truePeak = sent.truePeak = -120.0;
        snapshot.truePeakMax = sent.truePeakMax = -120.0f;
        setDataParameter (dataId (truePeakField), -120.0);
        setDataParameter (dataId (dbtpPeakField), -120.0);
    }

    if ((bits & momentaryResetRequest) != 0)
    {
        snapshot.momentary = sent.momentary = -120.0f;
        snapshot.momentaryMax = sent.momentaryMax = -120.0f;
        sentOffset = relativeOffset.load();
        // With relative values shown this writes 23 - 120 = -97, while the momentary peak below
        // stays without the offset.
        setDataParameter (dataId (momentaryField), static_cast<double> (sentOffset - 120.0f));
        setDataParameter (dataId (momentaryPeakField), -120.0);
    }

    // Handled last, so a property selected in the same batch replaces the zero time written above.
    if ((bits & messageRequest) != 0)
    {
        const auto property = propertyShown.load();

        if (property >= 1 && property <= 4)
            publishMessage (formatDecimals (property, propertyValues[static_cast<std::size_t> (property - 1)].load()));
        else
            publishMessage (formatDuration (shownTenths));
    }
}

void HidBridge_Lufs::tick (double elapsedSeconds)
{
    applyRequests();

    const auto kind = source.get();

    switch (kind)
    {
        case HidSourceKind::local:    localSource.readForCallingThread (snapshot); break;
        case HidSourceKind::node:     readNode(); break;
        case HidSourceKind::fallOnly: decay.advance (snapshot, elapsedSeconds); break;
    }

    // Has to precede the watch, the integer conversion of the time and the comparisons, which all
    // rely on a snapshot without NaN.
    makeFinite (snapshot);

    // The second message line: the state of the node the side shows (READY until it reports, and
    // once it has gone), or the own input's. The processor writes the own input's as it changes;
    // this keeps the line right whatever was written last.
    const auto state = showsNode.load() ? std::max (nodePlayState, ready) : ownPlayState.load();

    if (state != shownPlayState)
    {
        shownPlayState = state;
        setDataParameter (dataId (messageBField), formatPlayState (state));
    }

    // The new reading stays in the snapshot but is not published. The play state above has already
    // been updated, so it keeps moving while the values wait.
    if (resetWatch.holdsOldMeasurement (snapshot, elapsedSeconds))
        return;

    // The time is limited to 1e12 by now, so the result is at most 1e10 and the cast is well
    // defined. 12345 ms gives 123 tenths.
    const auto tenths = static_cast<std::int64_t> (snapshot.measuredTime / 100.0);

    if (tenths != shownTenths)
    {
        // Kept up to date even while a property is shown, so switching back can display the
        // current time at once.
        shownTenths = tenths;

        if (propertyShown.load() == 0)
            publishMessage (formatDuration (tenths));
    }

    publishChanged();
}

void HidBridge_Lufs::readNode()
{
    if (nodeSource == nullptr)
        return;

    // Only the node the entry names, once its reader holds its results; a node that has gone is no
    // reading and measures nothing.
    const auto report = nodeSource->reportOf (entryNodeId.load());

    // Without a report the stored state and time stay as they are, and the snapshot is emptied
    // further down.
    if (report != HidNodeReport::none)
    {
        // The unit shows the node's own state. Its start from READY or STOPPED and a new integration
        // time, after the first report, end the measurement shown: the display starts afresh, before
        // it reads the records (which may still hold the old measurement).
        const auto state = report == HidNodeReport::away ? ready : nodeSource->getPlayState();
        // A node that is away gives -1, which leaves the last known time in place; if it returns
        // with another time, that still counts as a change.
        const auto time = report == HidNodeReport::reporting ? nodeSource->getIntegrationTime() : -1;
        // On the first report the stored state is still noNodeReport, so a node found already
        // playing is joined without a restart.
        const auto starts = state == playing && (nodePlayState == ready || nodePlayState == stopped);
        // 5000 followed by 20000 restarts the display; the first 5000 after selecting the node
        // does not.
        const auto newTime = time >= 0 && nodeIntegrationTime != noNodeReport && time != nodeIntegrationTime;

        if (starts || newTime)
            restartDisplay (starts || propertyShown.load() == 0);

        // A node that has gone has nothing to show.
        if (state != nodePlayState && report == HidNodeReport::away)
            clearDisplay (false);

        // Stored only after the comparisons. A node that has gone is kept as READY, so its return
        // in PLAYING counts as a start.
        nodePlayState = state;

        if (time >= 0)
            nodeIntegrationTime = time;
    }

    if (report == HidNodeReport::reporting)
        nodeSource->readForCallingThread (snapshot);
    else
        snapshot = {};
}

void HidBridge_Lufs::restartDisplay (bool resetTime)
{
    // Acts within the current tick, before the records are read. A request bit would wait for the
    // next tick and let the old measurement through once more.
    resetWatch.arm (snapshot);
    clearDisplay (false);

    if (resetTime)
    {
        shownTenths = 0;
        publishMessage (formatDuration (0));
    }
}

void HidBridge_Lufs::publishChanged()
{
    // Compares the raw field but writes the separate published argument, which carries the type
    // the parameter takes, such as a bool or a colour.
    const auto publish = [this] (auto& sentValue, auto newValue, int field, auto published)
    {
        // Not-equal, so a NaN would always count as changed; the snapshot holds none.
        if (! (sentValue == newValue))
        {
            sentValue = newValue;
            setDataParameter (dataId (field), published);
        }
    };

    // Read once, so the comparison and the published sum use the same offset even if the message
    // thread changes it meanwhile.
    const auto offset = relativeOffset.load();

    publish (sent.truePeak, snapshot.truePeak, truePeakField, snapshot.truePeak);
    publish (sent.truePeakMax, snapshot.truePeakMax, dbtpPeakField, static_cast<double> (snapshot.truePeakMax));
    // The momentary value moves with the relative display too.
    if (sent.momentary != snapshot.momentary || sentOffset != offset)
    {
        // A momentary value of -20 is written as 3 with relative values on. The record keeps the
        // plain -20, and the offset is remembered beside it.
        sent.momentary = snapshot.momentary;
        sentOffset = offset;
        setDataParameter (dataId (momentaryField), static_cast<double> (snapshot.momentary + offset));
    }

    publish (sent.momentaryMax, snapshot.momentaryMax, momentaryPeakField, static_cast<double> (snapshot.momentaryMax));
    publish (sent.timerReached, snapshot.timerReached, showLraField, snapshot.timerReached != 0);

    // Tests the flag just sent, so the tick that reaches the timer also publishes the values
    // below. Before that they keep what clearDisplay wrote.
    if (sent.timerReached == 0)
        return;

    publish (sent.warning, snapshot.warning, integralWarningField, snapshot.warning != 0);
    publish (sent.warningHeld, snapshot.warningHeld, warningColourField, snapshot.warningHeld != 0 ? warningColour : normalColour);
    publish (sent.shortTerm, snapshot.shortTerm, shortTermField, static_cast<double> (snapshot.shortTerm));
    publish (sent.loudnessRange, snapshot.loudnessRange, rangeField, static_cast<double> (snapshot.loudnessRange));
    publish (sent.integrated, snapshot.integrated, integratedField, static_cast<double> (snapshot.integrated));
    publish (sent.shortTermAboveMax, snapshot.shortTermAboveMax, overField, static_cast<int> (snapshot.shortTermAboveMax));
    publish (sent.shortTermBelowMin, snapshot.shortTermBelowMin, underField, static_cast<int> (snapshot.shortTermBelowMin));
    publish (sent.integratedMin, snapshot.integratedMin, minimumField, static_cast<double> (snapshot.integratedMin));
    publish (sent.integratedMax, snapshot.integratedMax, maximumField, static_cast<double> (snapshot.integratedMax));
}
