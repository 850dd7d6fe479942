#include "Dialwise/widgets/QSDW_NeedleMeterFeed.h"
#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST (QSDW_NeedleMeterFeedThreaded, ANeedleWithoutANodeFallsBesideTheReaderThreadThatTicksItsCellsReader)
{
    // Cell 1's node has just been taken off: its node reader stays listed until the manager lets it
    // go and the reader thread goes on ticking it, while the cell's needle falls on the message
    // thread with ballistics of its own and never touches that reader's.
    qs::test::NodesManagerRig rig ("NeedleFeedThreaded");
    rig.manager().cancelDefaultRouting();
    rig.show (0, 14);
    const auto slot = rig.addNode (0x1001, "Mix");
    rig.route (429, 0x1001);

    juce::qs::dsp_meter::MData_VU_dbfs<2> loud;
    loud.peakNeedle = loud.heldPeakNeedle = loud.rmsNeedle = loud.peakMarker = loud.rmsMarker = { -3.0f, -3.0f };
    juce::ShmPayload payload {};

    auto& worker = rig.manager().getWorker();
    auto& updater = dynamic_cast<ShmPipeline_VU_dbfs&> (*rig.manager().getPipeline (429)).getKindUpdater();
    ASSERT_TRUE (updater.registerDisplayReader());

    auto meter = makeNeedleMeter (VuMeterStyle::vu2);
    meter->setSize (380, 210);
    QSDW_NeedleMeterFeed feed (*meter, VuMeterStyle::vu2, rig.main->getVuPipeline(), updater);

    // The needle shows the node while it is assigned (the reader thread's passes made here)...
    feed.selectSource (QSDW_NeedleMeterFeed::Source::node, juce::NodeEntry::mono);

    for (int frame = 0; frame < 30; ++frame)
    {
        juce::ShmPayloadCodec::encode (loud, 1.0 + frame / 60.0, payload); // a new result each frame
        rig.nodeSide.access().publishRecord (slot, 0x0200, payload);
        worker.runPass (1.0 / 60.0);
        rig.engineClock.advance (1.0 / 60.0);
        feed.advance (1.0 / 60.0);
    }

    ASSERT_NEAR (meter->getNeedleValue(), -3.0f, 0.05f);

    // ... and falls once it is taken off.
    rig.clear (429);
    const auto entry = juce::NodeEntry::fromNaValue (rig.params().getNaValue (429));
    ASSERT_EQ (QSDW_NeedleMeterFeed::sourceFor (entry, rig.manager().getOwnInstanceId()), QSDW_NeedleMeterFeed::Source::fall);
    ASSERT_TRUE (worker.isListed (rig.manager().getPipeline (429)));
    feed.selectSource (QSDW_NeedleMeterFeed::Source::fall, entry.channelMode);

    rig.manager().setReaderEnabled (true);

    // Four seconds in frames of 1/15 s: each waits for a pass of the reader thread, so that the two
    // really run side by side.
    for (int frame = 0; frame < 60; ++frame)
    {
        const auto passes = worker.getPassCount();
        rig.engineClock.advance (1.0 / 15.0);
        feed.advance (1.0 / 15.0);
        ASSERT_TRUE (qs::test::waitForCondition ([&] { return worker.getPassCount() > passes; })) << frame;
    }

    rig.manager().setReaderEnabled (false);
    updater.unregisterDisplayReader();

    const auto radius = meter->getPivot().getDistanceFrom (meter->getNeedleTip());
    EXPECT_LT (radius * std::abs (meter->getNeedleAngle() - meter->getScale().angleMin), 0.5f);
}
