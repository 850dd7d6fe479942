/*
 * Drives one segment on the heap through the life of its slots: initialising, claiming,
 * subscribing, publishing, ageing and releasing. A test first claims a slot, because subscriber
 * entries and records belong to one, and then moves the manual clock to let heartbeats and entry
 * time stamps grow old. Where a crashed or competing process is needed, the test writes to the
 * layout directly instead of going through the access object. Records and entries are each guarded
 * by a sequence counter that is odd during a write and even at rest, and several tests check that
 * it never runs backwards.
 */
#include "shared/link/ShmRequestAcks.h"
#include "shared/link/ShmSegmentAccess.h"
#include "shared/link/ShmTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace
{

using juce::ShmLayout;
using juce::ShmPayload;

/** A segment on the heap, initialised at segment second 5000, with a clock that moves only when
    told to. */
class ShmSegmentAccessTest : public ::testing::Test
{
protected:
    std::unique_ptr<juce::ShmSegmentLayout> layout = std::make_unique<juce::ShmSegmentLayout>();
    qs::platform::ManualSegmentClock clock { 5'000'000 };
    // Built from the two members above, so it has to stay declared after them.
    juce::ShmSegmentAccess segment { layout.get(), clock };

    // The new segment is zeroed and therefore not ready, so this call must do the initialising and
    // return true. If it fails, the test body does not run.
    void SetUp() override { ASSERT_TRUE (segment.initialiseIfNotReady()); }

    void advance (std::uint32_t seconds) { clock.advanceSeconds (seconds); }

    // Gives the counter in the raw memory, both to watch it and to leave it odd the way a killed
    // writer would.
    std::uint32_t& recordSequence (int slot, int record)
    {
        return layout->slots[static_cast<std::size_t> (slot)].records[static_cast<std::size_t> (record)].sequence;
    }

    std::uint32_t& entrySequence (int slot, int entry)
    {
        return layout->slots[static_cast<std::size_t> (slot)].entries[static_cast<std::size_t> (entry)].sequence;
    }

    // Consecutive bytes from the seed, wrapping at 256. Two different seeds differ at each index,
    // so a copy mixed from two payloads would not compare equal to either.
    static ShmPayload payloadOf (std::uint8_t seed)
    {
        ShmPayload p;
        for (std::size_t i = 0; i < p.size(); ++i)
            p[i] = static_cast<std::uint8_t> (seed + i);
        return p;
    }

    // The configuration and the request block get different bytes at the same index, so a mix-up
    // of the two shows in the comparison.
    static juce::ShmRequestBody bodyOf (std::uint32_t subscriber, std::uint8_t seed)
    {
        juce::ShmRequestBody body;
        body.subscriberId = subscriber;
        body.kindWord = 0x00140010;
        for (std::size_t i = 0; i < body.configuration.size(); ++i)
            body.configuration[i] = static_cast<std::uint8_t> (seed + i);
        // The request block travels with the body, under the same counter.
        for (std::size_t i = 0; i < body.requestBlock.size(); ++i)
            body.requestBlock[i] = static_cast<std::uint8_t> (0x80 + seed + i);
        return body;
    }

    /** Owns every entry of the slot with fresh time stamps (ids 1..16). */
    void fillEntries (int slot)
    {
        // Free entries are handed out from index 0 upwards, so id 1 gets entry 0 and id 16 gets
        // entry 15. The slot must have no owned entries when this is called.
        for (std::uint32_t id = 1; id <= 16; ++id)
            ASSERT_EQ (segment.registerSubscriber (slot, id), static_cast<int> (id - 1));
    }
};

} // namespace

TEST_F (ShmSegmentAccessTest, AFreshSegmentIsReadyWithEverySlotFree)
{
    EXPECT_TRUE (segment.isReady());
    EXPECT_EQ (segment.state(), ShmLayout::stateReady);
    // A segment that is already ready is left alone, so a second process that attaches does not
    // wipe the first one's data.
    EXPECT_FALSE (segment.initialiseIfNotReady());

    for (int k = 0; k < ShmLayout::numSlots; ++k)
    {
        EXPECT_FALSE (segment.isInUse (k));
        EXPECT_EQ (segment.colour (k), 0xFFE3A018u);
        // The clock stands at 5,000,000 ms, so the slots start with the current second and not
        // with 0.
        EXPECT_EQ (segment.heartbeat (k), 5000u);
        EXPECT_EQ (segment.label (k), "");
        EXPECT_FALSE (segment.hasAnyRecord (k));
    }
}

