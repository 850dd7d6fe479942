/*
 * Turns a source's overall and per-band correlations into the phase value and packed band
 * positions of one side's correlation screen. paramChanged picks the source from the node entry
 * and leaves the choice in `source`; tick reads that choice, fills `buffer` from the local meter,
 * the node or the falling ballistics, moves the smoothed values halfway there and publishes them
 * as data parameters. `buffer` lives on between ticks, so a fall starts from the values read last.
 */
#include "Dialwise/hid/HidBridge_Corr.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/hid/HidParamBinding.h"
#include "framework/metering/MeterKinds.h"
#include "shared/link/ShmPayloadCodec.h"

#include <algorithm>
#include <cmath>

namespace
{

HidCorrelationSource* correlationSourceOf (HidNodeSources* sources, int variant, int side)
{
    return sources != nullptr ? sources->correlation (variant, side) : nullptr;
}

juce::qs::dsp_meter::MPipeline_Correl_WMB& localPipelineOf (Dwis_PluginInstance& processor, int variant)
{
    using Kinds = juce::qs::dsp_meter::MeterKindBits;
    const auto kind = variant == 0 ? Kinds::correlation30 : variant == 1 ? Kinds::correlation10 : Kinds::correlation3;
    return *processor.getCorrelationPipeline (kind);
}

/** Correlations lie within -1..+1; a NaN from a node reads as none. */
float finiteCorrelation (float value) noexcept
{
    return HidFieldConversion::finiteValue (value, 0.0f, 1000.0f);
}

} // namespace

// NaN and both ends are settled first, so the casts see only finite values inside the scale.
// Example: 0.5 gives 150 - 75 = 75; -0.5 gives 150 + 74 = 224, because nearbyint takes the tie
// 74.5 to the even number in the default rounding mode.
template <int Variant>
int HidBridge_Corr<Variant>::bandPosition (float s) noexcept
{
    if (std::isnan (s))
        return 150;

    if (s >= 1.0f)
        return 0;

    if (s <= -1.0f)
        return 299;

    // The scale has 150 steps above 0 and 149 below.
    return s >= 0.0f ? 150 - static_cast<int> (std::nearbyint (s * 150.0f)) : 150 - static_cast<int> (std::nearbyint (s * 149.0f));
}

// The base is constructed before `side` and `nodeSource`, so both reader callbacks look the source
// up themselves instead of using those members. Any index other than 0 counts as the right side.
template <int Variant>
HidBridge_Corr<Variant>::HidBridge_Corr (Dwis_PluginInstance& owner, int sideIndex, HidNodeSources* nodeSources)
    : HidBridge_iMeter (owner,
                        [s = correlationSourceOf (nodeSources, Variant, sideIndex == 0 ? 0 : 1)] (std::uint32_t id) { if (s != nullptr) s->registerReaderThread (id); },
                        [s = correlationSourceOf (nodeSources, Variant, sideIndex == 0 ? 0 : 1)] (std::uint32_t id) { if (s != nullptr) s->releaseReaderThread (id); }),
      side (sideIndex == 0 ? 0 : 1),
      nodeEntryId (DwisNa::correlation30EntryLeft + 2 * Variant + side),
      firstRecordId (304 + 13 * side),
      phaseId (314 + 13 * side),
      nodeSource (correlationSourceOf (nodeSources, Variant, side)),
      localSource (localPipelineOf (owner, Variant))
{
    buffer.bands.assign (static_cast<std::size_t> (numBands), 0.0f);
    fallResponse.setBandCount (numBands);
    // The bands need not fill the last record: with 30 bands, record 7 takes bands 28 and 29, and
    // its other two groups keep this default because tick places no band there.
    records.fill (PackedBandGroup::bridgeDefault());

    for (int k = 0; k < numRecords; ++k)
        addDataParameter (firstRecordId + k);

    addDataParameter (phaseId);
    getParamsManager().addNaListener (this, nodeEntryId, false);
}

template <int Variant>
HidBridge_Corr<Variant>::~HidBridge_Corr()
{
    getParamsManager().removeNaListener (this, nodeEntryId);
}

template <int Variant>
void HidBridge_Corr<Variant>::paramChanged (int id, juce::var value)
{
    if (id == nodeEntryId)
        source.set (chooseSource (juce::NodeEntry::fromNaValue (value), getProcessor().getOwnInstanceId(), nodeSource != nullptr));
}

template <int Variant>
void HidBridge_Corr<Variant>::tick (double elapsedSeconds)
{
    switch (source.get())
    {
        case HidSourceKind::local:    localSource.readForCallingThread (buffer); break;
        case HidSourceKind::node:     if (nodeSource != nullptr) nodeSource->readForCallingThread (buffer); break;
        case HidSourceKind::fallOnly: fallResponse.advance (buffer, elapsedSeconds); break;
    }

    // A reader copies as many bands as the buffer holds; keep it at the band count.
    if (buffer.bands.size() != static_cast<std::size_t> (numBands))
        buffer.bands.resize (static_cast<std::size_t> (numBands), 0.0f);

    // A node's result holds fewer bands than the 30-band screen (the segment's layout has room for
    // 29): the others have no reading. The unit's report has no value for that (the editor's screen
    // hatches such a band): they go to the centre, whatever the buffer held before.
    if (source.get() == HidSourceKind::node)
        std::fill (buffer.bands.begin() + static_cast<std::ptrdiff_t> (std::min (buffer.bands.size(), juce::ShmPayloadCodec::maxCorrelationBands)),
                   buffer.bands.end(), 0.0f);

    const auto value = finiteCorrelation (buffer.value);
    // From 0.5, a correlation of +1 gives 0.75, then 0.875. The step is per call, not per elapsed
    // time, so the speed follows the frame rate.
    phase = std::clamp (((value + 1.0f) * 0.5f - phase) * 0.5f + phase, 0.0f, 1.0f);
    setDataParameter (phaseId, static_cast<double> (phase));

    for (std::size_t i = 0; i < static_cast<std::size_t> (numBands); ++i)
    {
        auto& s = smoothed[i];
        s = (finiteCorrelation (buffer.bands[i]) - s) * 0.5f + s;

        auto& record = records[i / 4];
        setPackedBandValue (record, static_cast<int> (i % 4), bandPosition (s));

        // Example: band 4 publishes record 1; bands 5 to 7 are placed after that and go out with
        // the next tick.
        if (i % 4 == 0)
            setDataParameter (firstRecordId + static_cast<int> (i / 4), juce::var (static_cast<juce::int64> (record.toInt64())));
    }
}

// The member definitions live in this source file and the header declares these instances extern,
// so each variant in use needs its line here.
template class HidBridge_Corr<0>;
template class HidBridge_Corr<1>;
template class HidBridge_Corr<2>;
