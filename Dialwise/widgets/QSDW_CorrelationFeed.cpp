#include "Dialwise/widgets/QSDW_CorrelationFeed.h"

#include "shared/link/ShmPayloadCodec.h"

#include <algorithm>

QSDW_CorrelationFeed::QSDW_CorrelationFeed (const QSDW_MeterContext& meterContext, int sideIndex, int variantIndex, FrameCallback frameCallback)
    : side (sideIndex == 0 ? 0 : 1),
      variant (variantIndex >= 0 && variantIndex <= 2 ? variantIndex : 0),
      bandCount (bandCountOf (variant)),
      nodeEntryParamId (422 + 2 * variant + side),
      params (meterContext.params),
      context (meterContext),
      nodeUpdater (meterContext.nodeUpdater<Shm_Updater_CORR> (nodeEntryParamId)),
      localPipeline (meterContext.correlation[static_cast<size_t> (variant)]),
      callback (std::move (frameCallback)),
      bandsWithReading (bandCount),
      ticker (meterContext.frames, [this] (double dt) { onFrame (dt); })
{
    record.bands.assign (static_cast<size_t> (bandCount), 0.0f);
    fallResponse.setBandCount (bandCount);
    params.addNaListener (this, nodeEntryParamId, false);
}

QSDW_CorrelationFeed::~QSDW_CorrelationFeed()
{
    params.removeNaListener (this, nodeEntryParamId);
}

void QSDW_CorrelationFeed::paramChanged (int id, juce::var value)
{
    if (id != nodeEntryParamId)
        return;

    const auto previous = source;
    source = chooseMeterSource (juce::NodeEntry::fromNaValue (value), context.ownInstanceId(), localPipeline != nullptr,
                                nodeUpdater != nullptr);

    // The decay fades what the last source measured: the bands it had no reading for stay so.
    if (source == QSDW_MeterSource::node)
        bandsWithReading = std::min (bandCount, static_cast<int> (juce::ShmPayloadCodec::maxCorrelationBands));
    else if (source == QSDW_MeterSource::local)
        bandsWithReading = bandCount;

    // The decay starts over from the values shown when the source goes.
    if (source == QSDW_MeterSource::fallOnly && previous != QSDW_MeterSource::fallOnly)
    {
        fallResponse = {};
        fallResponse.setBandCount (bandCount);
    }
}

void QSDW_CorrelationFeed::start (juce::Component& host)
{
    record.bands.resize (static_cast<size_t> (bandCount), 0.0f);
    ticker.start (host);
}

void QSDW_CorrelationFeed::onFrame (double dt)
{
    switch (source)
    {
        case QSDW_MeterSource::local:    localPipeline->readForCallingThread (record); break;
        case QSDW_MeterSource::node:     nodeUpdater->readForCallingThread (record); clearBandsNodesDoNotCarry(); break;
        case QSDW_MeterSource::fallOnly: fallResponse.advance (record, dt); break;
    }

    callback (record, dt);
}

void QSDW_CorrelationFeed::clearBandsNodesDoNotCarry() noexcept
{
    // A node's result holds fewer bands than the 30-band view (the segment's layout has room for 29):
    // the others have no reading and hold 0, whatever the record held before.
    const auto carried = std::min (record.bands.size(), juce::ShmPayloadCodec::maxCorrelationBands);
    std::fill (record.bands.begin() + static_cast<std::ptrdiff_t> (carried), record.bands.end(), 0.0f);
}
