#include "Dialwise/widgets/QSDW_DbfsMeterComponent.h"
#include "Dialwise/widgets/QSDW_NeedleMeterFeed.h"
#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/Dialwise/widgets/NeedleMeterRig.h"
#include "tests/shared/kit/ManualFrameSource.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using NeedleFeedSource = QSDW_NeedleMeterFeed::Source;
using qs::test::NeedleMeterRig;

const char* needleFeedStyleName (VuMeterStyle style)
{
    switch (style)
    {
        case VuMeterStyle::ppm:  return "PPM";
        case VuMeterStyle::vu1:  return "VU 1";
        case VuMeterStyle::vu2:  return "VU 2";
        case VuMeterStyle::dbfs: return "dBFS";
    }

    return "?";
}

} // namespace

TEST (QSDW_NeedleMeterFeed, TheOwnInputAtMinus20DbfsRestsEachNeedleOnItsMarkShiftedByTheReferenceLevel)
{
    struct Row
    {
        VuMeterStyle style;
        float shift;  // as the processor gives the engine from the style's parameter
        double angle; // the law's angle of -20 dB + shift
    };

    const Row rows[] {
        { VuMeterStyle::ppm, 0.0f, -0.645115 },   // PPM mark 1
        { VuMeterStyle::vu1, 0.0f, 5.544770 },    // the -20 VU mark
        { VuMeterStyle::vu2, 0.0f, 5.499400 },
        { VuMeterStyle::dbfs, 0.0f, -0.103263 },  // the -20 dBFS mark
        { VuMeterStyle::ppm, 12.0f, 0.028244 },   // PPM mark 4 at -8 dB
        { VuMeterStyle::vu1, 18.0f, 6.318109 },   // -18 dBFS aligned to 0 VU: -2 VU
        { VuMeterStyle::vu2, 18.0f, 6.251939 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (needleFeedStyleName (row.style)) + " shifted by " + juce::String (row.shift));
        NeedleMeterRig rig (row.style, row.shift);
        rig.feed.selectSource (NeedleFeedSource::local, juce::NodeEntry::mono);
        rig.playSine (-20.0f, 90);

        EXPECT_FLOAT_EQ (rig.feed.getShownShift(), row.shift);
        EXPECT_NEAR (rig.meter->getNeedleValue(), -20.0f + row.shift, 0.05f);
        EXPECT_LT (rig.tipDistanceTo (static_cast<float> (row.angle)), 1.0f);
    }
}

TEST (QSDW_NeedleMeterFeed, ANodeOnATestSegmentDrivesTheNeedleTheSameWay)
{
    // The main plug-in's nodes manager reads a node that measures a -20 dBFS sine with the real VU
    // engine and publishes each result into its slot, as a node's writer does. VU 1 with -18 dBFS
    // aligned to 0 VU: the manager gives its node reader the shift, the needle shows it.
    qs::test::NodesManagerRig rig ("NeedleFeedNode");
    rig.manager().cancelDefaultRouting();
    rig.params().setNaParam (nullptr, 346, 1);
    rig.params().setNaParam (nullptr, 388, 18);
    rig.show (0, 14);
    const auto slot = rig.addNode (0x1001, "Mix");
    rig.route (429, 0x1001);

    juce::qs::dsp_meter::MPipeline_VU_dbfs<2, 2> node { rig.engineClock };
    node.engine().setScaleType (1);
    node.prepare (NeedleMeterRig::sampleRate, qs::test::PipelineDriver<NeedleMeterRig::Pipeline>::maxBlockSize, 2);
    node.engine().setDataCallback ([&] (const auto& record, double timeStamp)
    {
        juce::ShmPayload payload {};
        juce::ShmPayloadCodec::encode (record, timeStamp, payload);
        rig.nodeSide.access().publishRecord (slot, 0x0200, payload);
    });
    qs::test::PipelineDriver<NeedleMeterRig::Pipeline> nodeDriver { node, rig.engineClock, NeedleMeterRig::sampleRate };

    auto& updater = dynamic_cast<ShmPipeline_VU_dbfs&> (*rig.manager().getPipeline (429)).getKindUpdater();
    ASSERT_TRUE (updater.registerDisplayReader());
    EXPECT_EQ (updater.getReferenceShift(), 18.0f);

    auto meter = makeNeedleMeter (VuMeterStyle::vu1);
    meter->setSize (380, 228);
    QSDW_NeedleMeterFeed feed (*meter, VuMeterStyle::vu1, rig.main->getVuPipeline(), updater);
    const auto entry = juce::NodeEntry::fromNaValue (rig.params().getNaValue (429));
    ASSERT_EQ (QSDW_NeedleMeterFeed::sourceFor (entry, rig.manager().getOwnInstanceId()), NeedleFeedSource::node);
    feed.selectSource (NeedleFeedSource::node, entry.channelMode);

    for (int frame = 0; frame < 90; ++frame)
    {
        nodeDriver.feed (2, NeedleMeterRig::samplesPerFrame, [] (int, int n)
        {
            return static_cast<float> (0.1 * std::sin (qs::test::signals::twoPi * 1000.0 * n / NeedleMeterRig::sampleRate));
        });
        rig.manager().getWorker().runPass (NeedleMeterRig::frameSeconds);
        feed.advance (NeedleMeterRig::frameSeconds);
    }

    EXPECT_FLOAT_EQ (feed.getShownShift(), 18.0f);
    EXPECT_NEAR (meter->getNeedleValue(), -2.0f, 0.05f);

    const auto radius = meter->getPivot().getDistanceFrom (meter->getNeedleTip());
    EXPECT_LT (radius * std::abs (meter->getNeedleAngle() - 6.318109f), 1.0f);

    node.engine().setDataCallback ({});
    updater.unregisterDisplayReader();
}