TEST_F (ShmSegmentAccessTest, ASegmentThatIsNotReadyOrNotOursIsInitialisedAgain)
{
    const auto slot = segment.claimSlot (42, 0);
    segment.setLabel (slot, "old");
    // The kind 0x0004 has bit 2 set, which selects record 2; its counter is remembered next.
    segment.publishRecord (slot, 0x00040004, payloadOf (1));
    const auto sequenceBefore = recordSequence (slot, 2);

    struct Damage
    {
        const char* what;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*apply) (juce::ShmSegmentHeader&);
    };

    const Damage damages[] = {
        { "left in state 1", [] (juce::ShmSegmentHeader& h) { h.state = ShmLayout::stateInitialising; } },
        { "state 0", [] (juce::ShmSegmentHeader& h) { h.state = ShmLayout::stateNew; } },
        { "foreign magic", [] (juce::ShmSegmentHeader& h) { h.magic[3] = 'X'; } },
        { "other version", [] (juce::ShmSegmentHeader& h) { h.version = 7; } },
        { "other size", [] (juce::ShmSegmentHeader& h) { h.size = 4096; } },
        { "unknown state", [] (juce::ShmSegmentHeader& h) { h.state = 77; } },
    };

    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.what);
        damage.apply (layout->header);
        EXPECT_FALSE (segment.isReady());

        // Moving the clock makes the heartbeat check below meaningful: a slot that kept its former
        // second would no longer match now().
        advance (1);
        EXPECT_TRUE (segment.initialiseIfNotReady());
        EXPECT_TRUE (segment.isReady());
        EXPECT_FALSE (segment.isInUse (slot));
        EXPECT_EQ (segment.label (slot), "");
        EXPECT_EQ (segment.heartbeat (slot), segment.now());

        // Counters move on, even, and never back to a value a reader may hold from before.
        EXPECT_GT (recordSequence (slot, 2), sequenceBefore);
        EXPECT_EQ (recordSequence (slot, 2) % 2, 0u);
    }
}

TEST_F (ShmSegmentAccessTest, AClaimReturnsTheOwnSlotUnchangedOrClaimsAndClearsAFreeOne)
{
    const auto first = segment.claimSlot (0xA1, 0);
    ASSERT_EQ (first, 0);
    EXPECT_TRUE (segment.isInUse (first));
    EXPECT_EQ (segment.instanceId (first), 0xA1u);

    segment.setLabel (first, "Bass");
    segment.setColour (first, 0xFF112233);
    segment.setStereo (first, true);
    const auto entry = segment.registerSubscriber (first, 7);
    segment.writeRequestBody (first, entry, 7, bodyOf (7, 3));
    segment.publishRecord (first, 0x00100010, payloadOf (9));

    // Claiming again with the same instance id has to be free of side effects: the label and the
    // subscriber's request stay in place.
    EXPECT_EQ (segment.claimSlot (0xA1, 0), first);
    EXPECT_EQ (segment.label (first), "Bass");
    EXPECT_TRUE (segment.readRequestBody (first, entry).has_value());

    // Released, then claimed by another node: nothing of the old one is left.
    advance (30);
    // After 30 seconds the kept heartbeat is far past the ten-second limit, so the next claim has
    // to write a new one or its node would count as dead from the start.
    segment.clearNodeSlot (first);
    EXPECT_FALSE (segment.isInUse (first));
    EXPECT_EQ (segment.heartbeat (first), 5000u) << "a release keeps the heartbeat";

    ASSERT_EQ (segment.claimSlot (0xB2, 0x99), first);
    EXPECT_EQ (segment.instanceId (first), 0xB2u);
    EXPECT_EQ (segment.parentId (first), 0x99u);
    EXPECT_EQ (segment.label (first), "");
    EXPECT_EQ (segment.colour (first), 0xFFE3A018u);
    EXPECT_FALSE (segment.isStereo (first));
    // A claim of a free slot also drops the former node's subscribers; they have to register
    // again.
    EXPECT_EQ (segment.subscriberId (first, entry), 0u);
    EXPECT_FALSE (segment.hasAnyRecord (first));

    // The claim makes the slot alive at once, whatever the heartbeat it kept from before.
    EXPECT_EQ (segment.heartbeat (first), segment.now());
    EXPECT_TRUE (segment.isAlive (first));
}

TEST_F (ShmSegmentAccessTest, AFullTableRefusesAClaimUntilASlotIsReleased)
{
    // The clock does not move here, so all 64 nodes stay alive and none of their slots can be
    // taken over.
    for (std::uint32_t id = 1; id <= 64; ++id)
        ASSERT_EQ (segment.claimSlot (id, 0), static_cast<int> (id - 1));

    EXPECT_EQ (segment.claimSlot (100, 0), -1);

    // Opens a gap in the middle of the full table; the waiting node must land in exactly this
    // slot.
    segment.clearNodeSlot (17);
    EXPECT_EQ (segment.claimSlot (100, 0), 17);
}

TEST_F (ShmSegmentAccessTest, ACloneTakesAnotherClonesSlotOnlyWhenThatNodeIsDead)
{
    // The second argument is the parent id that the clones share; it is what makes one clone's
    // slot a candidate for another.
    const auto firstClone = segment.claimSlot (0x1111, 0x5000);

    // A live clone of the same parent keeps its slot; the second one gets its own.
    const auto secondClone = segment.claimSlot (0x2222, 0x5000);
    EXPECT_NE (secondClone, firstClone);
    EXPECT_EQ (segment.instanceId (firstClone), 0x1111u);

    const auto subscriber = segment.registerSubscriber (firstClone, 9);

    // The first clone dies; a third clone takes its slot over, subscribers and all.
    advance (10);
    // Only the second clone ticks, so after ten seconds the first is the single dead clone of this
    // parent.
    segment.storeHeartbeat (secondClone);
    ASSERT_FALSE (segment.isAlive (firstClone));

    // Free slots are still left, yet the dead clone's slot is chosen.
    EXPECT_EQ (segment.claimSlot (0x3333, 0x5000), firstClone);
    EXPECT_EQ (segment.instanceId (firstClone), 0x3333u);
    EXPECT_TRUE (segment.isAlive (firstClone));
    // Unlike the claim of a free slot, a take-over keeps the entries, so the subscriber need not
    // register again.
    EXPECT_EQ (segment.subscriberId (firstClone, subscriber), 9u);
}

