/*
 * Moves levels from a source to a needle meter, one frame at a time. A frame callback measures the
 * elapsed time and calls advance, which runs update and then repaints. Within update the reference
 * shift takes its step, the record is filled from a leader, a live source or the falling
 * ballistics, and one channel of it goes to the meter. selectSource and setLayout merely store
 * choices that the next update uses. The meter's visibility starts and stops the frames, and its
 * deletion ends them.
 */
#include "Dialwise/widgets/QSDW_NeedleMeterFeed.h"

#include <algorithm>

namespace
{

/** The first frame after frames start is taken to follow its predecessor by 1/30 s. */
constexpr juce::uint32 needleFeedFirstFrameMs = 33;

} // namespace

QSDW_NeedleMeterFeed::Source QSDW_NeedleMeterFeed::sourceFor (const juce::NodeEntry& entry, std::uint32_t ownInstanceId) noexcept
{
    // Tested before the ids, so that an unassigned entry cannot pass for this instance through a
    // matching id.
    if (! entry.isAssigned())
        return Source::fall;

    return entry.instanceId == ownInstanceId ? Source::local : Source::node;
}

QSDW_NeedleMeterFeed::QSDW_NeedleMeterFeed (QSDW_AnalogMeterInterface& meterToFeed, VuMeterStyle meterStyle,
                                            LocalPipeline& localPipeline, Shm_Updater_VU_dbfs& nodeUpdater)
    : meter (&meterToFeed), style (meterStyle), local (localPipeline), node (nodeUpdater)
{
    fall.setScaleType (static_cast<int> (style));
    meter->addComponentListener (this);
}

QSDW_NeedleMeterFeed::~QSDW_NeedleMeterFeed()
{
    // The frame callback captures this, so it has to go before anything else is torn down.
    attachment.reset();

    if (meter != nullptr)
        meter->removeComponentListener (this);
}

void QSDW_NeedleMeterFeed::selectSource (Source newSource, int mode) noexcept
{
    source = newSource;
    channelMode = mode;
}

void QSDW_NeedleMeterFeed::setLayout (bool single, int channel) noexcept
{
    singleLayout = single;
    // Anything but 1 becomes 0, which keeps the index inside the two-channel record.
    shownChannel = channel == 1 ? 1 : 0;
}

float QSDW_NeedleMeterFeed::sourceShift() const noexcept
{
    // One owner gives the local engine and every node updater the style's shift; a falling needle
    // takes the local engine's, which is the same.
    return source == Source::node ? node.getReferenceShift() : local.engine().getReferenceShift();
}

void QSDW_NeedleMeterFeed::stepShift() noexcept
{
    const auto target = sourceShift();

    // The first step takes the target as it is, so a new meter does not sweep up from a shift of
    // 0.
    if (! shiftStarted)
    {
        shiftStarted = true;
        shift = shiftTarget = target;
        return;
    }

    // A new target starts a full ramp from the shift reached so far, even in the middle of an
    // earlier one. Going from 0 to 6 dB adds 0.4 dB per frame over 15 frames.
    if (target != shiftTarget)
    {
        shiftTarget = target;
        shiftStep = (target - shift) / static_cast<float> (shiftRampFrames);
        shiftStepsLeft = shiftRampFrames;
    }

    // Fourteen frames add the step and the fifteenth sets the target itself, so no rounding error
    // of the sums remains.
    if (shiftStepsLeft > 0)
        shift = --shiftStepsLeft > 0 ? shift + shiftStep : shiftTarget;
}

void QSDW_NeedleMeterFeed::advance (double dt)
{
    update (dt);

    if (meter != nullptr)
        meter->repaintChanges();
}

