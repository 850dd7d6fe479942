/*
 * Plays both ends of one shared segment in a single process: the rig's node side claims a slot and
 * publishes records, and the reader attaches to that slot, writes its request body into a
 * subscriber entry and reads the records back. The path under test is attach, place a body,
 * publish, read; a read also has an effect on the segment, since it refreshes the entry and takes
 * the waiting bodies forward. Both ends run on one manual clock, so an entry grows old only when a
 * test advances it. Most checks look at the segment through the node side, as a node would see it.
 */
#include "tests/Dialwise/link/ShmReaderTestRig.h"

#include "shared/link/ShmConfigCodec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

using qs::test::ShmReaderRig;

TEST (QsSharedMemoryReader, AttachWritesThePendingBodyAndReadsOnlyTheRequestedKind)
{
    ShmReaderRig rig ("ReaderAttachRead");
    const auto slot = rig.addNode (0x1111);
    auto id = std::uint32_t { 0x1111 };

    // The id goes in by reference because attaching may rewrite it. Here the node is found by its
    // own id, so it must come back as 0x1111; the clone test further down shows the other outcome.
    ASSERT_EQ (rig.reader.attachShmReader (id), slot);
    EXPECT_EQ (id, 0x1111u);
    EXPECT_TRUE (rig.reader.isAttached (slot));

    // The first kind names what this body carries settings for, the second is the full set of
    // kinds asked for. With one kind in use both are 0x0010.
    const auto body = juce::ShmConfigCodec::makeBody (ShmReaderRig::mainId, 0x0010, 0x0010, juce::ShmConfigCodec::encodeLufs (juce::ShmLufsSettings::nodeDefaults()));
    ASSERT_TRUE (rig.reader.setPendingBody (slot, body));
    rig.publishLufs (slot, -18.5f);

    juce::ShmPayload out {};
    ASSERT_TRUE (rig.reader.readNodeData (slot, 0x0010, out));
    juce::ShmPayloadCodec::Lufs lufs;
    auto state = juce::ShmPayloadCodec::PlayState::READY;
    juce::ShmPayloadCodec::decode (out, lufs, state);
    EXPECT_FLOAT_EQ (lufs.momentary, -18.5f);
    EXPECT_EQ (state, juce::ShmPayloadCodec::PlayState::PLAYING);

    // The node finds the body in this instance's entry.
    const auto entry = rig.nodeSide.access().registerSubscriber (slot, ShmReaderRig::mainId);
    const auto seen = rig.nodeSide.access().readRequestBody (slot, entry);
    ASSERT_TRUE (seen.has_value());
    EXPECT_EQ (*seen, body);

    // Nothing of another kind was published.
    EXPECT_FALSE (rig.reader.readNodeData (slot, 0x0004, out));

    // Attaching again keeps the entry but starts the state afresh.
    id = 0x1111;
    ASSERT_EQ (rig.reader.attachShmReader (id), slot);
    // The body placed before the second attach is gone from the reader, so whoever attaches again
    // has to place its body again.
    EXPECT_EQ (rig.reader.getPendingBody (slot), juce::ShmRequestBody {});
    EXPECT_EQ (rig.nodeSide.access().subscriberId (slot, entry), ShmReaderRig::mainId);
}

TEST (QsSharedMemoryReader, DetachFreesTheEntryForAnotherMainInstance)
{
    ShmReaderRig rig ("ReaderDetach");
    const auto slot = rig.addNode (0x2222);
    auto id = std::uint32_t { 0x2222 };
    ASSERT_EQ (rig.reader.attachShmReader (id), slot);
    // This main is registered already, so registering its id once more takes no second entry but
    // returns the index of the one it holds. The tests use the call in this way to look the entry
    // up.
    const auto entry = rig.nodeSide.access().registerSubscriber (slot, ShmReaderRig::mainId);

    rig.reader.detachShmReader (slot);

    EXPECT_FALSE (rig.reader.isAttached (slot));
    EXPECT_EQ (rig.nodeSide.access().subscriberId (slot, entry), 0u);
    // Another main is given the very index that was left, which shows that the entry is free for
    // use and not merely blanked.
    EXPECT_EQ (rig.nodeSide.access().registerSubscriber (slot, 0x5555), entry);

    juce::ShmPayload out {};
    // Published after the detach, so the slot does hold a levels record and the read that follows
    // can only fail because the reader has let go of the slot.
    rig.publishLevels (slot, -10.0f);
    EXPECT_FALSE (rig.reader.readNodeData (slot, 0x0004, out));
    rig.reader.detachShmReader (-1); // nothing
}

