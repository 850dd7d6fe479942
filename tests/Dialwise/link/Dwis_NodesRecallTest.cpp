#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/support/TestSupport.h"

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

    /** The main's state with meter `naId` routed to node `id` (on the segment or not); the meter
        is cleared again afterwards. */
    juce::MemoryBlock stateRouting (int naId, std::uint32_t id)
    {
        route (naId, id);
        juce::MemoryBlock state;
        main->getStateInformation (state);
        clear (naId);
        return state;
    }

    /** Sets the state as a host does and runs the message loop until the load has ended: from then
        on a save is built from the instance, not the set bytes. */
    bool load (const juce::MemoryBlock& state)
    {
        main->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        return qs::test::pumpMessagesUntil ([this] { return ! params().isRestoringState(); });
    }

    /** The entry of meter `naId` in a state. */
    static juce::NodeEntry entryIn (const juce::MemoryBlock& state, int naId)
    {
        const auto root = juce::ValueTree::readFromData (state.getData(), state.getSize());
        return juce::NodeEntry::fromNaValue (root.getChildWithName ("SETTINGS").getChildWithProperty ("PARAM_ID", naId)["VALUE"]);
    }

    /** The entry of meter `naId` in the state a host saves now. */
    juce::NodeEntry savedEntry (int naId)
    {
        juce::MemoryBlock state;
        main->getStateInformation (state);
        return entryIn (state, naId);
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

TEST (Dwis_NodesRecall, ARoutingWhoseNodeIsAwaitedIsSavedUntilTheTriesGiveUp)
{
    // A project opened before its node's track runs and saved within the tries (the user's save, a
    // host's autosave): the routing the project holds is in the save. Once the node comes the
    // meter reads it and the save holds it still; once the tries gave up the meter is empty.
    for (const auto nodeComes : { true, false })
    {
        SCOPED_TRACE (nodeComes ? "the node comes" : "the node never comes");
        RecallRig rig (nodeComes ? "RecallSavedNodeComes" : "RecallSavedNodeNever");
        const auto state = rig.stateRouting (398, 0x3003);
        const auto routing = RecallRig::entryIn (state, 398);
        ASSERT_EQ (routing.instanceId, 0x3003u);

        ASSERT_TRUE (rig.load (state));
        rig.calls.advance (2000);
        ASSERT_TRUE (rig.manager().hasPendingRecall (398));
        EXPECT_EQ (rig.entryId (398), 0u) << "the meter reads nothing while the node is away";
        EXPECT_EQ (rig.savedEntry (398).instanceId, 0x3003u);
        EXPECT_TRUE (rig.savedEntry (398) == routing) << "the routing as the state holds it";

        if (nodeComes)
        {
            rig.calls.advance (4000);
            EXPECT_TRUE (rig.savedEntry (398) == routing);
            const auto slot = rig.addNode (0x3003);
            rig.calls.advance (1000);

            EXPECT_FALSE (rig.manager().hasPendingRecall (398));
            EXPECT_EQ (rig.entryId (398), 0x3003u);
            EXPECT_EQ (rig.manager().getPipeline (398)->getSlot(), slot);
            EXPECT_EQ (rig.savedEntry (398).instanceId, 0x3003u);
        }
        else
        {
            rig.calls.advance (9000);
            EXPECT_FALSE (rig.manager().hasPendingRecall (398));
            EXPECT_EQ (rig.entryId (398), 0u);
            EXPECT_EQ (rig.savedEntry (398).instanceId, 0u);
        }
    }
}

TEST (Dwis_NodesRecall, AChoiceMadeWhileARecallWaitsIsSavedAndHoldsWhenTheNodeComes)
{
    // The state routes meter 398 to a node that is away; before it comes, the user routes the meter
    // to another node, or clears the routing the instance had before the state came. The choice is
    // what the meter reads and what is saved, also after the awaited node came.
    struct Choice
    {
        const char* name;
        std::uint32_t routedBefore; // the meter's node before the state came, 0 for none
        std::uint32_t chosen;       // 0: the user clears the meter
    };

    constexpr Choice choices[] { { "routed to another node", 0, 0x4004 },
                                 { "cleared", 0x5005, 0 },
                                 { "routed away from the node it had", 0x5005, 0x4004 } };

    for (const auto& choice : choices)
    {
        SCOPED_TRACE (choice.name);
        RecallRig rig ("RecallChoice" + std::to_string (choice.routedBefore) + "_" + std::to_string (choice.chosen));
        const auto state = rig.stateRouting (398, 0x3003);
        rig.addNode (0x4004);

        if (choice.routedBefore != 0)
        {
            rig.addNode (choice.routedBefore);
            rig.route (398, choice.routedBefore);
            ASSERT_EQ (rig.entryId (398), choice.routedBefore);
        }

        ASSERT_TRUE (rig.load (state));
        rig.calls.advance (2000);
        ASSERT_TRUE (rig.manager().hasPendingRecall (398));
        EXPECT_EQ (rig.savedEntry (398).instanceId, 0x3003u);

        if (choice.chosen != 0)
            rig.route (398, choice.chosen);
        else
            rig.clear (398);

        EXPECT_FALSE (rig.manager().hasPendingRecall (398));
        EXPECT_EQ (rig.entryId (398), choice.chosen);
        EXPECT_EQ (rig.savedEntry (398).instanceId, choice.chosen);

        rig.addNode (0x3003);
        rig.calls.advance (12000);
        EXPECT_EQ (rig.entryId (398), choice.chosen);
        EXPECT_EQ (rig.savedEntry (398).instanceId, choice.chosen);
    }
}
