// A main plug-in keeps reading the nodes it routes when their subscriptions are lost: a node whose
// slot was released as dead (its host stalled) and claimed again, a node that came back in another
// slot (a hub reset of another main), an entry that another main took over. The node side is played
// on a plain segment handle; the main's one-second tick and its reader thread's passes are called
// by the test.

#include "tests/Dialwise/link/NodesManagerTestRig.h"

#include "shared/link/ShmPayloadCodec.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using qs::test::NodesManagerRig;

namespace
{

constexpr std::uint32_t nodesFollowX = 0x1001;
constexpr std::uint32_t nodesFollowOther = 0xBEEF;

/** A main whose left screen shows levels, with level meter 1 routed to node X. */
struct NodesFollowRig : NodesManagerRig
{
    explicit NodesFollowRig (const std::string& name) : NodesManagerRig (name)
    {
        manager().cancelDefaultRouting();
        show (0, 4);
        x = addNode (nodesFollowX, "X");
        route (400, nodesFollowX);
        manager().getWorker().runPass (0.01);
    }

    /** The entry this main owns in `slot`, or -1. */
    int ownEntry (int slot)
    {
        for (int j = 0; j < juce::ShmLayout::numEntries; ++j)
            if (nodeSide.access().subscriberId (slot, j) == manager().getOwnInstanceId())
                return j;

        return -1;
    }

    /** Whether the node of `slot` sees this main asking it for levels. */
    bool asksForLevels (int slot)
    {
        const auto entry = ownEntry (slot);

        if (entry < 0 || ! nodeSide.access().isEntryActive (slot, entry))
            return false;

        const auto body = nodeSide.access().readRequestBody (slot, entry);
        return body.has_value() && (body->enableMask() & 0x0004) != 0;
    }

    /** The node of `slot` publishes levels at `dB`; returns how many pipelines a reader pass fed. */
    int publishAndRead (int slot, float dB)
    {
        juce::ShmPayloadCodec::Levels levels;
        levels.level = levels.peak = levels.max = { dB, dB };
        juce::ShmPayload payload {};
        juce::ShmPayloadCodec::encode (levels, ++stamp, payload);
        nodeSide.access().publishRecord (slot, 0x0004, payload);
        return manager().getWorker().runPass (0.01);
    }

    /** The host of node X stalls for 11 s: the main's sweep releases its slot. */
    void stallPastTheDeadNodeRule()
    {
        segmentClock.advanceSeconds (11);
        manager().timerCallback();
        ASSERT_FALSE (nodeSide.access().isInUse (x));
    }

    /** Node X's writer ticks again: it claims a slot (the first free one). */
    int nodeComesBack()
    {
        const auto slot = nodeSide.access().claimSlot (nodesFollowX, 0);
        nodeSide.access().setLabel (slot, "X");
        heartbeats();
        return slot;
    }

    int x = -1;
    double stamp = 0.0;
};

} // namespace