TEST_F (ShmSegmentAccessTest, TheSweepReleasesOnlyTheDeadNodeItSaw)
{
    const auto live = segment.claimSlot (0x1111, 0);
    const auto dead = segment.claimSlot (0x2222, 0x5000);
    const auto beingClaimed = segment.claimSlot (0x3333, 0);
    segment.registerSubscriber (dead, 9);
    segment.publishRecord (dead, 0x00040004, payloadOf (1));
    segment.setLabel (dead, "Dead");

    advance (10);
    // All three heartbeats are ten seconds old by now; this one is renewed so that the sweep has a
    // live node to spare.
    segment.storeHeartbeat (live);
    // Imitates the middle of a claim by another process: the slot is marked as used but its id is
    // not there yet. Its heartbeat is old, so only the missing id can hold the sweep back.
    std::atomic_ref<std::uint32_t> (layout->slots[static_cast<std::size_t> (beingClaimed)].instanceId).store (0);

    EXPECT_FALSE (segment.releaseDeadSlot (live));
    EXPECT_FALSE (segment.releaseDeadSlot (beingClaimed)) << "a slot in use that shows no id is someone else's business";
    EXPECT_TRUE (segment.isInUse (beingClaimed));
    // Indices just outside 0 to 63 are refused instead of reaching memory beyond the table.
    EXPECT_FALSE (segment.releaseDeadSlot (-1));
    EXPECT_FALSE (segment.releaseDeadSlot (64));

    ASSERT_TRUE (segment.releaseDeadSlot (dead));
    EXPECT_FALSE (segment.isInUse (dead));
    EXPECT_EQ (segment.instanceId (dead), 0u);
    EXPECT_EQ (segment.parentId (dead), 0u);
    EXPECT_EQ (segment.label (dead), "");
    EXPECT_EQ (segment.subscriberId (dead, 0), 0u);
    // Record 2 held the published kind 0x0004; cleared flags keep a later reader from taking the
    // dead node's data.
    EXPECT_EQ (segment.recordFlags (dead, 2), 0u);
    EXPECT_FALSE (segment.releaseDeadSlot (dead)) << "released once";
    EXPECT_TRUE (segment.isInUse (live));
}

TEST_F (ShmSegmentAccessTest, ANodeWhoseHeartbeatComesBackWhileTheSweepReleasesItKeepsItsSlot)
{
    /** The segment clock, which calls `onRead` at its second reading: the sweep's look again. */
    struct HookedClock final : qs::platform::SegmentClock
    {
        // The method is const in the interface, hence the mutable counter. The hook runs before
        // the time is returned, so what it changes is already in place when the sweep evaluates
        // this reading.
        std::uint32_t milliseconds() const noexcept override
        {
            if (++reads == 2 && onRead)
                onRead();

            return ms;
        }

        std::uint32_t ms = 0;
        mutable int reads = 0;
        std::function<void()> onRead;
    };

    HookedClock hooked;
    // A second access object over the same memory. Calls through segment use the fixture's clock
    // and therefore do not add to the reads counted here.
    juce::ShmSegmentAccess sweep { layout.get(), hooked };
    const auto slot = segment.claimSlot (0x4444, 0);
    segment.registerSubscriber (slot, 9);
    advance (10);
    // Copied after the advance, so the first reading finds the heartbeat ten seconds old and the
    // sweep begins its release.
    hooked.ms = clock.milliseconds();

    // The stalled node ticks again right after the sweep exchanged its id.
    hooked.onRead = [&] { EXPECT_EQ (segment.instanceId (slot), 0u); segment.storeHeartbeat (slot); };
    // The sweep works in steps: it finds the node dead, exchanges the id for 0, and looks at the
    // heartbeat once more. The hook renews the heartbeat in between, so the release is abandoned.
    EXPECT_FALSE (sweep.releaseDeadSlot (slot));
    // Exactly two readings prove that the hook ran at the intended moment and not in some later
    // check.
    EXPECT_EQ (hooked.reads, 2);

    EXPECT_TRUE (segment.isInUse (slot));
    // The id taken away for the moment is put back, and the subscriber below is still there, so
    // nothing was cleared before the second look.
    EXPECT_EQ (segment.instanceId (slot), 0x4444u);
    EXPECT_EQ (segment.subscriberId (slot, 0), 9u);
}

