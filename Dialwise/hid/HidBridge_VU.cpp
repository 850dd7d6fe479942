/*
 * Moves one VU needle per frame and writes it to the parameter of the current layout. paramChanged
 * leaves style, shift target and node entry in atomics; tick loads them, advances the shift ramp,
 * gets a level and smooths the sum of both. A bridge with its own record fills and cleans it,
 * while one built with a master only reads that record. The master should therefore tick first in
 * a frame, or the sharing needle shows the frame before.
 */
#include "Dialwise/hid/HidBridge_VU.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/hid/HidParamBinding.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int styleId = 346;

bool isQuadIndex (int index) noexcept { return index >= 0 && index < 4; }

HidVuSource* vuSourceOf (HidNodeSources* sources, int side, int index)
{
    return sources != nullptr && isQuadIndex (index) ? sources->vu (side, index) : nullptr;
}

/** The shift parameter of a style: 0 PPM, 1 VU 1, 2 VU 2; dBFS (3) follows none. */
int shiftIdOf (int style) noexcept
{
    // The mask keeps any integer within the four styles, so 7 counts as 3.
    switch (style & 3)
    {
        case 0:  return 390;
        case 1:  return 388;
        case 2:  return 389;
        default: return -1;
    }
}

int clampSide (int side) noexcept { return side == 0 ? 0 : 1; }

} // namespace

// With index 2, side 1 and channel 1 the bridge follows the left entry id plus 6 and writes 353 in
// the quad layout or 351 in the single one. An index outside 0..3 leaves the entry and quad ids at
// -1.
HidBridge_VU::HidBridge_VU (Dwis_PluginInstance& owner, int sourceSide, int displayChannel, int index, HidBridge_VU* master,
                            HidNodeSources* nodeSources)
    : HidVuBridge (owner,
                   [s = vuSourceOf (nodeSources, clampSide (sourceSide), index)] (std::uint32_t id) { if (s != nullptr) s->registerReaderThread (id); },
                   [s = vuSourceOf (nodeSources, clampSide (sourceSide), index)] (std::uint32_t id) { if (s != nullptr) s->releaseReaderThread (id); }),
      side (clampSide (sourceSide)),
      channel (clampSide (displayChannel)),
      nodeEntryId (isQuadIndex (index) ? DwisNa::quadVuEntryLeft + index + 4 * side : -1),
      quadDataId (isQuadIndex (index) ? 347 + index + 4 * channel : -1),
      singleDataId (347 + 4 * channel),
      nodeSource (vuSourceOf (nodeSources, side, index)),
      localSource (owner.getVuPipeline()),
      record (master != nullptr ? master->record : std::make_shared<Record>()),
      sharesRecord (master != nullptr)
{
    fallResponse.setScaleType (0);

    if (quadDataId >= 0)
        addDataParameter (quadDataId);

    // At index 0 both layouts use the same id, which must be declared once only.
    if (singleDataId != quadDataId)
        addDataParameter (singleDataId);

    auto& params = getParamsManager();
    params.addNaListener (this, nodeEntryId, false);
    // No shift parameter is followed yet; followShiftOf adds one when a style value arrives, and
    // the target stays 0 until then.
    params.addNaListener (this, styleId, false);
}

HidBridge_VU::~HidBridge_VU()
{
    auto& params = getParamsManager();

    for (const auto id : { nodeEntryId, styleId, 388, 389, 390 })
        params.removeNaListener (this, id);
}

void HidBridge_VU::paramChanged (int id, juce::var value)
{
    if (id == styleId)
    {
        const auto newStyle = HidFieldConversion::integerOf (value) & 3;
        style.store (newStyle);
        followShiftOf (newStyle);
    }
    else if (id >= 388 && id <= 390)
    {
        // A value from a shift parameter that the current style does not follow must not move the
        // needle.
        if (id != followedShiftId)
            return;

        const auto target = static_cast<float> (juce::QsParamsManager::naValueAsInt (value));

        // The same target twice starts no second ramp.
        if (std::abs (target - shiftTarget.load()) > 1.0e-6f)
            shiftTarget.store (target);
    }
    else if (id == nodeEntryId)
    {
        // The layout stays as the link core set it up; the next tick takes the source from the entry.
        const auto entry = juce::NodeEntry::fromNaValue (value);
        channelMode.store (entry.channelMode);
        entryInstanceId.store (entry.instanceId);
    }
}

