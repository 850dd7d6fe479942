#include "tests/Dialwise/link/NodesManagerTestRig.h"

#include <gtest/gtest.h>

using qs::test::NodesManagerRig;

namespace
{

struct RecallRig : NodesManagerRig
{
    explicit RecallRig (const std::string& name) : NodesManagerRig (name)
    {
        manager().cancelDefaultRouting();
        show (0, 4);
    }

    juce::NodeEntry saved (std::uint32_t id)
    {
        juce::NodeEntry e;
        e.instanceId = id;
        return e;
    }
};

} // namespace

TEST (Dwis_NodesRecall, ANodeThatAppearsWithinTheTriesIsConnected)
{
    RecallRig rig ("RecallLate");
    rig.manager().recallSavedConnection (400, rig.saved (0x3003));
    EXPECT_TRUE (rig.manager().hasPendingRecall (400));

    // A second recall of the same id while one is pending is ignored.
    rig.manager().recallSavedConnection (400, rig.saved (0x4004));

    rig.calls.advance (4500);
    EXPECT_EQ (rig.entryId (400), 0u);
    const auto slot = rig.addNode (0x3003);

    rig.calls.advance (500); // the 5th tick
    EXPECT_EQ (rig.entryId (400), 0x3003u);
    EXPECT_EQ (rig.manager().getPipeline (400)->getSlot(), slot);
    EXPECT_FALSE (rig.manager().hasPendingRecall (400));
}

TEST (Dwis_NodesRecall, ANodeThatNeverAppearsIsClearedAfterTheEleventhRetry)
{
    RecallRig rig ("RecallNever");
    rig.manager().recallSavedConnection (402, rig.saved (0x5005));

    rig.calls.advance (10999);
    EXPECT_TRUE (rig.manager().hasPendingRecall (402));

    rig.calls.advance (1);
    EXPECT_FALSE (rig.manager().hasPendingRecall (402));
    EXPECT_EQ (rig.entryId (402), 0u);
    EXPECT_EQ (rig.manager().getPipeline (402)->getSlot(), -1);
}

TEST (Dwis_NodesRecall, ThisInstanceAndAnEntryAlreadyHeldSucceedAtOnce)
{
    RecallRig rig ("RecallOwn");
    rig.manager().recallSavedConnection (401, rig.saved (rig.manager().getOwnInstanceId()));
    rig.calls.advance (0);
    EXPECT_EQ (rig.entryId (401), rig.manager().getOwnInstanceId());
    EXPECT_FALSE (rig.manager().hasPendingRecall (401));

    rig.manager().recallSavedConnection (401, rig.saved (rig.manager().getOwnInstanceId()));
    rig.calls.advance (0);
    EXPECT_FALSE (rig.manager().hasPendingRecall (401));
}

TEST (Dwis_NodesRecall, ARecallFollowsANodeThatCameBackAsAClone)
{
    RecallRig rig ("RecallClone");
    const auto slot = rig.nodeSide.access().claimSlot (0x6006, 0x7007);
    rig.manager().recallSavedConnection (403, rig.saved (0x7007));
    rig.calls.advance (0);

    EXPECT_EQ (rig.entryId (403), 0x6006u);
    EXPECT_EQ (rig.manager().getPipeline (403)->getSlot(), slot);
}