TEST (QSDW_NeedleMeterFeed, WithNoNodeTheNeedleFallsWithBallisticsOfItsOwnAndLeavesTheNodeReaderAlone)
{
    // A needle shown loud, then left without a node; its cell's node reader meanwhile serves the
    // unit (its reader thread ticks it) just like a reader nobody falls beside.
    NeedleMeterRig rig (VuMeterStyle::vu1);
    rig.feed.selectSource (NeedleFeedSource::local, juce::NodeEntry::mono);
    rig.playSine (0.0f, 60);
    rig.feed.selectSource (NeedleFeedSource::fall, juce::NodeEntry::mono);
    const auto start = rig.meter->getNeedleAngle();
    ASSERT_GT (start, 6.3f);

    Shm_Updater_VU_dbfs untouched { rig.clock };
    juce::qs::dsp_meter::MData_VU_dbfs<2> loud;
    loud.peakNeedle = loud.heldPeakNeedle = loud.rmsNeedle = loud.peakMarker = loud.rmsMarker = { -6.0f, -6.0f };
    juce::ShmPayload payload {};
    juce::ShmPayloadCodec::encode (loud, 1.0, payload);

    for (auto* reader : { &rig.updater, &untouched })
    {
        reader->setNodeData (payload);
        reader->tick (0.0);
    }

    const auto newest = [] (Shm_Updater_VU_dbfs& reader)
    {
        juce::qs::dsp_meter::MData_VU_dbfs<2> record;
        reader.readNewest ([&] (const auto& r, double) { record = r; });
        return record;
    };

    for (int frame = 0; frame < 240; ++frame)
    {
        rig.feed.advance (1.0 / 60.0);

        if (frame == 30)
        {
            EXPECT_LT (rig.meter->getNeedleAngle(), start - 0.3f);
        }

        // The node reader's display falls exactly as the untouched one's does.
        if (frame % 4 == 0)
        {
            for (auto* reader : { &rig.updater, &untouched })
                reader->tick (4.0 / 60.0);

            ASSERT_EQ (newest (rig.updater), newest (untouched)) << frame;
        }
    }

    // Four seconds on, the needle rests on the scale's low end.
    EXPECT_LT (rig.tipDistanceTo (rig.meter->getScale().angleMin), 0.5f);
    EXPECT_LT (newest (rig.updater).peakNeedle[0], -6.0f);
}

TEST (QSDW_NeedleMeterFeed, ANeedleFallsAlikeAt30And144FramesASecond)
{
    const auto fallen = [] (int framesPerSecond)
    {
        auto rig = std::make_unique<NeedleMeterRig> (VuMeterStyle::vu2);
        rig->feed.selectSource (NeedleFeedSource::local, juce::NodeEntry::mono);
        rig->playSine (0.0f, 60);
        rig->feed.selectSource (NeedleFeedSource::fall, juce::NodeEntry::mono);

        for (int frame = 0; frame < framesPerSecond / 2; ++frame) // half a second
            rig->feed.advance (1.0 / framesPerSecond);

        return rig;
    };

    const auto slow = fallen (30);
    const auto quick = fallen (144);
    EXPECT_LT (slow->meter->getNeedleAngle(), 6.3f);
    EXPECT_LT (quick->tipDistanceTo (slow->meter->getNeedleAngle()), 1.0f);
}

TEST (QSDW_NeedleMeterFeed, TheEntrysChannelModeAndTheLayoutChooseTheChannel)
{
    struct Row
    {
        int mode;
        bool single;
        int channel;
        float shown; // left plays -20 dBFS, right -10
    };

    const Row rows[] {
        { juce::NodeEntry::stereo, false, 0, -10.0f },       // quad: the louder channel
        { juce::NodeEntry::stereo, false, 1, -10.0f },
        { juce::NodeEntry::stereo, true, 0, -20.0f },        // single: the meter's own channel
        { juce::NodeEntry::stereo, true, 1, -10.0f },
        { juce::NodeEntry::rightChannel, false, 0, -10.0f }, // right in either layout
        { juce::NodeEntry::rightChannel, true, 0, -10.0f },
        { juce::NodeEntry::leftChannel, true, 1, -20.0f },
        { juce::NodeEntry::mono, false, 1, -20.0f },
        { 7, true, 1, -10.0f },                              // a mode no entry should hold: as stereo
        { 7, false, 1, -20.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.mode) + (row.single ? " single " : " quad ") + juce::String (row.channel));
        NeedleMeterRig rig (VuMeterStyle::dbfs);
        rig.feed.selectSource (NeedleFeedSource::local, row.mode);
        rig.feed.setLayout (row.single, row.channel);
        rig.playSine (-20.0f, -10.0f, 60);
        EXPECT_NEAR (rig.meter->getNeedleValue(), row.shown, 0.05f);
    }
}