TEST (Dwis_NodesFollow, ANodeThatLostItsSubscriptionIsReadAgainAfterTheNextTick)
{
    struct Case
    {
        const char* what;
        std::function<int (NodesFollowRig&)> lose; // returns the node's slot afterwards
    };

    const Case cases[] {
        { "its host stalled, the sweep released its slot and it claimed the same one",
          [] (NodesFollowRig& rig)
          {
              rig.stallPastTheDeadNodeRule();
              return rig.nodeComesBack();
          } },
        { "its host stalled and another node took its slot meanwhile",
          [] (NodesFollowRig& rig)
          {
              rig.stallPastTheDeadNodeRule();
              EXPECT_EQ (rig.addNode (nodesFollowOther, "Other"), rig.x);

              // Until X is back this main reads nothing of the other node in X's old slot.
              rig.manager().timerCallback();
              EXPECT_EQ (rig.publishAndRead (rig.x, -6.0f), 0);
              EXPECT_EQ (rig.ownEntry (rig.x), -1);
              return rig.nodeComesBack();
          } },
        { "a hub reset of another main: it came back in another slot with its subscribers",
          [] (NodesFollowRig& rig)
          {
              auto access = rig.nodeSide.access();
              const auto subscribers = access.readSubscriberIds (rig.x);
              access.clearNodeSlot (rig.x);
              EXPECT_EQ (rig.addNode (nodesFollowOther, "Other"), rig.x);
              const auto slot = rig.nodeComesBack();
              access.restoreSubscriberIds (slot, subscribers);
              return slot;
          } },
        { "another main took its entry over once it had gone stale",
          [] (NodesFollowRig& rig)
          {
              auto access = rig.nodeSide.access();
              rig.segmentClock.advanceSeconds (301);
              rig.heartbeats();

              // Every other entry is taken, so the stale one goes; then one of them is left again.
              for (std::uint32_t other = 0x2001; other < 0x2010; ++other)
                  access.registerSubscriber (rig.x, other);

              const auto own = rig.ownEntry (rig.x);
              EXPECT_EQ (access.registerSubscriber (rig.x, 0xCAFE), own);
              access.leaveEntry (rig.x, access.registerSubscriber (rig.x, 0x2003), 0x2003);
              return rig.x;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NodesFollowRig rig ("Follow");
        ASSERT_TRUE (rig.asksForLevels (rig.x));
        ASSERT_EQ (rig.publishAndRead (rig.x, -20.0f), 1);

        const auto slot = c.lose (rig);
        ASSERT_GE (slot, 0);

        // One tick, one pass of the reader thread: the node hears this main again and is read.
        rig.manager().timerCallback();
        rig.manager().getWorker().runPass (0.01);

        EXPECT_TRUE (rig.asksForLevels (slot));
        EXPECT_EQ (rig.manager().getPipeline (400)->getSlot(), slot);
        EXPECT_EQ (rig.publishAndRead (slot, -12.0f), 1);
        EXPECT_EQ (rig.entryId (400), nodesFollowX);
        EXPECT_EQ (rig.manager().getRequestMask (slot), 0x0004u << 16);

        // The other node in the old slot hears nothing of this main.
        if (slot != rig.x)
        {
            EXPECT_EQ (rig.ownEntry (rig.x), -1);
            EXPECT_EQ (rig.manager().getRequestMask (rig.x), 0u);
        }
    }
}

// The reader thread reads on while the message thread follows a node from slot to slot: every move
// reaches the meter, and no read meets a subscription half changed (the sanitizer build checks the
// accesses).
TEST (Dwis_NodesFollowThreaded, TheReaderThreadReadsOnWhileANodeIsFollowedFromSlotToSlot)
{
    NodesFollowRig rig ("FollowThreaded");
    auto& manager = rig.manager();
    auto access = rig.nodeSide.access();
    auto& pipeline = dynamic_cast<ShmPipeline_LVL&> (*manager.getPipeline (400));
    manager.setReaderEnabled (true);

    auto slot = rig.x;

    for (int round = 0; round < 30; ++round)
    {
        // The node lets go of its slot (a closing segment), another node takes it, and the node
        // claims another, with its subscribers in every other round.
        const auto subscribers = access.readSubscriberIds (slot);
        access.clearNodeSlot (slot);
        const auto other = access.claimSlot (nodesFollowOther, 0);
        slot = rig.nodeComesBack();
        ASSERT_NE (slot, other);

        if (round % 2 == 0)
            access.restoreSubscriberIds (slot, subscribers);

        manager.timerCallback();
        access.clearNodeSlot (other);

        // Rising levels: the meter's maximum is the newest level once it arrived.
        const auto level = -60.0f + static_cast<float> (round);
        juce::ShmPayloadCodec::Levels levels;
        levels.level = levels.peak = levels.max = { level, level };
        juce::ShmPayload payload {};
        juce::ShmPayloadCodec::encode (levels, round + 1.0, payload);
        access.publishRecord (slot, 0x0004, payload);

        ASSERT_TRUE (qs::test::waitForCondition ([&]
        {
            juce::ShmPayloadCodec::Levels shown;
            pipeline.getKindUpdater().readForCallingThread (shown);
            return shown.max[0] == level;
        })) << "round " << round;
    }

    manager.setReaderEnabled (false);
}

// The reader thread reads on while the message thread asks the node again, round after round: its
// entry emptied or gone stale behind its back, or the node's record holding no request for levels.
// Every round the node's slot carries this main's request for levels again after the tick, and the
// meter shows the newest level.
TEST (Dwis_NodesFollowThreaded, TheReaderThreadReadsOnWhileTheMainAsksANodeAgain)
{
    NodesFollowRig rig ("AskAgainThreaded");
    auto& manager = rig.manager();
    auto access = rig.nodeSide.access();
    auto& pipeline = dynamic_cast<ShmPipeline_LVL&> (*manager.getPipeline (400));
    manager.setReaderEnabled (true);

    for (int round = 0; round < 30; ++round)
    {
        const auto level = -60.0f + static_cast<float> (round);
        juce::ShmPayloadCodec::Levels levels;
        levels.level = levels.peak = levels.max = { level, level };
        juce::ShmPayload payload {};
        juce::ShmPayloadCodec::encode (levels, round + 1.0, payload);

        const auto entry = rig.ownEntry (rig.x);

        if (round % 3 == 0)
            access.writeRequestBody (rig.x, entry, manager.getOwnInstanceId(), juce::ShmRequestBody {});
        else if (round % 3 == 1)
        {
            rig.segmentClock.advanceSeconds (301);
            rig.heartbeats();
        }

        // A node of a build that names no request in its records: the main asks at every tick.
        access.publishRecord (rig.x, round % 3 == 2 ? 0x00000004u : 0x00040004u, payload);
        manager.timerCallback();

        ASSERT_TRUE (qs::test::waitForCondition ([&]
        {
            juce::ShmPayloadCodec::Levels shown;
            pipeline.getKindUpdater().readForCallingThread (shown);
            return shown.max[0] == level && rig.asksForLevels (rig.x);
        })) << "round " << round;
    }

    manager.setReaderEnabled (false);
}