TEST (Dwis_NodesRecall, AHubResetBringsEveryRoutingBack)
{
    RecallRig rig ("HubReset");
    const std::uint32_t ids[] { 0x8001, 0x8002, 0x8003 };
    const char* names[] { "Kick", "Snare", "Hat" };

    for (int n = 0; n < 3; ++n)
    {
        rig.addNode (ids[n], names[n]);
        rig.route (400 + n, ids[n]);
    }

    const auto own = rig.manager().getOwnInstanceId();
    rig.route (409, own);
    rig.manager().timerCallback();

    rig.manager().resetHub();
    rig.manager().resetHub(); // a second press while it runs is ignored

    for (int n = 0; n < 3; ++n)
        EXPECT_EQ (rig.entryId (400 + n), 0u);

    EXPECT_EQ (rig.entryId (409), 0u);
    EXPECT_EQ (rig.manager().getTimerPhase(), 1);

    // Phase 1: the segment is left with the closing flag up; the nodes let go.
    rig.manager().timerCallback();
    EXPECT_FALSE (rig.manager().isConnected());
    EXPECT_TRUE (rig.nodeSide.access().isClosing());
    EXPECT_EQ (rig.manager().getWorker().getNumListed(), 0);

    for (int k = 0; k < 3; ++k)
        rig.nodeSide.access().clearNodeSlot (k);

    rig.calls.advance (300);
    rig.manager().timerCallback(); // 2
    rig.manager().timerCallback(); // 3: mapped again, with the same own id
    EXPECT_TRUE (rig.manager().isConnected());
    EXPECT_EQ (rig.manager().getOwnInstanceId(), own);

    // The nodes attach again (a node keeps its id when it lets go of a closing segment), in
    // another order, and under other labels for now.
    for (int n = 2; n >= 0; --n)
        rig.addNode (ids[n], "DNode");

    rig.manager().timerCallback(); // 4
    rig.manager().timerCallback(); // 5: recalls
    EXPECT_EQ (rig.manager().getTimerPhase(), 0);
    rig.calls.advance (0);

    for (int n = 0; n < 3; ++n)
    {
        EXPECT_EQ (rig.entryId (400 + n), ids[n]) << n;
        EXPECT_EQ (rig.manager().getInstanceName (ids[n]), names[n]) << n;
    }

    EXPECT_EQ (rig.entryId (409), own);
    EXPECT_TRUE (rig.manager().getWorker().isListed (rig.manager().getPipeline (400)));
}

TEST (Dwis_NodesRecall, AStateSetWhileAnEarlierStatesRecallWaitsReplacesThatRecall)
{
    // The host sets one state and then another before the first state's node is back (an undo, a
    // program change). The second state's routing holds, whether it leaves the meter empty or routes
    // it to another node that comes later.
    for (const std::uint32_t secondNode : { 0u, 0x4004u })
    {
        SCOPED_TRACE (secondNode);
        RecallRig rig ("RecallReplaced" + std::to_string (secondNode));
        const auto stateRouting398To = [&rig] (std::uint32_t id)
        {
            if (id != 0)
                rig.route (398, id);
            else
                rig.clear (398);

            juce::MemoryBlock state;
            rig.main->getStateInformation (state);
            return state;
        };

        const auto first = stateRouting398To (0x3003);
        const auto second = stateRouting398To (secondNode);
        rig.clear (398);

        rig.main->setStateInformation (first.getData(), static_cast<int> (first.getSize()));
        rig.calls.advance (1500); // one of the first state's tries has gone by
        rig.main->setStateInformation (second.getData(), static_cast<int> (second.getSize()));

        rig.addNode (0x3003);
        rig.addNode (0x4004);
        rig.calls.advance (12000);

        EXPECT_EQ (rig.entryId (398), secondNode);
        EXPECT_FALSE (rig.manager().hasPendingRecall (398));
    }
}

TEST (Dwis_NodesRecall, AStateSetDuringAHubResetKeepsItsOwnRouting)
{
    // A state that routes meter 400 to nothing, set while a hub reset runs: the reset does not bring
    // back the routing it took before the state came.
    RecallRig rig ("HubResetState");
    juce::MemoryBlock state;
    rig.main->getStateInformation (state);

    rig.addNode (0x8001, "Kick");
    rig.route (400, 0x8001);
    rig.manager().resetHub();
    rig.manager().timerCallback(); // 1: the segment is left

    rig.main->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    rig.nodeSide.access().clearNodeSlot (0);
    rig.calls.advance (300);

    for (int phase = 2; phase <= 5; ++phase)
    {
        if (phase == 4)
            rig.addNode (0x8001, "Kick");

        rig.manager().timerCallback();
    }

    EXPECT_EQ (rig.manager().getTimerPhase(), 0);
    rig.calls.advance (12000);
    EXPECT_EQ (rig.entryId (400), 0u);
    EXPECT_FALSE (rig.manager().hasPendingRecall (400));
}