// A request the main relies on is live while its entry is its own and fresh, the body in it asks
// for the kinds, and the node's records carry them; asking again mends what is the main's to mend
// (the entry, the body: the pending body goes in at once, its request block as it is), not what the
// node publishes.
TEST (QsSharedMemoryReader, ARequestIsLiveWhileItsEntryBodyAndTheNodesRecordsCarryTheKinds)
{
    constexpr std::uint16_t levels = 0x0004, loudness = 0x0010;

    // Publishes an empty payload under a full kind word: the low half is the kind of the record,
    // the high half the kinds the node was serving when it wrote it. 0x00140004 is thus a levels
    // record written while levels and loudness (0x0004 | 0x0010 = 0x0014) were both requested.
    const auto publish = [] (ShmReaderRig& rig, int slot, std::uint32_t kindWord)
    {
        juce::ShmPayload payload {};
        rig.nodeSide.access().publishRecord (slot, kindWord, payload);
    };

    // One way to lose a live request. `lose` breaks a single condition of a request that was live,
    // and `renewMends` tells whether asking again is enough to bring it back or the node has to
    // publish first.
    struct Case
    {
        const char* what;
        std::function<void (ShmReaderRig&, int slot, int entry)> lose;
        bool renewMends;
    };

    const Case cases[] {
        { "the entry left", [] (ShmReaderRig& rig, int slot, int entry)
          { rig.nodeSide.access().leaveEntry (slot, entry, ShmReaderRig::mainId); }, true },
        { "the entry taken by another main", [] (ShmReaderRig& rig, int slot, int entry)
          {
              rig.nodeSide.access().leaveEntry (slot, entry, ShmReaderRig::mainId);
              rig.nodeSide.access().registerSubscriber (slot, 0x5555);
          }, true },
        { "the entry gone stale", [] (ShmReaderRig& rig, int slot, int)
          {
              // Only the entry may look old here, so the node's heartbeat is stored again after
              // the clock has moved on.
              rig.clock.advanceSeconds (301);
              rig.nodeSide.access().storeHeartbeat (slot);
          }, true },
        { "the body emptied", [] (ShmReaderRig& rig, int slot, int entry)
          { rig.nodeSide.access().writeRequestBody (slot, entry, ShmReaderRig::mainId, juce::ShmRequestBody {}); }, true },
        { "the body asks for another kind", [] (ShmReaderRig& rig, int slot, int entry)
          {
              // The entry is still this main's and fresh, but its body asks for loudness alone, so
              // the levels half of the request is no longer covered.
              rig.nodeSide.access().writeRequestBody (slot, entry, ShmReaderRig::mainId,
                                                      juce::ShmConfigCodec::makeBody (ShmReaderRig::mainId, loudness, loudness, {}));
          }, true },
        { "the body emptied, and another entry of the main's is found first", [] (ShmReaderRig& rig, int slot, int entry)
          {
              // Entry 0 was another main's; it left, and the node put this main's id there.
              rig.nodeSide.access().leaveEntry (slot, 0, 0x6666);
              // The list is restored from entry 0 on, so one id lands in entry 0 while entry 1
              // still carries the same id. The main now appears twice, and renewing must leave it
              // with one entry that holds the body.
              const std::uint32_t ids[] { ShmReaderRig::mainId };
              rig.nodeSide.access().restoreSubscriberIds (slot, ids);
              rig.nodeSide.access().writeRequestBody (slot, entry, ShmReaderRig::mainId, juce::ShmRequestBody {});
              EXPECT_EQ (entry, 1);
          }, true },
        { "the record holds no request for the kind", [publish] (ShmReaderRig& rig, int slot, int)
          { publish (rig, slot, 0x00100004); }, false },
        { "the node's slot claimed afresh, its records cleared", [] (ShmReaderRig& rig, int slot, int)
          {
              // The subscriber ids are read first because clearing the slot wipes them. The same
              // node id then claims the slot again and gets its subscribers back, so what remains
              // lost is the records, which only the node can write.
              auto access = rig.nodeSide.access();
              const auto subscribers = access.readSubscriberIds (slot);
              access.clearNodeSlot (slot);
              ASSERT_EQ (rig.addNode (0x3333), slot);
              access.restoreSubscriberIds (slot, subscribers);
          }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ShmReaderRig rig ("ReaderLive");
        rig.nodeSide.access().registerSubscriber (rig.addNode (0x3333), 0x6666); // entry 0: another main's
        auto id = std::uint32_t { 0x3333 };
        const auto slot = rig.reader.attachShmReader (id);
        ASSERT_GE (slot, 0);
        const auto entry = rig.nodeSide.access().registerSubscriber (slot, ShmReaderRig::mainId);

        auto body = juce::ShmConfigCodec::makeBody (ShmReaderRig::mainId, levels, levels | loudness, {});
        body.requestBlock[0] = 7; // a user's clicks so far
        rig.reader.setPendingBody (slot, body);
        juce::ShmPayload out {};
        rig.reader.readNodeData (slot, levels, out);
        EXPECT_FALSE (rig.reader.isRequestLive (slot, levels)) << "nothing published yet";

        // Each kind needs a record of its own, and both carry 0x0014 in the high half. The case
        // that republishes the levels record with 0x0010 there shows that one record lacking its
        // kind is enough to end the live state.
        publish (rig, slot, 0x00140004);
        publish (rig, slot, 0x00140010);
        ASSERT_TRUE (rig.reader.isRequestLive (slot, levels | loudness));

        c.lose (rig, slot, entry);
        EXPECT_FALSE (rig.reader.isRequestLive (slot, levels | loudness));

        // Renewing succeeds in all the cases, also in those it can't mend: the result says that
        // the request was placed again, not that the node is answering it.
        ASSERT_TRUE (rig.reader.renewRequest (slot));
        EXPECT_EQ (rig.reader.isRequestLive (slot, levels | loudness), c.renewMends);

        // The body is in the one entry this main holds.
        auto held = 0;

        // The whole table is searched because the renewed entry need not have the old index: when
        // another main has taken it, this one has to settle elsewhere. The body is compared in
        // full, so the 7 in its request block must have survived too.
        for (int j = 0; j < juce::ShmLayout::numEntries; ++j)
        {
            if (rig.nodeSide.access().subscriberId (slot, j) != ShmReaderRig::mainId)
                continue;

            ++held;
            EXPECT_TRUE (rig.nodeSide.access().isEntryActive (slot, j));
            EXPECT_EQ (rig.nodeSide.access().readRequestBody (slot, j), body);
        }

        EXPECT_EQ (held, 1);
    }
}

TEST (QsSharedMemoryReader, AskingAgainNeedsTheNodeItFollowsInTheSlot)
{
    ShmReaderRig rig ("ReaderRenewGone");
    const auto slot = rig.addNode (0x4444);
    auto id = std::uint32_t { 0x4444 };
    ASSERT_EQ (rig.reader.attachShmReader (id), slot);
    // The neighbouring slot was not attached, so there is no request to place again.
    EXPECT_FALSE (rig.reader.renewRequest (slot + 1)) << "not attached there";

    rig.nodeSide.access().clearNodeSlot (slot);
    EXPECT_FALSE (rig.reader.renewRequest (slot)) << "no node there";
    EXPECT_FALSE (rig.reader.isRequestLive (slot, 0x0004));

    // The new node gets the same slot number, so the slot alone can't tell the two apart; the id
    // the reader remembered from attaching must.
    ASSERT_EQ (rig.addNode (0x7777), slot);
    EXPECT_FALSE (rig.reader.renewRequest (slot)) << "another node there";

    // Clearing the slot removed the old entry, and an id of 0 means a free one. All of them still
    // being free shows that the refused renewals wrote nothing into the new node's slot.
    for (int j = 0; j < juce::ShmLayout::numEntries; ++j)
        EXPECT_EQ (rig.nodeSide.access().subscriberId (slot, j), 0u);
}

TEST (QsSharedMemoryReader, FollowsACloneFoundByItsParentId)
{
    ShmReaderRig rig ("ReaderClone");
    // The node's own id is 0x3333 and its parent's 0x7777. Asking for the parent finds this slot,
    // and the caller's id is replaced by 0x3333, the id the reader follows from then on.
    const auto slot = rig.addNode (0x3333, 0x7777);
    auto id = std::uint32_t { 0x7777 };

    EXPECT_EQ (rig.reader.attachShmReader (id), slot);
    EXPECT_EQ (id, 0x3333u);
    EXPECT_EQ (rig.reader.attachedNodeId (slot), 0x3333u);

    auto unknown = std::uint32_t { 0x9999 };
    EXPECT_EQ (rig.reader.attachShmReader (unknown), -1);
    // The rig passes 0 as the parent of a node that has none, so a search for 0 must not match on
    // it.
    auto zero = std::uint32_t { 0 };
    EXPECT_EQ (rig.reader.attachShmReader (zero), -1);
}

TEST (QsSharedMemoryReader, AKeepAliveBodyRefreshesTheEntryButGivesNoDataBeforeAnyRecord)
{
    ShmReaderRig rig ("ReaderKeepAlive");
    const auto slot = rig.addNode (0x4444);
    auto id = std::uint32_t { 0x4444 };
    ASSERT_EQ (rig.reader.attachShmReader (id), slot);
    const auto entry = rig.nodeSide.access().registerSubscriber (slot, ShmReaderRig::mainId);

    // The entry is now 200 seconds old. The read below fails for want of a record but must still
    // stamp the entry with the present time, or a main waiting for a silent node would lose its
    // entry in the meantime.
    rig.clock.advanceSeconds (200);
    juce::ShmPayload out {};
    EXPECT_FALSE (rig.reader.readNodeData (slot, 0x0004, out));
    EXPECT_EQ (rig.nodeSide.access().entryTimestamp (slot, entry), rig.nodeSide.access().now());

    rig.publishLevels (slot, -6.0f);
    EXPECT_TRUE (rig.reader.readNodeData (slot, 0x0004, out));
}

TEST (QsSharedMemoryReader, ASlotTakenByAnotherNodeGivesNoData)
{
    ShmReaderRig rig ("ReaderReplaced");
    const auto slot = rig.addNode (0x5151);
    auto id = std::uint32_t { 0x5151 };
    ASSERT_EQ (rig.reader.attachShmReader (id), slot);
    rig.publishLevels (slot, -3.0f);
    juce::ShmPayload out {};
    ASSERT_TRUE (rig.reader.readNodeData (slot, 0x0004, out));

    rig.nodeSide.access().clearNodeSlot (slot);
    ASSERT_EQ (rig.addNode (0x6262), slot);
    // The same value as before, so only the change of node from 0x5151 to 0x6262 can make the next
    // read fail.
    rig.publishLevels (slot, -3.0f);

    EXPECT_FALSE (rig.reader.readNodeData (slot, 0x0004, out));
}

TEST (QsSharedMemoryReader, UnmappedOrUnattachedSlotsAndBadIndicesGiveNothing)
{
    ShmReaderRig rig ("ReaderBadIndices");
    juce::ShmPayload out {};

    // Nothing is attached yet, so even plausible slots give no data, and negative or huge ones
    // must fail in the same way instead of being used as an index.
    for (const auto slot : { -1, 0, 63, 64, 1000, std::numeric_limits<int>::min() })
        EXPECT_FALSE (rig.reader.readNodeData (slot, 0x0004, out)) << slot;

    const auto slot = rig.addNode (0x7171);
    auto id = std::uint32_t { 0x7171 };
    ASSERT_EQ (rig.reader.attachShmReader (id), slot);
    rig.publishLevels (slot, -3.0f);

    // A read takes exactly one kind: 0x0000 names none, 0x0006 joins 0x0002 and 0x0004, and 0x8000
    // is one nothing was published for.
    for (const auto kind : { 0x0000, 0x0006, 0x8000 })
        EXPECT_FALSE (rig.reader.readNodeData (slot, static_cast<std::uint16_t> (kind), out)) << kind;

    rig.reader.disconnect (false);
    EXPECT_FALSE (rig.reader.isAttached (slot));
    EXPECT_FALSE (rig.reader.readNodeData (slot, 0x0004, out));
}

TEST (QsSharedMemoryReaderThreaded, AReadWhileTheLockIsHeldExclusivelyFailsAtOnce)
{
    ShmReaderRig rig ("ReaderLockBusy");
    const auto slot = rig.addNode (0x8181);
    auto id = std::uint32_t { 0x8181 };
    ASSERT_EQ (rig.reader.attachShmReader (id), slot);
    rig.publishLevels (slot, -3.0f);

    // Starts as true, so the false expected at the end can only have been written by the read.
    auto result = true;
    {
        // This thread holds the lock while another one reads, and the join stays inside the block
        // so that the lock is held for the whole read. A read that waited for the lock would hang
        // the test here.
        const std::unique_lock held (rig.reader.getLock());
        std::thread readerThread ([&] {
            juce::ShmPayload out {};
            result = rig.reader.readNodeData (slot, 0x0004, out);
        });
        readerThread.join();
    }

    EXPECT_FALSE (result);
}

// A request that asks for several kinds keeps a body of each: the one placed goes into the entry at
// once, and the reader's passes write each in turn, moving on when the node acknowledged the one in
// the entry, or, from a node that acknowledges nothing (built before acknowledgements), after a
// bounded number of writes. A body that withdraws a kind gives it up; the others stay.
TEST (QsSharedMemoryReader, BodiesOfSeveralKindsReachTheNodeInTurn)
{
    constexpr std::uint16_t kmeter = 0x0002, loudness = 0x0010, asked = kmeter | loudness;
    ShmReaderRig rig ("ReaderTurns");
    const auto slot = rig.addNode (0x3333);
    auto id = std::uint32_t { 0x3333 };
    ASSERT_EQ (rig.reader.attachShmReader (id), slot);
    const auto entry = rig.nodeSide.access().registerSubscriber (slot, ShmReaderRig::mainId);
    rig.publishLufs (slot, -20.0f);

    const auto kBody = juce::ShmConfigCodec::makeBody (ShmReaderRig::mainId, kmeter, asked, juce::ShmConfigCodec::encodeKmeter ({ 2, 1, 1, 1, 1, 0, 0 }));
    const auto lufsBody = juce::ShmConfigCodec::makeBody (ShmReaderRig::mainId, loudness, asked,
                                                          juce::ShmConfigCodec::encodeLufs (juce::ShmLufsSettings::nodeDefaults()));
    const juce::ShmRequestBody both[] { kBody, lufsBody };
    // The second argument is placed in the entry at once; the list after it holds one body for
    // each kind, from which later passes take their turns.
    ASSERT_TRUE (rig.reader.setPendingBodies (slot, lufsBody, both));

    const auto inEntry = [&] { return rig.nodeSide.access().readRequestBody (slot, entry).value_or (juce::ShmRequestBody {}); };
    // One pass of the reader. The data is ignored: what counts is that reading also decides which
    // body stands in the entry.
    const auto pass = [&]
    {
        juce::ShmPayload out {};
        rig.reader.readNodeData (slot, loudness, out);
    };

    EXPECT_EQ (inEntry(), lufsBody) << "the body placed, at once";
    pass();
    EXPECT_EQ (inEntry(), lufsBody) << "until the node takes it";

    // The node takes what it reads: the next pass writes the other kind, which then stays until
    // taken; once both are, the last one stays.
    rig.nodeSide.access().acknowledgeRequest (slot, entry, ShmReaderRig::mainId, lufsBody);
    pass();
    EXPECT_EQ (inEntry(), kBody);
    pass();
    EXPECT_EQ (inEntry(), kBody);
    rig.nodeSide.access().acknowledgeRequest (slot, entry, ShmReaderRig::mainId, kBody);
    pass();
    EXPECT_EQ (inEntry(), kBody);

    // Another K-meter setting: only it is new to the node.
    const auto kBody14 = juce::ShmConfigCodec::makeBody (ShmReaderRig::mainId, kmeter, asked, juce::ShmConfigCodec::encodeKmeter ({ 1, 1, 1, 1, 1, 0, 0 }));
    // Only the first K-meter setting differs, 1 instead of 2, which makes it a different body from
    // the one acknowledged. The loudness body is unchanged, so its acknowledgement still counts
    // and it needs no turn.
    const juce::ShmRequestBody changed[] { kBody14, lufsBody };
    ASSERT_TRUE (rig.reader.setPendingBodies (slot, kBody14, changed));

    // Three times the number of writes after which an unacknowledged body gives way, to show that
    // the limit doesn't bring back a body the node has taken already.
    for (int i = 0; i < 3 * juce::QsSharedMemoryReader::writesWithoutAcknowledgement; ++i)
    {
        pass();
        ASSERT_EQ (inEntry(), kBody14) << "pass " << i << ": the node took the loudness body already";
    }

    // A node that never acknowledges gets each body in turn all the same.
    rig.nodeSide.access().clearRequestAcks (slot);
    auto kinds = 0;

    // Room for a full turn of both bodies and two passes to spare. The kinds seen in the entry are
    // gathered as bits, so both having had a turn gives 0x0002 | 0x0010 = 0x0012.
    for (int i = 0; i < 2 * juce::QsSharedMemoryReader::writesWithoutAcknowledgement + 2; ++i)
    {
        pass();
        kinds |= inEntry().kind();
    }

    EXPECT_EQ (kinds, asked);

    // The K-meter withdrawn: its body goes at once, and only the loudness body is written after it.
    const auto withdrawn = juce::ShmConfigCodec::makeBody (ShmReaderRig::mainId, kmeter, loudness, {});
    const auto lufsOnly = juce::ShmConfigCodec::makeBody (ShmReaderRig::mainId, loudness, loudness,
                                                          juce::ShmConfigCodec::encodeLufs (juce::ShmLufsSettings::nodeDefaults()));
    ASSERT_TRUE (rig.reader.setPendingBodies (slot, withdrawn, std::span<const juce::ShmRequestBody> (&lufsOnly, 1)));
    EXPECT_EQ (inEntry(), withdrawn);
    EXPECT_EQ (rig.reader.getPendingBody (slot), withdrawn);
    // Asked without a kind, the reader returns the body placed last; asked for a kind, the one it
    // keeps for later turns. The withdrawal is the former but is not kept as the latter.
    EXPECT_FALSE (rig.reader.getPendingBody (slot, kmeter).has_value());

    // The loudness body has to stand there from the first pass on: a withdrawal gets a single
    // write and doesn't wait for an acknowledgement or the write limit.
    for (int i = 0; i < 2 * juce::QsSharedMemoryReader::writesWithoutAcknowledgement; ++i)
    {
        pass();
        ASSERT_EQ (inEntry(), lufsOnly) << "pass " << i;
    }
}
