#pragma once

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

    When the FIFO is full, the records that do not fit are folded into one pending gap record
    (Record::beginGap, Record::addToGap: the peaks, the count of samples lost, whatever the kind keeps
    of lost audio), which is pushed as soon as there is room again, ahead of the records after it. The
    audio thread never waits and never allocates.

    `Record` is a small copyable struct with a `std::uint32_t generation` and the two gap functions.
    A derived capture fills records and hands each to emit(); it restarts its hop in progress when
    takeRestart() says so.

    Threads: the derived push and emit on the audio thread; pop and startFromEmpty on the worker's
    side (the worker, or the owner while no pass uses the pipeline); prepareFifo and drain on the owner
    while neither the worker nor the audio thread uses the capture (a prepare). */
template <typename Record>
class HopCapture : public MeterCapture
{
public:
    /** Worker: takes the oldest record of the current restart generation (older ones are dropped);
        false when none is waiting. */
    bool pop (Record& out) noexcept
    {
        const auto current = requestedGeneration.load (std::memory_order_acquire);

        while (fifo.getNumReady() > 0)
        {
            int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
            fifo.prepareToRead (1, start1, size1, start2, size2);
            out = records[static_cast<size_t> (start1)];
            fifo.finishedRead (1);

            if (out.generation == current)
                return true;
        }

        return false;
    }

    /** Worker (or any thread for a snapshot): records waiting. */
    int getNumReady() const noexcept { return fifo.getNumReady(); }

    /** Records the FIFO holds at once. */
    int getCapacity() const noexcept { return fifo.getTotalSize() - 1; }

    /** The worker's side: drops every waiting record; the audio thread restarts its hop in progress
        (and whatever else it keeps of earlier blocks) at its next push, and records it still pushes
        from before that are dropped when popped. Lock-free. */
    void startFromEmpty() noexcept override
    {
        // Asked first: every record stamped from now on is of the new generation or is dropped.
        requestedGeneration.fetch_add (1, std::memory_order_acq_rel);
        fifo.finishedRead (fifo.getNumReady());
    }

    /** Owner, in a prepare (no push and no pass run): hands `fn` every waiting record of the current
        generation and then the pending gap record, if any, in order, and empties both. */
    template <typename Fn>
    void drain (Fn&& fn)
    {
        Record r;

        while (pop (r))
            fn (static_cast<const Record&> (r));

        if (hasPendingGap && pendingGap.generation == requestedGeneration.load (std::memory_order_acquire))
            fn (static_cast<const Record&> (pendingGap));

        hasPendingGap = false;
    }

protected:
    /** Owner, in a prepare: a FIFO of `capacity` records, empty. Allocates. */
    void prepareFifo (int capacity)
    {
        capacity = std::max (1, capacity);
        records.assign (static_cast<size_t> (capacity) + 1, Record {});
        fifo.setTotalSize (capacity + 1); // + 1: the FIFO keeps one slot free to tell full from empty
        hasPendingGap = false;
        generation = requestedGeneration.load (std::memory_order_acquire);
    }

    /** Audio thread, first in every push: whether startFromEmpty asked for a restart since the last
        push; the derived capture then restarts its hop in progress. The pending gap is dropped here. */
    bool takeRestart() noexcept
    {
        const auto requested = requestedGeneration.load (std::memory_order_acquire);

        if (requested == generation)
            return false;

        generation = requested;
        hasPendingGap = false;
        return true;
    }

    /** Audio thread: hands a completed record over (stamped with the generation), behind the pending
        gap record, or folds it into that gap when there is no room. */
    void emit (Record r) noexcept
    {
        r.generation = generation;

        if (hasPendingGap && ! flushPendingGap())
        {
            pendingGap.addToGap (r);
            return;
        }

        if (! pushRecord (r))
        {
            pendingGap.beginGap (r);
            hasPendingGap = true;
        }
    }

    /** Audio thread: pushes the pending gap record when there is room now; true when none is left. */
    bool flushPendingGap() noexcept
    {
        if (! hasPendingGap)
            return true;

        if (! pushRecord (pendingGap))
            return false;

        hasPendingGap = false;
        return true;
    }

    /** Audio thread, at the end of a push: wakes the worker when records were handed over. */
    void signalIfPushed() noexcept
    {
        if (std::exchange (pushedSinceSignal, false))
            signalDataReady();
    }

    /** Audio thread (or any thread for a snapshot): records the FIFO can take now, less one for a
        pending gap record. */
    int getFreeRecords() const noexcept { return std::max (0, fifo.getFreeSpace() - (hasPendingGap ? 1 : 0)); }

private:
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

    // Audio thread only (and the owner in a prepare).
    std::uint32_t generation = 0;
    Record pendingGap {};
    bool hasPendingGap = false;
    bool pushedSinceSignal = false;
};

} // namespace juce::qs::dsp_meter