TEST (QSDW_NeedleMeterFeed, ANewShiftOfTheSourceIsShownAfterARampOf15Frames)
{
    NeedleMeterRig rig (VuMeterStyle::vu1, 4.0f);
    rig.feed.selectSource (NeedleFeedSource::local, juce::NodeEntry::mono);

    // A new feed starts at its source's shift.
    rig.idleFrames (1);
    EXPECT_FLOAT_EQ (rig.feed.getShownShift(), 4.0f);

    // Its owner gives the engine 10 dB: 0.4 dB a frame.
    rig.pipeline.engine().setReferenceShift (10.0f);

    for (int frame = 1; frame <= 15; ++frame)
    {
        rig.idleFrames (1);
        EXPECT_NEAR (rig.feed.getShownShift(), 4.0f + 0.4f * static_cast<float> (frame), 1.0e-4) << frame;
    }

    rig.idleFrames (5);
    EXPECT_FLOAT_EQ (rig.feed.getShownShift(), 10.0f);

    // Falling without a source, the needle keeps to the style's shift, which is the local engine's.
    rig.feed.selectSource (NeedleFeedSource::fall, juce::NodeEntry::mono);
    rig.idleFrames (240);
    EXPECT_FLOAT_EQ (rig.feed.getShownShift(), 10.0f);
    EXPECT_NEAR (rig.meter->getNeedleValue(), -22.0f, 0.05f); // the shifted floor plus the shift: the scale's
}

TEST (QSDW_NeedleMeterFeed, FramesRunWhileTheMeterIsVisibleAndTakeTheirTimeFromTheFrameSource)
{
    // Two needles that fall from the same place: one on frames of 16 ms from a frame source, one
    // advanced by hand by the same steps; the first step counts from 1/30 s before the meter showed.
    NeedleMeterRig framed (VuMeterStyle::ppm), byHand (VuMeterStyle::ppm);

    for (auto* rig : { &framed, &byHand })
    {
        rig->feed.selectSource (NeedleFeedSource::local, juce::NodeEntry::mono);
        rig->playSine (0.0f, 60);
        rig->feed.selectSource (NeedleFeedSource::fall, juce::NodeEntry::mono);
    }

    qs::test::ManualFrameSource frames;
    framed.meter->setVisible (false);
    framed.feed.attachFrames (frames);
    EXPECT_FALSE (framed.feed.isTakingFrames());

    const auto before = framed.meter->getNeedleAngle();
    frames.frame (16);
    EXPECT_EQ (framed.meter->getNeedleAngle(), before);

    framed.meter->setVisible (true);
    EXPECT_TRUE (framed.feed.isTakingFrames());

    for (int frame = 0; frame < 20; ++frame)
    {
        frames.frame (16);
        byHand.feed.advance (frame == 0 ? 0.033 + 0.016 : 0.016);
        ASSERT_FLOAT_EQ (framed.meter->getNeedleAngle(), byHand.meter->getNeedleAngle()) << frame;
    }

    EXPECT_LT (framed.meter->getNeedleAngle(), before);

    // Hidden, it takes no frames and costs nothing.
    framed.meter->setVisible (false);
    EXPECT_FALSE (framed.feed.isTakingFrames());
    EXPECT_EQ (frames.getNumAttachments(), 0);
}

TEST (QSDW_NeedleMeterFeed, AResetDropsTheRecordAndTheReadoutsToANewOnesValues)
{
    NeedleMeterRig rig (VuMeterStyle::dbfs);
    rig.feed.selectSource (NeedleFeedSource::local, juce::NodeEntry::mono);
    rig.playSine (-6.0f, 60);
    auto& dbfs = dynamic_cast<QSDW_DbfsMeterComponent&> (*rig.meter);
    ASSERT_NEAR (dbfs.getPeakReadoutValue(), -6.0f, 0.05f);

    rig.feed.resetDisplay();
    EXPECT_EQ (rig.feed.getRecord(), QSDW_NeedleMeterFeed::Record {});
    EXPECT_FLOAT_EQ (dbfs.getPeakReadoutValue(), -181.0f);
    EXPECT_FLOAT_EQ (dbfs.getRmsReadoutValue(), -181.0f);
}
