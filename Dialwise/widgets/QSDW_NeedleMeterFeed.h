#pragma once

#include "Dialwise/link/Shm_Updater.h"
#include "Dialwise/widgets/QSDW_NeedleMeters.h"
#include "framework/metering/MPipeline_VU_dbfs.h"
#include "shared/kit/QsAnimationFrameSource.h"
#include "shared/link/NodeEntry.h"

#include <cstdint>
#include <memory>

/** Keeps one needle meter live: once per display frame it fills the meter's VU/dBFS record from the
    chosen source, picks the channel the meter shows, adds the reference shift to the main needle,
    feeds the meter and repaints the needles' sweeps.

    Sources, by the meter's node entry:
    - none assigned: the record falls with the feed's own needle ballistics (a VU/dBFS response of
      its own, with the meter's style as scale type), so that no other reader's display state is
      touched; the node updaters' responses belong to their reader thread;
    - this plug-in's own input: the local VU pipeline's read for the calling thread;
    - another instance: the node updater's read for the calling thread.

    The reference shift is not this feed's to set: the processor applies it to its VU engine and the
    nodes manager to the node updaters. The feed shows the shift of the source it reads (the local
    engine's while it falls, whose shift is the same for the style), reaching a new value over 15
    frames; a new feed starts at the source's shift.

    Channels: a right-channel entry shows channel 1, a mono or left one channel 0; a stereo entry
    shows `channel` in the single layout and the louder of the two in the quad layout.

    A VU span shows one meter on both screens: the feed of the second screen follows the record of
    the first (followRecordOf), which the first one's frames fill, and reads no source of its own;
    it shows its own channel of it. Should the first feed go before it, it reads its source again.

    Frames: attachFrames takes frames from a frame source while the meter is visible, with the time
    step from the source's clock (the first one 1/30 s).

    The pipeline and the updater must outlive the feed; a meter deleted first stops it. Message thread
    only. */
class QSDW_NeedleMeterFeed final : private juce::ComponentListener
{
public:
    using Record = juce::qs::dsp_meter::MData_VU_dbfs<2>;
    using LocalPipeline = juce::qs::dsp_meter::MPipeline_VU_dbfs<2, 2>;

    enum class Source
    {
        fall,
        local,
        node
    };

    /** Frames of the shift's ramp towards a new value. */
    static constexpr int shiftRampFrames = 15;

    /** The source a node entry names for an instance whose own id is `ownInstanceId`. */
    static Source sourceFor (const juce::NodeEntry& entry, std::uint32_t ownInstanceId) noexcept;

    QSDW_NeedleMeterFeed (QSDW_AnalogMeterInterface& meter, VuMeterStyle style, LocalPipeline& localPipeline,
                          Shm_Updater_VU_dbfs& nodeUpdater);
    ~QSDW_NeedleMeterFeed() override;

    /** The source and the entry's channel mode (0 mono, 1 stereo, 2 left, 3 right). */
    void selectSource (Source source, int channelMode) noexcept;

    /** single: the meter shows one channel of a stereo source, `channel` (0 or 1); otherwise the
        louder one. */
    void setLayout (bool single, int channel) noexcept;

    /** One frame, `dt` seconds after the previous one: update, then the meter repaints its changes. */
    void advance (double dt);

    /** One frame without the repaint: reads the source and feeds the meter, whose changes are then
        waiting (QSDW_AnalogMeterInterface::getChanges). */
    void update (double dt);

    /** From now on shows what `leader` reads (its record as its last frame left it) instead of
        reading a source, for as long as the leader exists. */
    void followRecordOf (const QSDW_NeedleMeterFeed& leader);

    /** Whether a leader's record is being shown. */
    bool isFollowing() const noexcept { return ! leaderRecord.expired(); }

    /** Frames from `frames` while the meter is visible (from now on, if it is). */
    void attachFrames (juce::QsAnimationFrameSource& frames);

    /** Drops the record back to a new one's values (needles -180 dB, readouts -181 dB), lets the own
        ballistics' holds go and resets the meter's readouts. */
    void resetDisplay();

    Source getSource() const noexcept { return source; }
    const Record& getRecord() const noexcept { return *record; }

    /** The shift added to the main needle at the last frame (dB). */
    float getShownShift() const noexcept { return shift; }

    /** Whether frames are being taken now. */
    bool isTakingFrames() const noexcept { return attachment != nullptr; }

private:
    using FallResponse = juce::qs::dsp_meter::MResponse_VU_dbfs<2, 2>;

    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void updateAttachment();
    void onFrame();
    float sourceShift() const noexcept;
    void stepShift() noexcept;

    QSDW_AnalogMeterInterface* meter;
    const VuMeterStyle style;
    LocalPipeline& local;
    Shm_Updater_VU_dbfs& node;

    // Shared with the feeds that follow this one; they only read it, on the same thread.
    std::shared_ptr<Record> record = std::make_shared<Record>();
    std::weak_ptr<const Record> leaderRecord;
    FallResponse fall;
    Source source = Source::fall;
    int channelMode = juce::NodeEntry::mono;
    bool singleLayout = false;
    int shownChannel = 0;

    bool shiftStarted = false;
    float shift = 0.0f, shiftTarget = 0.0f, shiftStep = 0.0f;
    int shiftStepsLeft = 0;

    juce::QsAnimationFrameSource* frameSource = nullptr;
    std::unique_ptr<juce::QsAnimationFrameSource::Attachment> attachment;
    juce::uint32 lastFrameMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_NeedleMeterFeed)
};
