// Two instances of the built node VST3 in one child process (qs_host_tool), and in this process a
// main plug-in's nodes list: the nodes appear with the names and colours they publish, and leave by
// the dead-node rule once their process is killed.

#include "Dialwise/editor/Dwis_NodesListViewPort.h"
#include "tests/hosttool/HostToolProcess.h"
#include "tests/hosttool/ManualClockMain.h"
#include "tests/support/ShmTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

TEST (NodesListAcrossProcesses, TwoNodesOfAChildHostAppearWithTheirNamesAndColoursAndLeaveWhenItDies)
{
    const qs::test::ScopedSegmentName segmentName ("nodesListAcrossProcesses");

    // The dead-node rule runs on the main's clock, which follows the machine's only when told.
    qs::test::ManualClockMain rig;
    auto& main = rig.main;
    auto& manager = main.getNodesManager();
    manager.cancelDefaultRouting();

    Dwis_NodesListContext context { manager, main.getDwisParamsManager() };
    Dwis_NodesListViewPort list (context);
    list.setSize (450, 600);
    auto& panel = list.getPanel();

    qs::test::HostToolProcess host (juce::String (segmentName.name.substr (segmentName.name.find ('\\') + 1)));
    ASSERT_TRUE (host.start (QS_DIALWISE_NODE_VST3, { "--channels", "2", "--signal", "sine:440:-18" }, 2));

    // The nodes tell that they are stereo once their host prepared them: two rows under STEREO.
    const auto rowsShown = [&] { return panel.getStereoGroup() != nullptr && panel.getStereoGroup()->getNumRows() == 2; };

    ASSERT_TRUE (qs::test::waitForCondition ([&] {
        rig.catchUp();
        manager.timerCallback();
        return rowsShown();
    }));
    EXPECT_EQ (panel.getMonoGroup(), nullptr);

    // Each row shows what its node publishes in its slot.
    auto access = manager.getReader().getSegment().access();

    for (int i = 0; i < 2; ++i)
    {
        const auto& row = *panel.getStereoGroup()->getRow (i);
        const auto slot = row.getEntry().slot;
        ASSERT_TRUE (access.isInUse (slot));
        EXPECT_EQ (row.getInstanceId(), access.instanceId (slot));
        EXPECT_EQ (row.getDisplayedName(), juce::String::fromUTF8 (access.label (slot).c_str()));
        EXPECT_TRUE (row.getDisplayedName().isNotEmpty());
        EXPECT_EQ (row.getLastColour(), access.colour (slot));
    }

    const auto first = panel.getStereoGroup()->getRow (0)->getEntry();
    const auto second = panel.getStereoGroup()->getRow (1)->getEntry();
    EXPECT_NE (first.instanceId, second.instanceId);
    EXPECT_NE (first.slot, second.slot);

    // The process dies: each row stays for 9 s after its node's last heartbeat and is gone at 10 s.
    // The two nodes tick apart, so their last heartbeats may lie in neighbouring seconds.
    ASSERT_TRUE (host.killAndWait());
    const auto firstHeartbeat = access.heartbeat (first.slot), secondHeartbeat = access.heartbeat (second.slot);

    rig.setSegmentSeconds (juce::jmin (firstHeartbeat, secondHeartbeat) + 9);
    manager.timerCallback();
    EXPECT_TRUE (rowsShown());

    rig.setSegmentSeconds (juce::jmax (firstHeartbeat, secondHeartbeat) + 10);
    manager.timerCallback();
    EXPECT_EQ (panel.getStereoGroup(), nullptr);
    EXPECT_EQ (panel.getMonoGroup(), nullptr);
    EXPECT_EQ (panel.getMainGroup().getNumRows(), 1);
    EXPECT_FALSE (access.isInUse (first.slot));
    EXPECT_FALSE (access.isInUse (second.slot));
}
