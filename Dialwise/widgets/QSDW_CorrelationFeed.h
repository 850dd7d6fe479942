#pragma once

#include "Dialwise/widgets/QSDW_FrameTicker.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"

#include "framework/metering/MData_Correl_WMB.h"
#include "framework/metering/MResponse_Correl_WMB.h"

#include <functional>

/** The data path of one correlation screen: once per frame, while started, it fills one correlation
    record (the overall value and the variant's bands) from the source that the screen's node entry
    names and hands it to the screen, which passes it on to the phase chart and the bars.

    The node entry of variant v (0: 30 bands, 1: 10, 2: 3) on side s is NA 422 + 2v + s. Its source
    is this instance's own correlation pipeline of that band count, the side's node-side updater of
    that band count, or, with nothing assigned, the record's own decay: a correlation response of
    the feed's own, restarted at every change of source, scales the last values down by
    (1 - n / 1000) at the n-th frame, to 0 from the 1000th on. A change of source keeps the record,
    so the new source starts from what was shown.

    A node's result carries fewer bands than the 30-band view (the segment has room for 29): the
    bands beyond those have no reading. They hold 0 in the record and count as without reading
    (getBandsWithReading) while a node is the source, and while the decay fades what a node showed.

    Message thread only. */
class QSDW_CorrelationFeed final : private juce::QsParamsManager::NonAutomatableParamListener
{
public:
    using Record = juce::qs::dsp_meter::MData_Correl_WMB;
    using FrameCallback = std::function<void (const Record& record, double dt)>;

    static constexpr int bandCountOf (int variant) noexcept { return variant == 0 ? 30 : variant == 1 ? 10 : 3; }

    /** side: 0 left, anything else right; variant: 0, 1 or 2 (others count as 0). */
    QSDW_CorrelationFeed (const QSDW_MeterContext& context, int side, int variant, FrameCallback frameCallback);
    ~QSDW_CorrelationFeed() override;

    /** Runs on the host's frames (the screen's component, while it shows), replacing a running
        attachment; the record's bands are sized to the band count. */
    void start (juce::Component& host);
    void stop() noexcept { ticker.stop(); }
    bool isRunning() const noexcept { return ticker.isRunning(); }

    QSDW_MeterSource getSource() const noexcept { return source; }
    const Record& getRecord() const noexcept { return record; }
    int getBandCount() const noexcept { return bandCount; }

    /** The bands, from the lowest, that the source measures; those above have no reading. */
    int getBandsWithReading() const noexcept { return bandsWithReading; }
    int getNodeEntryParamId() const noexcept { return nodeEntryParamId; }

private:
    void paramChanged (int id, juce::var value) override;
    void onFrame (double dt);
    void clearBandsNodesDoNotCarry() noexcept;

    const int side, variant, bandCount, nodeEntryParamId;
    Dwis_ParamsManager& params;
    const QSDW_MeterContext context;
    Shm_Updater_CORR* const nodeUpdater;
    QSDW_MeterContext::CorrelationPipeline* const localPipeline;
    FrameCallback callback;

    QSDW_MeterSource source = QSDW_MeterSource::fallOnly;
    int bandsWithReading;
    Record record;
    juce::qs::dsp_meter::MResponse_Correl_WMB fallResponse;
    QSDW_FrameTicker ticker;

    JUCE_DECLARE_NON_COPYABLE (QSDW_CorrelationFeed)
};