TEST_F (ShmSegmentAccessTest, NodesLiveWhileTheirHeartbeatIsUnderTenSecondsOld)
{
    const auto slot = segment.claimSlot (5, 0);

    struct Case
    {
        const char* what;
        std::uint32_t heartbeatMs; // clock reading when the node ticked
        std::uint32_t nowMs;
        bool alive;
    };

    // This lies 3001 ms before the 32-bit counter wraps, so a reading of 5000 is 8001 ms later and
    // one of 10,000 is 13,001 ms later.
    constexpr std::uint32_t beforeWrap = 0xFFFFFFFFu - 3'000u;

    // The limit itself counts as dead: 9 s is alive, 10 s is not. A heartbeat slightly ahead of
    // now is alive, although a bare unsigned subtraction would give it an enormous age.
    const Case cases[] = {
        { "9 s", 100'000'000, 100'009'000, true },
        { "10 s", 100'000'000, 100'010'000, false },
        { "equal", 100'000'000, 100'000'000, true },
        { "ahead of now", 100'005'000, 100'000'000, true },
        { "8 s across the wrap", beforeWrap, 5'000, true },
        { "13 s across the wrap", beforeWrap, 10'000, false },
        { "49 days old, 'ahead' in plain numbers", 2'000'000'000, 1'000'000, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The clock is set outright instead of advanced, because some cases need a now that is
        // numerically smaller than the tick.
        clock.setMilliseconds (c.heartbeatMs);
        segment.storeHeartbeat (slot);
        clock.setMilliseconds (c.nowMs);
        EXPECT_EQ (segment.isAlive (slot), c.alive);
    }

    EXPECT_FALSE (segment.isAlive (-1));
    EXPECT_FALSE (segment.isAlive (64));
}

TEST_F (ShmSegmentAccessTest, ASubscriberKeepsItsEntryAndTakesOverOnlyEntriesStaleForMoreThan300Seconds)
{
    const auto slot = segment.claimSlot (5, 0);

    const auto entry = segment.registerSubscriber (slot, 77);
    ASSERT_EQ (entry, 0);
    ASSERT_TRUE (segment.writeRequestBody (slot, entry, 77, bodyOf (77, 1)));

    // The same id again: the same entry, refreshed, its body kept.
    advance (100);
    // Registering doubles as a renewal: the time stamp moves to now, while index and body stay as
    // they were.
    EXPECT_EQ (segment.registerSubscriber (slot, 77), entry);
    EXPECT_EQ (segment.entryTimestamp (slot, entry), segment.now());
    EXPECT_EQ (segment.readRequestBody (slot, entry), bodyOf (77, 1));

    // Release and claim empty all 16 entries, which the helper needs to give ids 1 to 16 to
    // entries 0 to 15.
    segment.clearNodeSlot (slot);
    ASSERT_EQ (segment.claimSlot (5, 0), slot);
    fillEntries (slot);
    EXPECT_EQ (segment.registerSubscriber (slot, 99), -1);
    // Entry 4 belongs to id 5. It gets a body with content so that the clearing at the take-over
    // can be seen.
    ASSERT_TRUE (segment.writeRequestBody (slot, 4, 5, bodyOf (5, 8)));

    // Every entry but entry 4 stays fresh; entry 4 ages.
    const auto refreshAllBut = [&] (int stale)
    {
        // Entry j is owned by id j + 1, and that id has to be passed because a renewal under
        // another id is refused.
        for (int j = 0; j < 16; ++j)
            if (j != stale)
                segment.refreshEntry (slot, j, static_cast<std::uint32_t> (j + 1));
    };

    advance (300);
    // Entry 4 is now exactly 300 s old, the last age at which it still belongs to its owner.
    refreshAllBut (4);
    EXPECT_EQ (segment.registerSubscriber (slot, 99), -1) << "300 s old is not stale";
    EXPECT_TRUE (segment.isEntryActive (slot, 4));

    advance (1);
    refreshAllBut (4);
    EXPECT_FALSE (segment.isEntryActive (slot, 4));
    EXPECT_EQ (segment.registerSubscriber (slot, 99), 4) << "301 s old is taken over";
    EXPECT_EQ (segment.subscriberId (slot, 4), 99u);
    EXPECT_TRUE (segment.isEntryActive (slot, 4));
    EXPECT_EQ (segment.readRequestBody (slot, 4), (juce::ShmRequestBody {})) << "the body is cleared";

    // Id 0 stands for a free entry, so it cannot be registered as a subscriber.
    EXPECT_EQ (segment.registerSubscriber (slot, 0), -1);
    EXPECT_EQ (segment.registerSubscriber (-1, 1), -1);
    EXPECT_EQ (segment.registerSubscriber (64, 1), -1);
}

TEST_F (ShmSegmentAccessTest, EntriesGoStaleAcrossTheClockWrap)
{
    const auto slot = segment.claimSlot (5, 0);
    // About 100 s before the wrap: the entries are stamped on one side of it and judged on the
    // other.
    clock.setMilliseconds (0xFFFFFFFFu - 100'000u);
    fillEntries (slot);

    // 250 s later, across the wrap: still fresh. 310 s later: stale, where a plain unsigned
    // comparison would take the old time stamps for times ahead of now, fresh for 49 days.
    clock.setMilliseconds (150'000);
    EXPECT_TRUE (segment.isEntryActive (slot, 0));
    EXPECT_EQ (segment.registerSubscriber (slot, 99), -1);

    // 100 s before the wrap plus 210 s after it make 310 s, past the limit of 300.
    clock.setMilliseconds (210'000);
    EXPECT_FALSE (segment.isEntryActive (slot, 0));
    EXPECT_EQ (segment.registerSubscriber (slot, 99), 0);
}

TEST_F (ShmSegmentAccessTest, SavedSubscribersComeBackIntoFreeEntriesWithFreshTimeStamps)
{
    const auto slot = segment.claimSlot (5, 0);
    ASSERT_EQ (segment.registerSubscriber (slot, 500), 0);

    // Four more ids than there are entries, so the surplus at the end has nowhere to go.
    std::vector<std::uint32_t> twenty;
    for (std::uint32_t i = 0; i < 20; ++i)
        twenty.push_back (1000 + i);

    advance (1000);
    segment.restoreSubscriberIds (slot, twenty);

    // The owner of entry 0 is itself 1000 s old and stale by now, yet restoring does not push it
    // out; only free entries are filled.
    EXPECT_EQ (segment.subscriberId (slot, 0), 500u) << "an entry owned meanwhile keeps its owner";

    for (int j = 1; j < 16; ++j)
    {
        // Ids keep their index in the saved list: entry j gets 1000 + j. Id 1000 is lost because
        // entry 0 is taken, and 1016 to 1019 lie past the last entry.
        EXPECT_EQ (segment.subscriberId (slot, j), 1000u + static_cast<std::uint32_t> (j));
        EXPECT_TRUE (segment.isEntryActive (slot, j)) << "restored entries are never owned and stale";
    }

    segment.clearNodeSlot (slot);
    ASSERT_EQ (segment.claimSlot (5, 0), slot);
    // The 0 in the middle is a gap and has to stay one; closing it up would move 33 to another
    // entry.
    const std::uint32_t three[] = { 31, 0, 33 };
    segment.restoreSubscriberIds (slot, three);
    EXPECT_EQ (segment.readSubscriberIds (slot), (std::vector<std::uint32_t> { 31, 0, 33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));

    // A slot out of range gives an empty list, which a caller can tell from a slot with 16 free
    // entries.
    EXPECT_TRUE (segment.readSubscriberIds (64).empty());
}

TEST_F (ShmSegmentAccessTest, RequestBodiesBelongToTheirOwner)
{
    const auto slot = segment.claimSlot (5, 0);
    const auto entry = segment.registerSubscriber (slot, 10);

    EXPECT_TRUE (segment.writeRequestBody (slot, entry, 10, bodyOf (10, 4)));
    EXPECT_EQ (segment.readRequestBody (slot, entry), bodyOf (10, 4));

    // Id 11 does not own the entry, so writing, renewing and leaving are all refused and the
    // owner's body stays as it was.
    EXPECT_FALSE (segment.writeRequestBody (slot, entry, 11, bodyOf (11, 5)));
    EXPECT_FALSE (segment.refreshEntry (slot, entry, 11));
    EXPECT_FALSE (segment.leaveEntry (slot, entry, 11));
    EXPECT_EQ (segment.readRequestBody (slot, entry), bodyOf (10, 4));

    // Leaving clears the body and frees the entry for another main plug-in at once.
    EXPECT_TRUE (segment.leaveEntry (slot, entry, 10));
    EXPECT_EQ (segment.subscriberId (slot, entry), 0u);
    EXPECT_EQ (segment.entryTimestamp (slot, entry), 0u);
    EXPECT_EQ (segment.readRequestBody (slot, entry), (juce::ShmRequestBody {}));
    EXPECT_EQ (segment.registerSubscriber (slot, 11), entry);

    // A bad index gives no body at all, unlike a free entry, which gives an empty one.
    EXPECT_FALSE (segment.readRequestBody (slot, 16).has_value());
    EXPECT_FALSE (segment.readRequestBody (slot, -1).has_value());
}

// The node acknowledges in an entry the body of each kind it took from it: only for the entry's
// owner and a kind with settings; the owner's id goes into the digest, and whatever clears the body
// (leaving, a take-over, a claim), the node withdrawing those of some kinds or starting afresh clears
// the acknowledgements.
TEST_F (ShmSegmentAccessTest, AcknowledgementsBelongToTheEntrysOwnerAndGoWithItsBody)
{
    const auto slot = segment.claimSlot (5, 0);
    const auto entry = segment.registerSubscriber (slot, 10);
    // The kind word asks for kind 0x0002 and has 0x0012 in its upper half.
    auto kmeter = juce::ShmRequestBody { 10, 0x00120002u, {}, 0, {} };
    kmeter.configuration[0] = 2;
    auto loudness = kmeter;
    // Owner and configuration are the same as before and only the kind word differs, so the
    // digests can only differ because the kind word goes into them.
    loudness.kindWord = 0x00120010u;

    EXPECT_TRUE (segment.acknowledgeRequest (slot, entry, 10, kmeter));
    EXPECT_TRUE (segment.acknowledgeRequest (slot, entry, 10, loudness));
    // One entry holds an acknowledgement for each kind side by side; the second one did not
    // replace the first.
    EXPECT_EQ (segment.requestAck (slot, entry, 0x0002), juce::ShmRequestAcks::digestOf (kmeter));
    EXPECT_EQ (segment.requestAck (slot, entry, 0x0010), juce::ShmRequestAcks::digestOf (loudness));
    EXPECT_NE (juce::ShmRequestAcks::digestOf (kmeter), juce::ShmRequestAcks::digestOf (loudness));

    auto otherOwner = kmeter;
    otherOwner.subscriberId = 11;
    auto otherSetting = kmeter;
    otherSetting.configuration[0] = 1;
    EXPECT_NE (juce::ShmRequestAcks::digestOf (otherOwner), juce::ShmRequestAcks::digestOf (kmeter));
    EXPECT_NE (juce::ShmRequestAcks::digestOf (otherSetting), juce::ShmRequestAcks::digestOf (kmeter));

    // Not the owner's, a kind without settings, indices out of range: nothing.
    EXPECT_FALSE (segment.acknowledgeRequest (slot, entry, 11, otherOwner));
    // This local body hides the fixture's clock for the rest of the test; advance() still moves
    // the fixture's.
    auto clock = kmeter;
    clock.kindWord = 0x00010001u;
    EXPECT_FALSE (segment.acknowledgeRequest (slot, entry, 10, clock));
    EXPECT_FALSE (segment.acknowledgeRequest (slot, 16, 10, kmeter));
    // 0 is the answer for no acknowledgement, and it also covers indices out of range and a
    // question about two kinds at once.
    EXPECT_EQ (segment.requestAck (slot, 16, 0x0002), 0u);
    EXPECT_EQ (segment.requestAck (-1, entry, 0x0002), 0u);
    EXPECT_EQ (segment.requestAck (slot, entry, 0x0006), 0u);

    // The node withdraws those of some kinds (the entry no longer asks for them): only the owner's,
    // only those kinds.
    segment.withdrawAcknowledgements (slot, entry, 11, 0x0002);
    EXPECT_EQ (segment.requestAck (slot, entry, 0x0002), juce::ShmRequestAcks::digestOf (kmeter));
    // The last argument is a set of kinds: 0x0002 and 0x0008 are withdrawn, while 0x0010 is not in
    // it and stays.
    segment.withdrawAcknowledgements (slot, entry, 10, 0x0002 | 0x0008);
    EXPECT_EQ (segment.requestAck (slot, entry, 0x0002), 0u);
    EXPECT_EQ (segment.requestAck (slot, entry, 0x0010), juce::ShmRequestAcks::digestOf (loudness));
    segment.withdrawAcknowledgements (slot, 16, 10, 0xFFFF);
    // Put back so that the clearing that follows has something to remove.
    EXPECT_TRUE (segment.acknowledgeRequest (slot, entry, 10, kmeter));

    // The node starts afresh: none.
    segment.clearRequestAcks (slot);
    EXPECT_EQ (segment.requestAck (slot, entry, 0x0002), 0u);

    // The owner leaves: none for the next owner.
    EXPECT_TRUE (segment.acknowledgeRequest (slot, entry, 10, kmeter));
    EXPECT_TRUE (segment.leaveEntry (slot, entry, 10));
    EXPECT_EQ (segment.requestAck (slot, entry, 0x0002), 0u);

    // A stale entry taken over by another main (every entry held): none either.
    for (std::uint32_t owner = 100; owner < 100 + ShmLayout::numEntries; ++owner)
        ASSERT_GE (segment.registerSubscriber (slot, owner), 0);

    auto held = kmeter;
    // The loop gave owner 100 + j to entry j, so this is the id that now owns the entry under
    // test.
    held.subscriberId = 100 + static_cast<std::uint32_t> (entry);
    EXPECT_TRUE (segment.acknowledgeRequest (slot, entry, held.subscriberId, held));
    // One second past the limit makes all 16 entries stale; the new subscriber then gets the first
    // of them, which is the entry with the acknowledgement.
    advance (301);
    ASSERT_EQ (segment.registerSubscriber (slot, 12), entry);
    EXPECT_EQ (segment.requestAck (slot, entry, 0x0002), 0u);
}

TEST_F (ShmSegmentAccessTest, TheKindWordChoosesTheRecord)
{
    const auto slot = segment.claimSlot (5, 0);

    struct Case
    {
        std::uint32_t kindWord;
        int record; // -1: nothing written
    };

    // The record number is the position of the lowest set bit in the lower half: 0x0010 is bit 4,
    // 0x0400 is bit 10, and 0x0006 has bits 1 and 2, so record 1.
    const Case cases[] = {
        { 0x00100010, 4 },
        { 0x00020002, 1 },
        { 0x04000400, 10 },
        { 0x00040006, 1 },  // the lowest kind bit decides
        { 0x00000000, -1 },
        { 0xFFFF0000, -1 }, // only the enable mask: nothing
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kindWord);
        // Release and claim reset the flags of all records; otherwise those of the case before
        // would still be set in the check below.
        segment.clearNodeSlot (slot);
        ASSERT_EQ (segment.claimSlot (5, 0), slot);

        EXPECT_EQ (segment.publishRecord (slot, c.kindWord, payloadOf (3)), c.record >= 0);

        // The whole kind word, mask included, must appear in the one chosen record and in no
        // other.
        for (int r = 0; r < 16; ++r)
            EXPECT_EQ (segment.recordFlags (slot, r), r == c.record ? c.kindWord : 0u);
    }

    segment.clearNodeSlot (slot);
    EXPECT_FALSE (segment.publishRecord (slot, 0x00100010, payloadOf (3))) << "a free slot takes no record";
    EXPECT_FALSE (segment.publishRecord (64, 0x00100010, payloadOf (3)));
}

TEST_F (ShmSegmentAccessTest, AReaderGetsTheRecordOfTheKindItAskedFor)
{
    const auto slot = segment.claimSlot (5, 0);
    ShmPayload out {};

    EXPECT_FALSE (segment.readRecord (slot, 0x0010, out)) << "nothing written yet";

    segment.publishRecord (slot, 0x00100010, payloadOf (6));
    ASSERT_TRUE (segment.readRecord (slot, 0x0010, out));
    EXPECT_EQ (out, payloadOf (6));

    // A record whose flags carry another kind gives no data, even with an even counter.
    layout->slots[static_cast<std::size_t> (slot)].records[4].flags = 0x00100020;
    // A reader therefore has to compare the flags with the kind it asked for, and not rely on the
    // counter alone.
    EXPECT_FALSE (segment.readRecord (slot, 0x0010, out));

    // Kind 0x0004 would be record 2, which was never written; the next two questions do not name
    // exactly one kind.
    EXPECT_FALSE (segment.readRecord (slot, 0x0004, out));
    EXPECT_FALSE (segment.readRecord (slot, 0x0014, out)) << "two kinds at once";
    EXPECT_FALSE (segment.readRecord (slot, 0, out));

    segment.clearNodeSlot (slot);
    segment.publishRecord (slot, 0x00100010, payloadOf (6));
    EXPECT_FALSE (segment.readRecord (slot, 0x0010, out)) << "a free slot has no data";
}

TEST_F (ShmSegmentAccessTest, AWriterThatDiedMidWriteNeverBlocksAReader)
{
    const auto slot = segment.claimSlot (5, 0);
    const auto entry = segment.registerSubscriber (slot, 10);
    segment.publishRecord (slot, 0x00040004, payloadOf (1));
    segment.writeRequestBody (slot, entry, 10, bodyOf (10, 1));

    // Both counters left odd, as by a process killed between its two increments.
    ++recordSequence (slot, 2);
    ++entrySequence (slot, entry);

    ShmPayload out {};
    // An odd counter means a write in progress. The reader gives up and reports no data instead of
    // waiting for a writer that may be gone.
    EXPECT_FALSE (segment.readRecord (slot, 0x0004, out));
    EXPECT_FALSE (segment.readRequestBody (slot, entry).has_value());

    // The next writer steps over the dead one's odd value, and readers get data again.
    const auto oddRecord = recordSequence (slot, 2);
    // Two plain increments from an odd value would end on an odd value again, and readers would
    // stay locked out. The writer has to bring the counter to a higher, even one.
    segment.publishRecord (slot, 0x00040004, payloadOf (2));
    EXPECT_GT (recordSequence (slot, 2), oddRecord);
    EXPECT_EQ (recordSequence (slot, 2) % 2, 0u);
    ASSERT_TRUE (segment.readRecord (slot, 0x0004, out));
    EXPECT_EQ (out, payloadOf (2));

    segment.writeRequestBody (slot, entry, 10, bodyOf (10, 2));
    EXPECT_EQ (segment.readRequestBody (slot, entry), bodyOf (10, 2));
}

TEST_F (ShmSegmentAccessTest, CountersOnlyEverGoUpAndRestEven)
{
    const auto slot = segment.claimSlot (5, 0);
    // Later steps register id 10 again and go on using this index, which works because the first
    // free entry is handed out.
    const auto entry = segment.registerSubscriber (slot, 10);

    // Counter 4 is the one to watch, as the steps below publish with kind 0x0010.
    std::uint32_t lastRecord = recordSequence (slot, 4);
    std::uint32_t lastEntry = entrySequence (slot, entry);

    // A reader that took its first counter reading before any of these steps must never see the
    // same value again afterwards: a release, a claim and a publish between its two readings
    // would otherwise hand it a copy that mixes two nodes' data.
    const std::function<void()> steps[] = {
        [&] { segment.publishRecord (slot, 0x00100010, payloadOf (1)); },
        [&] { segment.writeRequestBody (slot, entry, 10, bodyOf (10, 1)); },
        [&] { segment.clearNodeSlot (slot); },
        [&] { segment.claimSlot (6, 0); },
        [&] { segment.registerSubscriber (slot, 10); },
        [&] { segment.publishRecord (slot, 0x00100010, payloadOf (1)); },
        [&] { segment.leaveEntry (slot, entry, 10); },
        [&] { segment.registerSubscriber (slot, 10); },
        [&] { layout->header.state = 1; segment.initialiseIfNotReady(); },
    };

    for (std::size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE (i);
        steps[i]();

        const auto record = recordSequence (slot, 4);
        const auto entryCounter = entrySequence (slot, entry);
        // Equal is allowed because a step need not touch both counters; publishing a record, for
        // instance, has no business with the entry.
        EXPECT_GE (record, lastRecord);
        EXPECT_GE (entryCounter, lastEntry);
        EXPECT_EQ (record % 2, 0u);
        EXPECT_EQ (entryCounter % 2, 0u);
        lastRecord = record;
        lastEntry = entryCounter;
    }

    // Counters that never moved would pass all the checks in the loop, so this makes sure they
    // did.
    EXPECT_GT (lastRecord, 0u);
    EXPECT_GT (lastEntry, 0u);
}

TEST_F (ShmSegmentAccessTest, LabelsStayWithin31BytesOfWholeCharacters)
{
    const auto slot = segment.claimSlot (5, 0);

    // The field has 32 bytes and the last is kept for the terminator, so 40 characters are cut to
    // 31.
    segment.setLabel (slot, std::string (40, 'n'));
    EXPECT_EQ (segment.label (slot), std::string (31, 'n'));

    // 30 letters and a two-byte character make 32 bytes. A cut at 31 would leave half of the
    // character, so it goes as a whole.
    segment.setLabel (slot, std::string (30, 'n') + "\xC3\xA9");
    EXPECT_EQ (segment.label (slot), std::string (30, 'n'));

    // A label torn by two writers, or damaged: 32 bytes without a terminator and a broken character.
    auto& raw = layout->slots[static_cast<std::size_t> (slot)].label;
    raw.fill ('z');
    // 0xE2 opens a three-byte character but no continuation byte follows, so the label ends in
    // front of it, after 10 letters.
    raw[10] = 0xE2;
    raw[11] = 'a';
    EXPECT_EQ (segment.label (slot), std::string (10, 'z'));
    // The raw byte 31 is still a z; the copy handed out is terminated all the same.
    EXPECT_EQ (segment.labelBytes (slot)[31], 0);

    EXPECT_EQ (segment.label (-1), "");
    segment.setLabel (64, "nothing");
}

TEST_F (ShmSegmentAccessTest, FindingByIdLooksOnlyAtSlotsInUse)
{
    const auto a = segment.claimSlot (0xAA, 0x11);
    const auto b = segment.claimSlot (0xBB, 0x11);

    EXPECT_FALSE (segment.isInstanceIdInUse (0)) << "free slots hold id 0";
    EXPECT_TRUE (segment.isInstanceIdInUse (0xBB));

    // A negative start counts as the beginning of the table, while one past the end finds nothing.
    EXPECT_EQ (segment.findSlotById (0xBB, -7), b);
    EXPECT_EQ (segment.findSlotById (0xBB, b + 1), -1);
    EXPECT_EQ (segment.findSlotById (0xBB, 99), -1);
    EXPECT_EQ (segment.findSlotById (0, 0), -1);
    EXPECT_EQ (segment.findSlotByParentId (0x11, 0), a);
    // Starting one past the last hit is how a caller walks through all clones of a parent.
    EXPECT_EQ (segment.findSlotByParentId (0x11, a + 1), b);
    EXPECT_EQ (segment.findSlotByParentId (0, 0), -1);

    segment.clearNodeSlot (b);
    EXPECT_FALSE (segment.isInstanceIdInUse (0xBB));
    // The released clone drops out of the search at once, which ends the walk with -1.
    EXPECT_EQ (segment.findSlotByParentId (0x11, a + 1), -1);
}

TEST_F (ShmSegmentAccessTest, HeaderFlagsAndCounts)
{
    // A reader heartbeat that was never written counts as stale on a mapped segment.
    EXPECT_TRUE (segment.isReaderHeartbeatStale()) << "no main plug-in has written one";
    segment.storeReaderHeartbeat();
    advance (2);
    EXPECT_FALSE (segment.isReaderHeartbeatStale());
    advance (1);
    // The limit for readers is shorter than the one for nodes: 2 s is still fresh, 3 s is stale.
    EXPECT_TRUE (segment.isReaderHeartbeatStale());

    segment.setClosing (true);
    EXPECT_TRUE (segment.isClosing());
    segment.setClosing (false);
    EXPECT_FALSE (segment.isClosing());

    // One attach and two detaches: the surplus detach has to stop at 0 instead of wrapping or
    // going negative.
    juce::ShmSegmentAccess::countAttach (layout.get());
    juce::ShmSegmentAccess::countDetach (layout.get());
    juce::ShmSegmentAccess::countDetach (layout.get());
    EXPECT_EQ (segment.attachCount(), 0) << "never below 0";

    // An access object without memory still answers: nothing is ready, nothing is found, and the
    // reader heartbeat is not reported as stale, unlike on a mapped segment where none was
    // written.
    const juce::ShmSegmentAccess unmapped (nullptr, clock);
    EXPECT_FALSE (unmapped.isMapped());
    EXPECT_FALSE (unmapped.isReady());
    EXPECT_FALSE (unmapped.isReaderHeartbeatStale());
    EXPECT_EQ (unmapped.findSlotById (1, 0), -1);
}
