/*
 * Converts Dorrough levels in dB into 20-bit LED masks, one for the lower and one for the higher
 * zone of each meter. paramChanged only stores the scale type, channel mode and instance id in
 * atomics; tick picks them up, chooses the source, reads or lets fall `data`, selects or merges
 * channels, smooths into `sets` and publishes the masks. The static helpers do the geometry in two
 * steps: a level becomes an LED position, and a position becomes a bar or a single bit.
 */
#include "Dialwise/hid/HidBridge_DORR.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/hid/HidNaPrms_Dorrough.h"
#include "Dialwise/hid/HidParamBinding.h"

#include <algorithm>
#include <cmath>

namespace
{

HidDorroughSource* dorroughSourceOf (HidNodeSources* sources, int side)
{
    return sources != nullptr ? sources->dorrough (side) : nullptr;
}

constexpr float dorroughFloorDb = juce::qs::dsp_meter::MData_Dorr<2>::floorDb;

/** A marker inside a lower zone: positions 1..20 light one LED. */
std::uint32_t lowerMarker (int position) noexcept
{
    // Position 1 is bit 19 and position 20 is bit 0. The range test also keeps the shift valid:
    // position 21 would shift by -1, and position 0 would set bit 20, outside the mask.
    return position >= 1 && position <= HidBridge_DORR::numLeds ? 1u << (HidBridge_DORR::numLeds - position) : 0u;
}

} // namespace

HidBridge_DORR::Zones HidBridge_DORR::zonesOf (int type) noexcept
{
    constexpr std::array<Zones, 5> table { {
        { -25.0f, -6.0f, 14.0f }, { -36.0f, -17.0f, 3.0f }, { -20.0f, -1.0f, 20.0f }, { -39.0f, -20.0f, 0.0f }, { -57.0f, -20.0f, 0.0f },
    } };

    // The index stays within 0..4 because scaleTypeByte folds other type values into that range.
    return table[HidNaPrms_DorroughCfg::scaleTypeByte (type)];
}

int HidBridge_DORR::linearLed (float x, float z0, float z1) noexcept
{
    // Maps z0 to 0 and z1 to 20 without clamping, so callers must handle positions below 0 and
    // above 20. Example: 4 dB in the zone -6..14 gives 10. The limits must differ.
    const auto k = 20.0f / (z1 - z0);
    return HidFieldConversion::nearestOf (k * x + (0.0f - z0 * k));
}

// The pieces meet at the same LED: 9 at -33 dB, 11 at -29 dB and 20 at -20 dB, so the bar does not
// jump between slopes. Example: -45 dB gives 4.5, rounded up to 5. The inner max and min bound
// extreme levels before the conversion to int.
int HidBridge_DORR::dorroughNonlinearLed (float x) noexcept
{
    if (x <= -33.0f)
        return std::clamp (static_cast<int> (std::ceil (std::max (0.375f * x + 21.375f, -1.0f))), 0, 9);

    if (x <= -29.0f)
        return std::clamp (static_cast<int> (std::ceil (0.5f * x + 25.5f)), 9, 11);

    if (x <= -20.0f)
        return std::clamp (HidFieldConversion::nearestOf (x + 40.0f), 11, 20);

    return std::clamp (HidFieldConversion::nearestOf (std::min (x, 1000.0f) + 40.0f), 20, 40);
}

std::uint32_t HidBridge_DORR::barMask (int position) noexcept
{
    if (position <= 0)
        return 0;

    if (position >= numLeds)
        return allLeds;

    // Example: position 3 shifts by 17 and leaves bits 19, 18 and 17, which is 0xE0000. The two
    // returns above keep the shift within 1..19.
    return allLeds & (allLeds << (numLeds - position));
}

std::uint32_t HidBridge_DORR::lowerZoneMask (float bar, float marker1, float marker2, float low, float middle) noexcept
{
    // Example with the zone -25..-6: a bar at -15.5 dB reaches position 10 (0xFFC00) and a marker
    // at -6 dB adds bit 0, giving 0xFFC01. A marker within the bar's length merges into it.
    return barMask (linearLed (bar, low, middle)) | lowerMarker (linearLed (marker1, low, middle))
         | lowerMarker (linearLed (marker2, low, middle));
}

std::uint32_t HidBridge_DORR::dorroughNonlinearLowerMask (float bar, float marker1, float marker2) noexcept
{
    // Positions run to 40 here: above 20 the bar fills this zone and a marker drops out of it, to
    // be drawn by higherZoneMask instead.
    return barMask (dorroughNonlinearLed (bar)) | lowerMarker (dorroughNonlinearLed (marker1))
         | lowerMarker (dorroughNonlinearLed (marker2));
}

std::uint32_t HidBridge_DORR::higherZoneMask (float bar, float marker1, float marker2, float middle, float top) noexcept
{
    auto mask = barMask (linearLed (bar, middle, top));

    for (const auto marker : { marker1, marker2 })
    {
        const auto p = linearLed (marker, middle, top);

        if (p >= numLeds)
            mask |= 1u; // the top LED keeps a marker above the scale visible
        else if (p > 0)
            mask |= 1u << (numLeds - p);
    }

    return mask;
}

