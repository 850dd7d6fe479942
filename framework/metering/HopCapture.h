#pragma once

#include "framework/metering/GapMailbox.h"
#include "framework/metering/MeterCapture.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace juce::qs::dsp_meter
{

/** The audio thread's end of a meter pipeline whose engine needs only a few figures per hop (peaks,
    energies): the audio thread cuts the stream into the kind's hops and hands over one small record
    per completed hop through a lock-free single-producer single-consumer FIFO of records, allocated
    at prepare. A late worker therefore loses nothing for as long as the FIFO holds records (several
    seconds), at a few kilobytes per pipeline.

    When the FIFO is full, the records that do not fit are folded into one gap record (Record::beginGap,
    Record::addToGap: the peaks, the count of samples lost, whatever the kind keeps of lost audio),
    which waits in a mailbox of its own (GapMailbox) where the worker takes it as soon as it has taken
    the records before it, whether or not more audio comes. Until the worker has taken it, every record
    completed after it is folded into it too, so the records reach the worker in order. The audio
    thread never waits and never allocates.

    `Record` is a small trivially copyable struct with a `std::uint32_t generation` and the two gap
    functions. A derived capture fills records and hands each to emit(); it restarts its hop in
    progress when takeRestart() says so.

    Threads: the derived push and emit on the audio thread; pop and startFromEmpty on the worker's
    side (the worker, or the owner while no pass uses the pipeline); prepareFifo and drain on the owner
    while neither the worker nor the audio thread uses the capture (a prepare). */
template <typename Record>
class HopCapture : public MeterCapture
{
public:
    /** Worker: takes the oldest record of the current restart generation (older ones are dropped):
        those in the FIFO, then the gap record that follows them; false when none is waiting. */
    bool pop (Record& out) noexcept
    {
        const auto current = requestedGeneration.load (std::memory_order_acquire);

        // The gap's state is looked at before the FIFO: a gap begins only after every record before it
        // is in the FIFO, and none enters it while the gap waits, so a FIFO found empty after this
        // look holds nothing that must come first.
        for (int attempt = 0; attempt < maxGapAttempts;)
        {
            const auto ticket = gap.look();

            if (fifo.getNumReady() > 0)
            {
                int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
                fifo.prepareToRead (1, start1, size1, start2, size2);
                out = records[static_cast<size_t> (start1)];
                fifo.finishedRead (1);

                if (out.generation == current)
                    return true;

                continue;
            }

            if (! GapMailbox<Record>::isPending (ticket))
                return false;

            if (! gap.tryTake (ticket, out))
            {
                ++attempt; // the audio thread added to it meanwhile
                continue;
            }

            if (out.generation == current)
                return true;
        }

        // The audio thread kept adding to the gap: it is taken at the next pass.
        return false;
    }

    /** Worker (or any thread for a snapshot): records waiting in the FIFO. */
    int getNumReady() const noexcept { return fifo.getNumReady(); }

    /** Worker (or any thread for a snapshot): records waiting, the gap record included. */
    int getNumWaiting() const noexcept { return fifo.getNumReady() + (gap.isPending() ? 1 : 0); }

    /** Records the FIFO holds at once. */
    int getCapacity() const noexcept { return fifo.getTotalSize() - 1; }

    /** The worker's side: drops every waiting record and the gap record; the audio thread restarts
        its hop in progress (and whatever else it keeps of earlier blocks) at its next push, and records
        it still hands over from before that are dropped when popped. Lock-free. */
    void startFromEmpty() noexcept override
    {
        // Asked first: every record stamped from now on is of the new generation or is dropped.
        requestedGeneration.fetch_add (1, std::memory_order_acq_rel);
        fifo.finishedRead (fifo.getNumReady());

        // A gap the audio thread is adding to right now stays, and is dropped when popped.
        Record dropped;
        gap.tryTake (gap.look(), dropped);
    }

    /** Owner, in a prepare (no push and no pass run): hands `fn` every waiting record of the current
        generation, the gap record last, and empties the capture. */
    template <typename Fn>
    void drain (Fn&& fn)
    {
        Record r;

        while (pop (r))
            fn (static_cast<const Record&> (r));
    }

protected:
    /** Owner, in a prepare: a FIFO of `capacity` records, empty. Allocates. */
    void prepareFifo (int capacity)
    {
        capacity = std::max (1, capacity);
        records.assign (static_cast<size_t> (capacity) + 1, Record {});
        fifo.setTotalSize (capacity + 1); // + 1: the FIFO keeps one slot free to tell full from empty
        gap.reset();
        generation = requestedGeneration.load (std::memory_order_acquire);
    }

    /** Audio thread, first in every push: whether startFromEmpty asked for a restart since the last
        push; the derived capture then restarts its hop in progress. A gap record still waiting is
        dropped here. */
    bool takeRestart() noexcept
    {
        const auto requested = requestedGeneration.load (std::memory_order_acquire);

        if (requested == generation)
            return false;

        generation = requested;
        gap.discard();
        return true;
    }

    /** Audio thread: hands a completed record over (stamped with the generation): into the gap record
        while one waits, else into the FIFO, else it begins a gap record. */
    void emit (Record r) noexcept
    {
        r.generation = generation;

        if (gap.addToPending (r) || pushRecord (r))
            return;

        gap.begin (r);
        pushedSinceSignal = true; // the worker has something to take
    }

    /** Audio thread, at the end of a push: wakes the worker when records were handed over. */
    void signalIfPushed() noexcept
    {
        if (std::exchange (pushedSinceSignal, false))
            signalDataReady();
    }

    /** Audio thread (or any thread for a snapshot): records the FIFO can take now; none while a gap
        record waits, which takes every record until the worker has taken it. */
    int getFreeRecords() const noexcept { return gap.isPending() ? 0 : fifo.getFreeSpace(); }

private:
    // Takes of the gap record that may find the audio thread adding to it, before a pop gives up until
    // the next pass: a few, since each add is a handful of stores.
    static constexpr int maxGapAttempts = 16;

    bool pushRecord (const Record& r) noexcept
    {
        if (fifo.getFreeSpace() < 1)
            return false;

        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToWrite (1, start1, size1, start2, size2);
        records[static_cast<size_t> (start1)] = r;
        fifo.finishedWrite (1);
        pushedSinceSignal = true;
        return true;
    }

    juce::AbstractFifo fifo { 1 };   // positions: valid end written by the audio thread, valid start by the worker
    std::vector<Record> records;    // written by the audio thread in its free region only, read by the worker

    // Bumped by startFromEmpty (the worker's side), taken over by the audio thread at its next push.
    std::atomic<std::uint32_t> requestedGeneration { 0 };

    // Audio thread to worker: the records that found no room, folded into one.
    GapMailbox<Record> gap;

    // Audio thread only (and the owner in a prepare).
    std::uint32_t generation = 0;
    bool pushedSinceSignal = false;
};

} // namespace juce::qs::dsp_meter
