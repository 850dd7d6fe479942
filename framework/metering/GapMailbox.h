#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>
#include <utility>

namespace juce::qs::dsp_meter
{

/** The one gap record of a hop capture that waits for the worker: the records that found no room in
    the capture's FIFO, folded into one (Record::beginGap, Record::addToGap). The audio thread begins it
    and adds to it; the worker takes it whenever it comes, whether or not the audio thread pushes again.
    Lock-free and allocation-free on both sides; the audio thread never waits.

    One state word says who may touch the slot: empty (nothing pending: the audio thread alone may
    write it), held (a whole record: the audio thread may reopen it to add, the worker may take it) or
    writing (the audio thread adds). Every change moves a version on, so a word seen once is never seen
    again. The worker copies the slot and then takes the record by one compare-and-swap from the very
    word it saw before copying: when that succeeds, nobody wrote the slot in between, the copy is whole,
    and the audio thread finds the slot empty and starts a new gap for what it loses next. When it
    fails, the audio thread added meanwhile and the copy is thrown away. So a record the audio thread
    folded in is taken exactly once: in the copy the worker took, or in a later one.

    The slot is kept in atomic words, so that the worker's copy may overlap the audio thread's writes
    (a copy that does, fails its exchange).

    Threads: begin, addToPending and discard on the audio thread (one at a time); look and tryTake on
    the worker's side (the worker, or the owner while no pass runs); reset on the owner while neither
    runs; isPending on any thread. */
template <typename Record>
class GapMailbox
{
    static_assert (std::is_trivially_copyable_v<Record>, "the slot is copied word by word");

public:
    /** A state word as the worker saw it (look), to take the record it stands for (tryTake). */
    using Ticket = std::uint32_t;

    /** Owner, no push and no take running: nothing pending. */
    void reset() noexcept
    {
        state.store (make (versionOf (state.load (std::memory_order_relaxed)) + 1, empty), std::memory_order_release);
        published = false;
    }

    /** Any thread: whether a gap record waits (held or being added to). */
    bool isPending() const noexcept { return stateOf (state.load (std::memory_order_acquire)) != empty; }

    /** Audio thread: folds `lost` into the pending gap; false when none is pending any more (the worker
        has taken it, or none was begun), and then nothing changed. */
    bool addToPending (const Record& lost) noexcept
    {
        if (! published)
            return false;

        auto word = state.load (std::memory_order_acquire);

        // Only the worker empties a held slot; once it did, the next loss begins a new gap.
        if (stateOf (word) != held || ! state.compare_exchange_strong (word, make (versionOf (word) + 1, writing),
                                                                       std::memory_order_acq_rel, std::memory_order_acquire))
        {
            published = false;
            return false;
        }

        pending.addToGap (lost);
        store (pending);
        state.store (make (versionOf (word) + 2, held), std::memory_order_release);
        return true;
    }

    /** Audio thread, when addToPending returned false: `lost` begins a new gap record. */
    void begin (const Record& lost) noexcept
    {
        // Empty: the worker does not read the slot, and only this thread fills it.
        const auto word = state.load (std::memory_order_acquire);
        pending.beginGap (lost);
        store (pending);
        state.store (make (versionOf (word) + 1, held), std::memory_order_release);
        published = true;
    }

    /** Audio thread: drops the pending gap (the audio it stands for is no longer measured). */
    void discard() noexcept
    {
        if (! std::exchange (published, false))
            return;

        // A failed exchange means that the worker took it: gone all the same.
        auto word = state.load (std::memory_order_acquire);

        if (stateOf (word) == held)
            state.compare_exchange_strong (word, make (versionOf (word) + 1, empty), std::memory_order_acq_rel, std::memory_order_acquire);
    }

    /** The worker's side: the state now, to be looked at before whatever must come ahead of the gap
        record (the FIFO's records) and then handed to tryTake. */
    Ticket look() const noexcept { return state.load (std::memory_order_acquire); }

    /** Whether `ticket` shows a gap record pending. */
    static bool isPending (Ticket ticket) noexcept { return stateOf (ticket) != empty; }

    /** The worker's side: takes the gap record into `out` when the state is still `ticket` and holds a
        whole record; false otherwise (nothing pending, or the audio thread added since: look again). */
    bool tryTake (Ticket ticket, Record& out) noexcept
    {
        if (stateOf (ticket) != held)
        {
            // The audio thread is adding right now, a matter of a few stores.
            if (stateOf (ticket) == writing)
                std::this_thread::yield();

            return false;
        }

        load (out);
        return state.compare_exchange_strong (ticket, make (versionOf (ticket) + 1, empty), std::memory_order_acq_rel,
                                              std::memory_order_acquire);
    }

private:
    static constexpr std::uint32_t empty = 0, held = 1, writing = 2;

    static constexpr std::uint32_t stateOf (std::uint32_t word) noexcept { return word & 3u; }
    static constexpr std::uint32_t versionOf (std::uint32_t word) noexcept { return word >> 2; }
    static constexpr std::uint32_t make (std::uint32_t version, std::uint32_t s) noexcept { return (version << 2) | s; }

    static constexpr std::size_t numWords = (sizeof (Record) + sizeof (std::uint64_t) - 1) / sizeof (std::uint64_t);

    /** Audio thread: the record into the slot. */
    void store (const Record& r) noexcept
    {
        std::array<std::uint64_t, numWords> words {};
        std::memcpy (words.data(), &r, sizeof (Record));

        for (std::size_t i = 0; i < numWords; ++i)
            slot[i].store (words[i], std::memory_order_relaxed);
    }

    /** The worker's side: the slot into `r` (whole only if the exchange after it succeeds). */
    void load (Record& r) const noexcept
    {
        std::array<std::uint64_t, numWords> words {};

        for (std::size_t i = 0; i < numWords; ++i)
            words[i] = slot[i].load (std::memory_order_relaxed);

        std::memcpy (static_cast<void*> (&r), words.data(), sizeof (Record)); // trivially copyable, as asserted
    }

    std::atomic<std::uint32_t> state { 0 };              // version and state: see the class comment
    std::array<std::atomic<std::uint64_t>, numWords> slot {}; // written by the audio thread, copied by the worker

    // Audio thread only: the gap it last wrote, and whether it may still be pending.
    Record pending {};
    bool published = false;
};

} // namespace juce::qs::dsp_meter
