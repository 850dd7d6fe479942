// Writers and readers of the segment on separate threads, as they run in separate processes. No
// test waits for time to pass: threads hand over through atomics, and every check is one that a
// correct implementation can never fail, whatever the interleaving.

#include "shared/link/ShmSegmentAccess.h"
#include "shared/link/ShmTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace
{

using juce::ShmLayout;
using juce::ShmPayload;

/** A payload whose bytes all follow from its first eight: a torn copy cannot pass the check. */
ShmPayload payloadNumber (std::uint64_t n)
{
    ShmPayload p;
    std::memcpy (p.data(), &n, sizeof (n));

    for (std::size_t i = sizeof (n); i < p.size(); ++i)
        p[i] = static_cast<std::uint8_t> (n * 131 + i * 7);

    return p;
}

bool isWhole (const ShmPayload& p)
{
    std::uint64_t n = 0;
    std::memcpy (&n, p.data(), sizeof (n));
    return p == payloadNumber (n);
}

struct Segment
{
    std::unique_ptr<juce::ShmSegmentLayout> layout = std::make_unique<juce::ShmSegmentLayout>();
    qs::platform::ManualSegmentClock clock { 50'000'000 };
    juce::ShmSegmentAccess access { layout.get(), clock };

    Segment() { access.initialiseIfNotReady(); }
};

} // namespace

TEST (ShmSegmentThreaded, ARecordReaderNeverAcceptsATornPayload)
{
    Segment s;
    const auto slot = s.access.claimSlot (1, 0);
    s.access.publishRecord (slot, 0x00100010, payloadNumber (0));

    // The writer rewrites the record until the reader has made all its reads.
    std::atomic<bool> reading { true };
    std::atomic<std::uint64_t> published { 0 };

    std::thread writer ([&]
    {
        for (std::uint64_t n = 1; reading.load (std::memory_order_relaxed); ++n)
        {
            s.access.publishRecord (slot, 0x00100010, payloadNumber (n));
            published.store (n, std::memory_order_release);
        }
    });

    std::uint64_t accepted = 0;
    std::uint64_t torn = 0;
    std::uint64_t lastSeen = 0;
    ShmPayload out {};

    for (int read = 0; read < 2'000'000; ++read)
    {
        if (! s.access.readRecord (slot, 0x0010, out))
            continue;

        ++accepted;

        if (! isWhole (out))
            ++torn;

        // Never an older result after a newer one.
        std::uint64_t n = 0;
        std::memcpy (&n, out.data(), sizeof (n));
        EXPECT_GE (n, lastSeen);
        lastSeen = n;
    }

    reading = false;
    writer.join();

    EXPECT_EQ (torn, 0u) << "of " << accepted << " accepted copies";

    // Once the writer rests, the very next read has the last result.
    ASSERT_TRUE (s.access.readRecord (slot, 0x0010, out));
    EXPECT_EQ (out, payloadNumber (published.load()));
}

