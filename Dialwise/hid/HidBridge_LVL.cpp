/*
 * Feeds one stereo level meter's readings into six data parameters. The node entry's listener
 * picks a source on the message thread; each tick then refreshes one record from that source,
 * cleans it, moves the smoothed values halfway towards it and writes them out. The record lives on
 * between ticks, so the fall without data starts from the last reading.
 */
#include "Dialwise/hid/HidBridge_LVL.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/hid/HidParamBinding.h"

namespace
{

bool isMeter (int meter) noexcept { return meter >= 0 && meter < 8; }

HidLevelSource* levelSourceOf (HidNodeSources* sources, int side, int meter)
{
    return sources != nullptr && isMeter (meter) ? sources->levels (side, meter) : nullptr;
}

} // namespace

// The base is initialised before the members, so its hooks look the source up themselves;
// nodeSource is not set yet.
HidBridge_LVL::HidBridge_LVL (Dwis_PluginInstance& owner, int sideIndex, int meter, HidNodeSources* nodeSources)
    : HidBridge_iMeter (owner,
                        [s = levelSourceOf (nodeSources, sideIndex == 0 ? 0 : 1, meter)] (std::uint32_t id) { if (s != nullptr) s->registerReaderThread (id); },
                        [s = levelSourceOf (nodeSources, sideIndex == 0 ? 0 : 1, meter)] (std::uint32_t id) { if (s != nullptr) s->releaseReaderThread (id); }),
      side (sideIndex == 0 ? 0 : 1),
      nodeEntryId (isMeter (meter) ? DwisNa::levelsEntryLeft + 8 * side + meter : -1),
      nodeSource (levelSourceOf (nodeSources, side, meter)),
      localSource (owner.getLevelPipeline())
{
    dataIds.fill (-1);

    if (isMeter (meter))
    {
        // Right side, meter 3: d = 48 + 6 = 54, which gives ids 202, 203, 218, 219, 234 and 235.
        const auto d = 48 * side + 2 * meter;
        dataIds = { 148 + d, 149 + d, 164 + d, 165 + d, 180 + d, 181 + d };

        for (const auto id : dataIds)
            addDataParameter (id);

        getParamsManager().addNaListener (this, nodeEntryId, false);
    }
}

HidBridge_LVL::~HidBridge_LVL()
{
    getParamsManager().removeNaListener (this, nodeEntryId);
}

void HidBridge_LVL::paramChanged (int id, juce::var value)
{
    if (id != nodeEntryId)
        return;

    source.set (chooseSource (juce::NodeEntry::fromNaValue (value), getProcessor().getOwnInstanceId(), nodeSource != nullptr));
}

void HidBridge_LVL::tick (double elapsedSeconds)
{
    using Record = juce::qs::dsp_meter::MData_LEVEL;

    switch (source.get())
    {
        case HidSourceKind::local:    localSource.readForCallingThread (record); break;
        case HidSourceKind::node:     if (nodeSource != nullptr) nodeSource->readForCallingThread (record); break;
        case HidSourceKind::fallOnly: fallResponse.advance (record, elapsedSeconds); break;
    }

    // These point into the record itself, so a later fall also starts from the cleaned values.
    const std::array<float*, 4> values { &record.level[0], &record.level[1], &record.peak[0], &record.peak[1] };

    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // A value from a node may be anything; silence stands in for a NaN.
        *values[i] = HidFieldConversion::finiteDecibels (*values[i], Record::floorDb);
        // From -181 towards a steady -21 dB the ticks give -101, -61, -41.
        smoothed[i] = (*values[i] - smoothed[i]) * 0.5f + smoothed[i];
    }

    // A meter outside 0..7 has no ids and writes nothing.
    if (dataIds[0] < 0)
        return;

    for (std::size_t i = 0; i < smoothed.size(); ++i)
        setDataParameter (dataIds[i], static_cast<double> (smoothed[i]));

    setDataParameter (dataIds[4], record.clip[0] != 0);
    setDataParameter (dataIds[5], record.clip[1] != 0);
}
