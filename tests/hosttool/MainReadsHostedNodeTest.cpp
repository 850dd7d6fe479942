// The built node VST3 in a child process (qs_host_tool), fed a -20 dBFS sine, and in this process a
// main plug-in whose nodes manager lists the node, routes a level meter to it and reads it through
// the shared segment; then the node's process is killed.

#include "tests/hosttool/HostToolProcess.h"
#include "tests/hosttool/ManualClockMain.h"
#include "tests/support/ShmTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (MainReadsHostedNode, TheListShowsTheNodeTheRoutedMeterFollowsItAndAKilledNodeLeavesByTheTenSecondRule)
{
    const qs::test::ScopedSegmentName segmentName ("mainReadsHostedNode");

    // The main side's segment clock follows the machine's only when told, so the 10 s rule needs no
    // waiting.
    qs::test::ManualClockMain rig;
    auto& main = rig.main;
    auto& manager = main.getNodesManager();
    manager.cancelDefaultRouting();
    main.prepareToPlay (48000.0, 512);
    auto& params = main.getDwisParamsManager();
    params.selectScreenMeterType (0, juce::qs::dsp_meter::ScreenType::levels); // the left screen shows levels

    const auto hostName = juce::String (segmentName.name.substr (segmentName.name.find ('\\') + 1));
    const juce::StringArray nodeArguments { "--rate", "48000", "--block", "512", "--channels", "2", "--signal", "sine:1000:-20" };
    qs::test::HostToolProcess host (hostName);
    ASSERT_TRUE (host.start (QS_DIALWISE_NODE_VST3, nodeArguments));

    // The node shows in the list.
    juce::NodeEntry node;
    ASSERT_TRUE (qs::test::waitForCondition ([&] {
        rig.catchUp();
        manager.timerCallback();
        const auto& list = manager.getNodeList();

        if (list.size() < 2)
            return false;

        // The node tells that it is stereo once its host has prepared it.
        node = list[1];
        return node.channelMode == juce::NodeEntry::stereo;
    }));
    EXPECT_NE (node.instanceId, 0u);
    EXPECT_TRUE (node.getName().startsWith ("DNode"));

    // Level meter 1 of the left screen takes the node: its response follows the -20 dBFS sine.
    params.setNaParam (nullptr, 400, juce::NodeEntry::toNaValue (node));
    auto* pipeline = dynamic_cast<ShmPipeline_LVL*> (manager.getPipeline (400));
    ASSERT_NE (pipeline, nullptr);
    ASSERT_EQ (pipeline->getSlot(), node.slot);

    ASSERT_TRUE (qs::test::waitForCondition ([&] {
        juce::qs::dsp_meter::MData_LEVEL shown;
        pipeline->getKindUpdater().readForCallingThread (shown);
        return std::abs (shown.peak[0] + 20.0f) < 0.2f && std::abs (shown.peak[1] + 20.0f) < 0.2f;
    }));

    // SIGKILL: this main goes on; the node stays listed for 9 s after its last heartbeat and is gone
    // at 10 s, its slot released.
    ASSERT_TRUE (host.killAndWait());
    auto access = manager.getReader().getSegment().access();
    const auto lastHeartbeat = access.heartbeat (node.slot);

    rig.setSegmentSeconds (lastHeartbeat + 9);
    manager.timerCallback();
    EXPECT_EQ (manager.getNodeList().size(), 2u);

    rig.setSegmentSeconds (lastHeartbeat + 10);
    manager.timerCallback();
    EXPECT_EQ (manager.getNodeList().size(), 1u);
    EXPECT_FALSE (access.isInUse (node.slot));

    // The displayed level falls once nothing new arrives.
    EXPECT_TRUE (qs::test::waitForCondition ([&] {
        juce::qs::dsp_meter::MData_LEVEL shown;
        pipeline->getKindUpdater().readForCallingThread (shown);
        return shown.level[0] < -40.0f;
    }));

    // A new node process takes a slot again.
    qs::test::HostToolProcess next (hostName + "-next");
    ASSERT_TRUE (next.start (QS_DIALWISE_NODE_VST3, nodeArguments));
    ASSERT_TRUE (qs::test::waitForCondition ([&] {
        rig.catchUp();
        manager.timerCallback();
        return manager.getNodeList().size() == 2u && manager.getNodeList()[1].instanceId != node.instanceId;
    }));

    EXPECT_TRUE (next.stop());
    main.releaseResources();
}