TEST (ShmSegmentThreaded, ABodyReaderNeverAcceptsATornBody)
{
    Segment s;
    const auto slot = s.access.claimSlot (1, 0);
    const auto entry = s.access.registerSubscriber (slot, 9);

    const auto bodyNumber = [] (std::uint32_t n)
    {
        juce::ShmRequestBody body;
        body.subscriberId = n;
        body.kindWord = n << 16 | 0x0010;
        for (std::size_t i = 0; i < body.configuration.size(); ++i)
            body.configuration[i] = static_cast<std::uint8_t> (n * 13 + i);
        body.last = ~n;
        return body;
    };

    s.access.writeRequestBody (slot, entry, 9, bodyNumber (0));
    std::atomic<bool> writing { true };

    std::thread writer ([&]
    {
        for (std::uint32_t n = 1; n <= 100'000; ++n)
            s.access.writeRequestBody (slot, entry, 9, bodyNumber (n));

        writing = false;
    });

    std::uint64_t torn = 0;

    while (writing)
        if (const auto body = s.access.readRequestBody (slot, entry); body.has_value() && *body != bodyNumber (body->subscriberId))
            ++torn;

    writer.join();
    EXPECT_EQ (torn, 0u);
    EXPECT_EQ (s.access.readRequestBody (slot, entry), bodyNumber (100'000));
}

// An entry that another main plug-in sees owned but stale is taken over: two owners. A slot that a
// main plug-in's sweep sees in use but dead is released under a node that just claimed it. Rounds of
// claims (and of releases) run while an observer thread checks every entry and slot it can see; the
// observer rests while the test sets up the next round.
TEST (ShmSegmentThreaded, NoEntryIsEverOwnedAndStaleAndNoSlotInUseAndDead)
{
    Segment s;

    // Free slots and entries carry times from long ago: a claim that showed itself before storing
    // a fresh time would be seen as stale or dead.
    s.clock.setMilliseconds (2'000'000'000);
    const auto nodeSlot = s.access.claimSlot (1, 0);

    std::atomic<bool> finished { false };
    std::atomic<bool> active { false };   // the test lets the observer look
    std::atomic<bool> looking { false };  // the observer is in a round
    std::atomic<bool> releasing { false };
    std::atomic<int> violations { 0 };

    std::thread observer ([&]
    {
        while (! finished)
        {
            if (! active)
            {
                looking = false;
                looking.notify_all();
                active.wait (false);
                continue;
            }

            if (! looking.exchange (true))
                looking.notify_all();

            const bool releaseRound = releasing;

            for (int j = 0; j < ShmLayout::numEntries; ++j)
            {
                // Claims store the time stamp before the owner, releases clear the owner before
                // the time stamp: read in the order in which a correct writer never shows both.
                bool owned = false;
                bool stale = false;

                if (releaseRound)
                {
                    stale = juce::ShmTime::isEntryStale (s.access.entryTimestamp (nodeSlot, j), s.access.now());
                    owned = s.access.subscriberId (nodeSlot, j) != 0;
                }
                else
                {
                    owned = s.access.subscriberId (nodeSlot, j) != 0;
                    stale = juce::ShmTime::isEntryStale (s.access.entryTimestamp (nodeSlot, j), s.access.now());
                }

                if (owned && stale)
                    ++violations;
            }

            if (! releaseRound)
                for (int k = 0; k < ShmLayout::numSlots; ++k)
                    if (k != nodeSlot && s.access.isInUse (k) && ! s.access.isAlive (k))
                        ++violations;
        }
    });

    // The hand-overs sleep rather than spin: on a busy machine a spinning thread gives its core
    // away for a whole time slice at every turn.
    const auto setObserver = [&] (bool on)
    {
        active = on;
        active.notify_all();

        for (auto seen = looking.load(); seen != on; seen = looking.load())
            looking.wait (seen);
    };

    // A wrong order shows only in a window of a few stores: many rounds find it in every run. The
    // thread sanitizer looks for data races instead, and slows the rounds a hundredfold.
   #if defined (__SANITIZE_THREAD__)
    constexpr int rounds = 600;
   #else
    constexpr int rounds = 12000;
   #endif

    for (int round = 0; round < rounds && violations == 0; ++round)
    {
        const bool releaseRound = round % 2 == 1;
        releasing = releaseRound;
        setObserver (true);

        if (releaseRound)
        {
            // Half through the subscriber's own leave, half through the release of the whole slot.
            if (round % 4 == 1)
                for (std::uint32_t id = 1; id <= 16; ++id)
                    s.access.leaveEntry (nodeSlot, static_cast<int> (id - 1), id);
            else
                s.access.clearNodeSlot (nodeSlot);
        }
        else
        {
            for (std::uint32_t id = 1; id <= 16; ++id)
                s.access.registerSubscriber (nodeSlot, id);

            for (std::uint32_t id = 100; id < 163; ++id)
                s.access.claimSlot (id, 0);
        }

        setObserver (false);

        // Set up the next round unobserved: old times everywhere but in the node's own slot.
        if (releaseRound)
        {
            if (! s.access.isInUse (nodeSlot))
            {
                ASSERT_EQ (s.access.claimSlot (1, 0), nodeSlot);
            }

            s.clock.advanceSeconds (400);
        }
        else
        {
            for (int k = 0; k < ShmLayout::numSlots; ++k)
                if (k != nodeSlot)
                    s.access.clearNodeSlot (k);

            s.clock.advanceSeconds (20);
        }

        s.access.storeHeartbeat (nodeSlot);
    }

    finished = true;
    active = true;
    active.notify_all();
    observer.join();
    EXPECT_EQ (violations.load(), 0);
}

// A main plug-in's sweep releases the slot of a dead node while, in another process, a clone of that
// node takes the slot over (or a node claims a free one). Whatever the interleaving, a node that holds
// a slot with a fresh heartbeat keeps it: the sweep that looked at the slot before the claim must not
// release it afterwards.
TEST (ShmSegmentThreaded, TheDeadSlotSweepNeverReleasesASlotThatANodeHasJustClaimed)
{
    Segment s;
    std::atomic<bool> finished { false };
    std::atomic<std::uint64_t> passes { 0 };

    std::thread sweeper ([&]
    {
        while (! finished.load (std::memory_order_relaxed))
        {
            for (int k = 0; k < ShmLayout::numSlots; ++k)
                s.access.releaseDeadSlot (k);

            passes.fetch_add (1, std::memory_order_acq_rel);
            passes.notify_all();

            // On a machine with one free core the claims get their turn at once.
            std::this_thread::yield();
        }
    });

   #if defined (__SANITIZE_THREAD__)
    constexpr std::uint32_t rounds = 400;
   #else
    constexpr std::uint32_t rounds = 20000;
   #endif

    int released = 0;
    constexpr std::uint32_t parent = 7;

    for (std::uint32_t round = 0; round < rounds && released == 0; ++round)
    {
        // A clone of `parent` whose node died: the sweep may release its slot at any moment from now.
        const auto deadClone = 1000 + 2 * round;
        const auto deadSlot = s.access.claimSlot (deadClone, parent);
        ASSERT_GE (deadSlot, 0);
        s.clock.advanceSeconds (20);

        // Another clone takes that slot over, or a free one once the sweep has released it.
        const auto id = deadClone + 1;
        const auto slot = s.access.claimSlot (id, parent);
        ASSERT_GE (slot, 0);

        // Two whole passes later the sweep has left it alone.
        const auto seen = passes.load (std::memory_order_acquire);

        for (auto now = seen; now < seen + 2; now = passes.load (std::memory_order_acquire))
            passes.wait (now);

        if (! s.access.isInUse (slot) || s.access.instanceId (slot) != id)
            ++released;

        for (int k = 0; k < ShmLayout::numSlots; ++k)
            s.access.clearNodeSlot (k);
    }

    finished = true;
    sweeper.join();
    EXPECT_EQ (released, 0);
}