// Swaps the listener when the style changes: from PPM to VU 1 it drops 390 and adds 388. The old
// target stands until the new parameter delivers its value.
void HidBridge_VU::followShiftOf (int newStyle)
{
    auto& params = getParamsManager();
    const auto id = shiftIdOf (newStyle);

    if (id == followedShiftId)
        return;

    if (followedShiftId >= 0)
        params.removeNaListener (this, followedShiftId);

    // Set before the listener is added, so that a value delivered during that call would pass the
    // id test in paramChanged.
    followedShiftId = id;

    // Style 3 has no parameter to deliver a target, so 0 is stored here and tick ramps back to it.
    if (id >= 0)
        params.addNaListener (this, id, false);
    else
        shiftTarget.store (0.0f);
}

void HidBridge_VU::selectVariant (int newVariant)
{
    variant.store (newVariant);
}

// Any variant outside 0..3 means the quad layout. The result is -1 there for a bridge without a
// quad index, and tick then writes nothing.
int HidBridge_VU::getTargetDataId() const noexcept
{
    return isQuadIndex (variant.load()) ? singleDataId : quadDataId;
}

HidSourceKind HidBridge_VU::currentSource() const noexcept
{
    juce::NodeEntry entry;
    entry.instanceId = entryInstanceId.load();
    return chooseSource (entry, getProcessor().getOwnInstanceId(), nodeSource != nullptr);
}

void HidBridge_VU::tick (double elapsedSeconds)
{
    // 1. The reference shift moves one step of its ramp; a new target starts a ramp from here.
    if (const auto target = shiftTarget.load(); target != shiftRampTarget)
    {
        // From 0 to a target of 6 the step is 0.4. If the target becomes -1 after five frames, at
        // 2, the new step is -0.2 over 15 more frames.
        shiftRampTarget = target;
        shiftStep = (target - shift) / static_cast<float> (rampTicks);
        shiftStepsLeft = rampTicks;
    }

    if (shiftStepsLeft > 0)
    {
        --shiftStepsLeft;
        // Fourteen frames add the step and the fifteenth takes the target itself, so rounding
        // errors of the sum do not remain.
        shift = shiftStepsLeft > 0 ? shift + shiftStep : shiftRampTarget;
    }

    const auto s = shift;
    const auto kind = currentSource();

    // 2. The falling display ends at the style's floor minus the shift. The sources have their shift
    //    from its one owner (the processor, the nodes manager): the bridge only shows it.
    if (const auto currentStyle = style.load(); currentStyle != fallStyle)
    {
        // fallStyle starts at -1, which no style equals, so the first tick comes through here.
        fallStyle = currentStyle;
        fallResponse.setScaleType (currentStyle);
    }

    fallResponse.setReferenceShift (s);

    // 3. The needle value.
    auto& r = *record;
    float x = 0.0f;

    if (sharesRecord)
    {
        // The record's owner has already replaced unusable values in place, so none are checked
        // here.
        x = r.peakNeedle[static_cast<std::size_t> (channel)];
    }
    else
    {
        switch (kind)
        {
            case HidSourceKind::local:    localSource.readForCallingThread (r); break;
            case HidSourceKind::node:     if (nodeSource != nullptr) nodeSource->readForCallingThread (r); break;
            case HidSourceKind::fallOnly: fallResponse.advance (r, elapsedSeconds); break;
        }

        // Cleaned in the record itself, because the sharing bridges and the next falling frame
        // read it again.
        for (auto* values : { &r.peakNeedle, &r.heldPeakNeedle, &r.rmsNeedle, &r.peakMarker, &r.rmsMarker })
            for (auto& v : *values)
                v = HidFieldConversion::finiteDecibels (v, Record::needleFloorDb);

        const auto single = isQuadIndex (variant.load());
        const auto mode = channelMode.load();

        // In the quad layout a stereo source shows the louder channel.
        if (! single && mode == juce::NodeEntry::stereo)
            for (auto* values : { &r.peakNeedle, &r.heldPeakNeedle, &r.rmsNeedle, &r.peakMarker, &r.rmsMarker })
                (*values)[0] = std::max ((*values)[0], (*values)[1]);

        // Channel 0 serves mono, left and the quad layout, where it now holds the louder of a
        // stereo pair.
        std::size_t index = 0;

        if (mode == juce::NodeEntry::rightChannel)
            index = 1;
        else if (mode != juce::NodeEntry::mono && mode != juce::NodeEntry::leftChannel)
            index = single ? static_cast<std::size_t> (channel) : 0; // stereo, or a mode the entry should not hold

        // The smoothing below halves the distance to level plus shift: for -20 dB and a shift of 4
        // the needle goes from -181 to -98.5, -57.25 and -36.625.
        x = r.peakNeedle[index];
    }

    // 4, 5.
    smoothedNeedle = (s + x - smoothedNeedle) * 0.5f + smoothedNeedle;

    // The smoothing runs on whichever id is written, so a layout change carries the needle's
    // position over.
    if (const auto id = getTargetDataId(); id >= 0)
        setDataParameter (id, static_cast<double> (smoothedNeedle));
}