//==============================================================================
HidBridge_DORR::HidBridge_DORR (Dwis_PluginInstance& owner, int sideIndex, HidNodeSources* nodeSources)
    : HidBridge_iMeter (owner,
                        [s = dorroughSourceOf (nodeSources, sideIndex == 0 ? 0 : 1)] (std::uint32_t id) { if (s != nullptr) s->registerReaderThread (id); },
                        [s = dorroughSourceOf (nodeSources, sideIndex == 0 ? 0 : 1)] (std::uint32_t id) { if (s != nullptr) s->releaseReaderThread (id); }),
      side (sideIndex == 0 ? 0 : 1),
      nodeEntryId (DwisNa::dorroughEntryLeft + side),
      scaleTypeId (359 + side),
      firstMaskId (361 + 4 * side),
      nodeSource (dorroughSourceOf (nodeSources, side)),
      localSource (owner.getDorrPipeline())
{
    fallResponse.resetHolds();

    // Order of the four ids: A lower, A higher, B lower, B higher. tick writes them by the same
    // offsets.
    for (int i = 0; i < 4; ++i)
        addDataParameter (firstMaskId + i);

    auto& params = getParamsManager();
    params.addNaListener (this, nodeEntryId, false);
    params.addNaListener (this, scaleTypeId, false);
}

HidBridge_DORR::~HidBridge_DORR()
{
    auto& params = getParamsManager();
    params.removeNaListener (this, nodeEntryId);
    params.removeNaListener (this, scaleTypeId);
}

void HidBridge_DORR::paramChanged (int id, juce::var value)
{
    if (id == scaleTypeId)
    {
        scaleType.store (HidFieldConversion::integerOf (value));
    }
    else if (id == nodeEntryId)
    {
        const auto entry = juce::NodeEntry::fromNaValue (value);
        channelMode.store (entry.channelMode);
        entryInstanceId.store (entry.instanceId);

        // Without a node the display falls at once: no held peak stays up.
        if (! entry.isAssigned())
            endHolds.store (true);
    }
}

void HidBridge_DORR::tick (double elapsedSeconds)
{
    // Scale type: zone limits and the floor the falling display ends at.
    if (const auto type = static_cast<int> (HidNaPrms_DorroughCfg::scaleTypeByte (scaleType.load())); type != appliedType)
    {
        appliedType = type;
        zones = zonesOf (type);
    }

    fallResponse.setScaleType (appliedType);

    // The source is chosen anew on each tick from the stored instance id; the channel mode is read
    // separately below.
    juce::NodeEntry entry;
    entry.instanceId = entryInstanceId.load();

    switch (chooseSource (entry, getProcessor().getOwnInstanceId(), nodeSource != nullptr))
    {
        case HidSourceKind::local:
            localSource.readForCallingThread (data);
            break;

        case HidSourceKind::node:
            if (nodeSource != nullptr)
                nodeSource->readForCallingThread (data);
            break;

        case HidSourceKind::fallOnly:
            // The exchange takes the request once. A request set while another source is being
            // read stays pending until the first falling tick. The reset happens here because
            // `fallResponse` belongs to the HID thread.
            if (endHolds.exchange (false))
                fallResponse.resetHolds();

            fallResponse.advance (data, elapsedSeconds);
            break;
    }

    // Must come before the smoothing, which feeds on its own result: a NaN that got into `sets`
    // would stay there in every later frame.
    for (auto* values : { &data.rms, &data.peak, &data.heldPeak })
        for (auto& v : *values)
            v = HidFieldConversion::finiteDecibels (v, dorroughFloorDb);

    const auto dual = appliedType == 3 || appliedType == 4;
    const auto mode = channelMode.load();

    std::size_t channelA = 0;

    if (! dual && mode == juce::NodeEntry::stereo)
    {
        // The merge overwrites channel 0 of `data` itself, so a following fall continues from the
        // merged values.
        data.rms[0] = std::max (data.rms[0], data.rms[1]);
        data.peak[0] = std::max (data.peak[0], data.peak[1]);
        data.heldPeak[0] = std::max (data.heldPeak[0], data.heldPeak[1]);
    }
    else if (! dual && mode == juce::NodeEntry::rightChannel)
    {
        channelA = 1;
    }

    const auto twoChannels = dual && mode != juce::NodeEntry::mono;

    // Example: a bar at -20 dB with an RMS of -10 dB moves to -15, then to -12.5.
    const auto smooth = [this] (ChannelSet& set, std::size_t c)
    {
        set.bar = set.bar + (data.rms[c] - set.bar) * 0.5f;
        set.marker1 = set.marker1 + (data.peak[c] - set.marker1) * 0.5f;
        set.marker2 = set.marker2 + (data.heldPeak[c] - set.marker2) * 0.5f;
    };

    smooth (sets[0], channelA);

    if (twoChannels)
        smooth (sets[1], 1);

    const auto masksOf = [this] (const ChannelSet& set)
    {
        const auto lower = appliedType == 4 ? dorroughNonlinearLowerMask (set.bar, set.marker1, set.marker2)
                                            : lowerZoneMask (set.bar, set.marker1, set.marker2, zones.low, zones.middle);
        return std::pair { lower, higherZoneMask (set.bar, set.marker1, set.marker2, zones.middle, zones.top) };
    };

    const auto [lowerA, higherA] = masksOf (sets[0]);
    setDataParameter (firstMaskId, static_cast<int> (lowerA));
    setDataParameter (firstMaskId + 1, static_cast<int> (higherA));

    // One-meter types leave the ids of meter B at their last published values.
    if (! dual)
        return;

    // In mono, meter B repeats A's masks, and `sets[1]` rests until a two-channel frame smooths it
    // again.
    const auto [lowerB, higherB] = twoChannels ? masksOf (sets[1]) : std::pair { lowerA, higherA };
    setDataParameter (firstMaskId + 2, static_cast<int> (lowerB));
    setDataParameter (firstMaskId + 3, static_cast<int> (higherB));
}