void QSDW_NeedleMeterFeed::update (double dt)
{
    if (meter == nullptr)
        return;

    stepShift();
    auto& values = *record;

    if (const auto lead = leaderRecord.lock())
    {
        // Copied, not shared, because the quad layout below writes the louder channel into the
        // record and must not alter the leader's.
        values = *lead;
    }
    else
    {
        switch (source)
        {
            case Source::local:
                local.readForCallingThread (values);
                break;

            case Source::node:
                node.readForCallingThread (values);
                break;

            case Source::fall:
                // The record still holds what the previous source left in it, so the needles sink
                // from there.
                fall.setReferenceShift (shift);
                fall.setMarkersOff (local.engine().getNeedleResponse().areMarkersOff());
                fall.advance (values, dt);
                break;
        }
    }

    // The record's channel to show. The quad case keeps 0 because its loop stores the louder value
    // there: -12 and -9 dB leave -9 in channel 0.
    std::size_t c = 0;

    if (channelMode == juce::NodeEntry::rightChannel)
    {
        c = 1;
    }
    else if (channelMode == juce::NodeEntry::stereo && ! singleLayout)
    {
        // The quad layout shows the louder channel of a stereo source.
        for (auto* pair : { &values.peakNeedle, &values.heldPeakNeedle, &values.rmsNeedle, &values.peakMarker, &values.rmsMarker })
            (*pair)[0] = std::max ((*pair)[0], (*pair)[1]);
    }
    else if (channelMode != juce::NodeEntry::mono && channelMode != juce::NodeEntry::leftChannel)
    {
        c = singleLayout ? static_cast<std::size_t> (shownChannel) : 0; // stereo in the single layout, or a mode no entry should hold
    }

    meter->setFrameStep (dt);
    // The main needle alone gets the shift here: a peak of -20 dB with a shift of 4 is shown at
    // -16. The other values go in as they were read.
    meter->setValue1 (shift + values.peakNeedle[c]);
    meter->setValue2 (values.heldPeakNeedle[c]);
    meter->setPeakValue1 (values.peakMarker[c]);
    meter->setValue3 (values.rmsNeedle[c]);
    meter->setPeakValue2 (values.rmsMarker[c]);
}

void QSDW_NeedleMeterFeed::followRecordOf (const QSDW_NeedleMeterFeed& leader)
{
    // A feed that followed itself would copy its own record forever and read no source.
    if (&leader != this)
        leaderRecord = leader.record;
}

// The values are replaced inside the existing record, so feeds that follow it stay connected.
void QSDW_NeedleMeterFeed::resetDisplay()
{
    *record = Record {};
    fall.expireHolds();

    if (meter != nullptr)
        meter->resetValues();
}

//==================================================================================================
void QSDW_NeedleMeterFeed::attachFrames (juce::QsAnimationFrameSource& frames)
{
    frameSource = &frames;
    // An attachment that is still present would make updateAttachment return early and keep the
    // earlier frame source.
    attachment.reset();
    updateAttachment();
}

void QSDW_NeedleMeterFeed::updateAttachment()
{
    const auto wanted = meter != nullptr && frameSource != nullptr && meter->isVisible();

    if (! wanted)
    {
        attachment.reset();
        return;
    }

    if (attachment != nullptr)
        return;

    // Set before attaching, so that the first callback finds a valid start time. A frame that
    // arrives at once sees 33 ms elapsed.
    lastFrameMs = frameSource->getMillisecondCounter() - needleFeedFirstFrameMs;
    attachment = frameSource->attach (*meter, [this] { onFrame(); });
}

void QSDW_NeedleMeterFeed::onFrame()
{
    const auto now = frameSource->getMillisecondCounter();
    const auto elapsedMs = now - lastFrameMs; // wraps with the counter
    lastFrameMs = now;
    advance (static_cast<double> (elapsedMs) / 1000.0);
}

void QSDW_NeedleMeterFeed::componentVisibilityChanged (juce::Component&)
{
    updateAttachment();
}

void QSDW_NeedleMeterFeed::componentBeingDeleted (juce::Component&)
{
    // The attachment was made for this meter, so it is released while the meter still exists. The
    // null pointer then keeps update and the destructor away from it.
    attachment.reset();
    meter = nullptr;
}
