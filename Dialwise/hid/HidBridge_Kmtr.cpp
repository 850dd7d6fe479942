/*
 * Publishes one side's K-meter readings as data parameters: peak, RMS, holds and overs per
 * channel, plus a K-scaled RMS and a crest value for both channels together. paramChanged turns
 * the node entry, meter mode and display switches into stored settings; tick reads those,
 * refreshes `record` from the chosen source or lets it fall, cleans its levels and writes the ids.
 * The left side's ids are the base, and the right side's lie 16 higher.
 */
#include "Dialwise/hid/HidBridge_Kmtr.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/hid/HidParamBinding.h"

#include <algorithm>

namespace
{

HidKmtrSource* kmtrSourceOf (HidNodeSources* sources, int side)
{
    return sources != nullptr ? sources->kmtr (side) : nullptr;
}

// Data ids of the left side, in the order the tick writes them per channel: peak, RMS, peak hold,
// RMS hold, overs; the right side adds 16.
constexpr std::array<std::array<int, 5>, 2> channelIds { { { 40, 42, 44, 46, 36 }, { 43, 41, 47, 45, 37 } } };
constexpr int kScaleRmsId = 38;
constexpr int crestId = 39;

constexpr float kmtrFloorDb = juce::qs::dsp_meter::MData_KMTR<2>::floorDb;

} // namespace

HidBridge_Kmtr::HidBridge_Kmtr (Dwis_PluginInstance& owner, int sideIndex, HidNodeSources* nodeSources)
    : HidBridge_iMeter (owner,
                        [s = kmtrSourceOf (nodeSources, sideIndex == 0 ? 0 : 1)] (std::uint32_t id) { if (s != nullptr) s->registerReaderThread (id); },
                        [s = kmtrSourceOf (nodeSources, sideIndex == 0 ? 0 : 1)] (std::uint32_t id) { if (s != nullptr) s->releaseReaderThread (id); }),
      side (sideIndex == 0 ? 0 : 1),
      nodeEntryId (DwisNa::kMeterEntryLeft + side),
      modeId (24 + 6 * side),
      showPeaksId (27 + 6 * side),
      showOversId (26 + 6 * side),
      nodeSource (kmtrSourceOf (nodeSources, side)),
      localSource (owner.getKmtrPipeline())
{
    // Together with the two ids below, this registers the twelve ids that tick writes for the
    // side; an id added to tick belongs here too.
    for (const auto& ids : channelIds)
        for (const auto id : ids)
            addDataParameter (id + 16 * side);

    addDataParameter (kScaleRmsId + 16 * side);
    addDataParameter (crestId + 16 * side);

    for (const auto id : { nodeEntryId, modeId, showPeaksId, showOversId })
        getParamsManager().addNaListener (this, id, false);
}

HidBridge_Kmtr::~HidBridge_Kmtr()
{
    for (const auto id : { nodeEntryId, modeId, showPeaksId, showOversId })
        getParamsManager().removeNaListener (this, id);
}

void HidBridge_Kmtr::paramChanged (int id, juce::var value)
{
    auto& params = getParamsManager();

    if (id == modeId)
    {
        constexpr std::array<float, 3> references { 12.0f, 14.0f, 20.0f };
        const auto mode = HidFieldConversion::integerOf (value);

        // A mode outside 0..2 leaves the previous reference in force.
        if (mode >= 0 && mode < 3)
            kReference.store (references[static_cast<std::size_t> (mode)]);
    }
    else if (id == showOversId || id == showPeaksId)
    {
        // Either switch refreshes both flags: the changed one from the value passed in, the other
        // from the parameter store. The lookup is done here so that tick needs only the stored
        // flags.
        const auto other = params.getNaValue (id == showOversId ? showPeaksId : showOversId);
        showOvers.store (HidFieldConversion::booleanOf (id == showOversId ? value : other));
        showPeaks.store (HidFieldConversion::booleanOf (id == showPeaksId ? value : other));
    }
    else if (id == nodeEntryId)
    {
        source.set (chooseSource (juce::NodeEntry::fromNaValue (value), getProcessor().getOwnInstanceId(), nodeSource != nullptr));
    }
}

void HidBridge_Kmtr::tick (double elapsedSeconds)
{
    switch (source.get())
    {
        case HidSourceKind::local:    localSource.readForCallingThread (record); break;
        case HidSourceKind::node:     if (nodeSource != nullptr) nodeSource->readForCallingThread (record); break;
        case HidSourceKind::fallOnly: fallResponse.advance (record, elapsedSeconds); break;
    }

    // Done before the maxima below, since std::max gives an order-dependent result when a NaN is
    // among its arguments.
    for (auto* values : { &record.peak, &record.peakMax, &record.rms, &record.rmsMax })
        for (auto& v : *values)
            v = HidFieldConversion::finiteDecibels (v, kmtrFloorDb);

    const auto peaks = showPeaks.load();
    const auto overs = showOvers.load();
    const auto offset = 16 * side;

    for (std::size_t c = 0; c < 2; ++c)
    {
        const auto& ids = channelIds[c];
        setDataParameter (ids[0] + offset, static_cast<double> (record.peak[c]));
        setDataParameter (ids[1] + offset, static_cast<double> (record.rms[c]));

        // With the switch off, the hold ids are not written and keep their last values; the
        // K-scale and crest results below still use the holds.
        if (peaks)
        {
            setDataParameter (ids[2] + offset, static_cast<double> (record.peakMax[c]));
            setDataParameter (ids[3] + offset, static_cast<double> (record.rmsMax[c]));
        }

        // Only the low 16 bits go out, as a signed number: 40000 overs are published as -25536,
        // and 65536 as 0.
        if (overs)
            setDataParameter (ids[4] + offset, static_cast<int> (static_cast<std::int16_t> (record.overCount[c] & 0xFFFF)));
    }

    const auto loudestPeakHold = std::max ({ kmtrFloorDb, record.peakMax[0], record.peakMax[1] });
    const auto loudestRmsHold = std::max ({ kmtrFloorDb, record.rmsMax[0], record.rmsMax[1] });

    // Example: an RMS hold of -6 dB with the reference 14 gives -20. A hold at or above the
    // reference gives 0.
    setDataParameter (kScaleRmsId + offset, static_cast<double> (std::clamp (loudestRmsHold - kReference.load(), -70.0f, 0.0f)));
    // Example: a peak hold of -3 dB over an RMS hold of -15 dB gives 12. An RMS hold above the
    // peak hold gives 0 rather than a negative crest.
    setDataParameter (crestId + offset, static_cast<double> (std::max (0.0f, loudestPeakHold - loudestRmsHold)));
}
