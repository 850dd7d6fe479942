#pragma once

#include "framework/metering/MResponse.h"
#include "framework/metering/ReaderThreadSlots.h"
#include "platform/EngineClock.h"
#include "platform/ThreadId.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace juce::qs::dsp_meter
{

/** The engine of one meter kind: turns each step of its input (an analysis frame, or a hop's record)
    into a record of type `Data`, accumulates the records with the kind's response, and publishes the
    accumulated record into a four-slot result ring that any thread reads without locks.

    Threads
    - Worker: a step (MFrameEngine::processFrame, MHopEngine::processHop), publish() and everything
      they call (process, getData, the response's merge and advance, handleRequests). Kinds may
      therefore touch the current and accumulated records and the response's state without locks.
    - Owner (message thread) with the worker out of the engine's pipeline (the worker switched off, see
      MWorkerThread::setEnabled): prepare() and resetResultRing().
    - Owner, any time: postRequests() for work that must run on the worker (a kind's resets and
      setting changes), setDataCallback().
    - Any thread: readForCallingThread(), readNewest(), the reader registry and the getters marked so.

    The ring. Each slot has a state: 0 free, -1 being written, n > 0 pinned by n readers. A publish
    writes a slot that is neither the newest nor pinned (taken by compare-and-swap 0 -> -1) and then
    makes it the newest; a reader pins the newest slot (n -> n + 1 by compare-and-swap), copies from
    it and unpins it. Readers never wait for the writer: the slot they pin is never written, and a
    reader that loses a race simply takes the new newest slot. A publish that finds no free slot (all
    three others pinned at that instant) is skipped and its elapsed time carried into the next one; a
    ring reset waits for one instead (see resetResultRing).

    Readers. At most two threads register (registerReaderThread); each keeps its own previous output
    and time, and interpolates with the response towards the newest record, so that the editor and the
    hardware link animate the same results independently. Any other thread gets the response's
    getOutput of the newest record. After a ring reset (prepare) or a kind's reset (restartReaders) a
    registered reader drops its previous output and restarts from the first record it sees afterwards.

    Kinds derive from MFrameEngine (they analyse frames of samples) or MHopEngine (they take one record
    of figures per hop), pass their initial record to the constructor, implement process(), and
    usually override getResponse() (returning their own response), getData() and handleRequests().
    After each step (a frame, a hop) they call takeCurrentRecord(). */
template <int NumChannels, typename Data>
class MEngine
{
public:
    using Record = Data;
    using Response = MResponse<NumChannels, Data>;

    /** Receives, once per publish, the raw result of the frames processed since the previous publish
        and the publish time (s). For one frame (or none) that is the current record; for several it is
        the newest frame's record in which every value that shows a peak holds the highest of those
        frames (the response's combineFrames), so that what a receiver sees does not depend on how many
        frames a pass processed, that is on the host's block size. */
    using DataCallback = std::function<void (const Data&, double)>;

    static constexpr int ringSize = 4;
    static constexpr int numReaderSlots = ReaderThreadSlots::numSlots;

    /** How far before a ring reset a registered reader's previous output is stamped (s). */
    static constexpr double readerRestartLeadSeconds = 0.016;

    /** Sets the current, accumulated, ring and reader records to `initialRecord`. All time stamps come
        from `clock`, which must outlive the engine. */
    explicit MEngine (const Data& initialRecord = Data {},
                      const ::qs::platform::EngineClock& engineClock = ::qs::platform::systemEngineClock())
        : clock (engineClock), currentRecord (initialRecord), accumulatedRecord (initialRecord)
    {
        const auto now = clock.nowSeconds();
        ring.fill (initialRecord);
        slotTimes.fill (now);
        publishTime.store (now, std::memory_order_relaxed);

        for (auto& r : readers)
        {
            r.record = initialRecord;
            r.time = now - readerRestartLeadSeconds;
        }
    }

    virtual ~MEngine() = default;

    MEngine (const MEngine&) = delete;
    MEngine& operator= (const MEngine&) = delete;

    //==============================================================================================
    // What a kind provides

    /** Any thread: the kind's response. The base returns a plain response (copying, no ballistics). */
    virtual Response* getResponse() { return &defaultResponse; }

    /** Worker, from publish: fills the ring slot `out` with the record to publish; `dt` is the time
        since the previous publish (s). The base copies the accumulated record. */
    virtual void getData (Data& out, double dt)
    {
        static_cast<void> (dt);
        out = accumulatedRecord;
    }

    //==============================================================================================
    // Worker

    /** Worker: publishes the accumulated record (through getData) into a free ring slot, advances the
        accumulated record by `elapsed` seconds, stamps the publish time and hands the current record
        to the data callback. Skipped, with `elapsed` carried over, when no slot is free. */
    void publish (double elapsed)
    {
        servicePendingRequests();

        const auto k = acquireFreeSlot();

        if (k < 0)
        {
            carriedElapsed += elapsed;
            return;
        }

        const auto dt = elapsed + std::exchange (carriedElapsed, 0.0);
        getData (ring[static_cast<size_t> (k)], dt);
        getResponse()->advance (accumulatedRecord, dt);

        const auto now = clock.nowSeconds();
        publishTime.store (now, std::memory_order_release);

        {
            const std::lock_guard<std::mutex> lock (callbackLock);

            if (dataCallback)
            {
                // getData may have brought the current record up to date (statistics, settings): the
                // pass record takes that over, keeping the peaks of the pass's earlier frames.
                if (framesSincePublish > 1)
                {
                    getResponse()->combineFrames (passRecord, currentRecord);
                    dataCallback (passRecord, now);
                }
                else
                {
                    dataCallback (currentRecord, now);
                }
            }
        }

        framesSincePublish = 0;
        releaseAsNewest (k, now);
        publishCount.fetch_add (1, std::memory_order_acq_rel);
    }

    /** Worker: runs the requests that owners posted since the last call. A step and publish call
        it first; call it directly only from the worker. */
    void servicePendingRequests()
    {
        if (const auto bits = pendingRequests.exchange (0, std::memory_order_acq_rel); bits != 0)
            handleRequests (bits);
    }

    //==============================================================================================
    // Owners

    /** Owner with the worker out of the pipeline (or the worker itself): restarts the ring. The publish
        count becomes 0, the publish time now, the accumulated record is published as the newest
        record, every registered reader's seen count reads -1 until its next read, and every
        registered reader restarts from the new record at that read (its previous output is stamped
        readerRestartLeadSeconds before the reset). Slot states are never stored to, so a reader that
        holds a slot pinned meanwhile unpins it safely. Call it after the kind's records have their
        reset values.

        Should readers hold every slot but the newest pinned at that instant, this waits (yielding)
        until one of them unpins: with no publish running, readers pin only the newest slot, so the
        others come free as soon as the reads in progress end. Never call it from inside readNewest. */
    void resetResultRing()
    {
        const auto now = clock.nowSeconds();
        carriedElapsed = 0.0;
        framesSincePublish = 0;
        generation.fetch_add (1, std::memory_order_acq_rel);
        publishTime.store (now, std::memory_order_release);

        auto k = acquireFreeSlot();

        while (k < 0)
        {
            std::this_thread::yield();
            k = acquireFreeSlot();
        }

        ring[static_cast<size_t> (k)] = accumulatedRecord;
        releaseAsNewest (k, now);

        // The count first, then the epoch: a reader that sees the new epoch also sees the new count.
        publishCount.store (0, std::memory_order_release);
        ringResets.fetch_add (1, std::memory_order_acq_rel);
    }

    /** Any thread: asks the worker to call handleRequests with these bits (or-ed with any still
        pending) before its next step or publish of this engine. Lock-free; the meaning of the
        bits is the kind's. */
    void postRequests (std::uint32_t bits) noexcept { pendingRequests.fetch_or (bits, std::memory_order_acq_rel); }

    /** Owner (message thread): replaces the data callback (an empty one is allowed). Waits for a call
        in progress to return, so once this returns the previous callback is never called again; hence
        it must not be called from inside the callback. */
    void setDataCallback (DataCallback newCallback)
    {
        const std::lock_guard<std::mutex> lock (callbackLock);
        dataCallback = std::move (newCallback);
    }

    //==============================================================================================
    // Readers (any thread)

    /** Any thread: the calling thread's view of the newest published record. A registered reader
        thread gets its own interpolated output (see the class comment); any other thread the
        response's getOutput of the newest record. Never blocks. */
    void readForCallingThread (Data& out)
    {
        auto* response = getResponse();
        auto* reader = claimReaderStateOfCallingThread();
        const auto resets = ringResets.load (std::memory_order_acquire);
        const auto count = publishCount.load (std::memory_order_acquire);
        const auto k = pinNewest();
        const auto& next = ring[static_cast<size_t> (k)];
        const auto nextTime = slotTimes[static_cast<size_t> (k)];

        if (reader == nullptr)
        {
            response->getOutput (next, out);
        }
        else
        {
            const auto slotGeneration = slotGenerations[static_cast<size_t> (k)];

            if (reader->restart.exchange (false, std::memory_order_acq_rel) || reader->generation != slotGeneration)
            {
                reader->generation = slotGeneration;
                reader->record = next;
                reader->time = nextTime - readerRestartLeadSeconds;
            }

            response->interpolate (reader->record, reader->time, next, nextTime, out, clock.nowSeconds());
            reader->seenCount = count;
            reader->seenRingResets = resets;
            reader->busy.store (false, std::memory_order_release);
        }

        unpin (k);
    }

    /** Any thread: calls `fn (record, publishTime)` with the newest published record pinned (it cannot
        change until `fn` returns). Never blocks; keep `fn` short, since a pinned slot cannot be reused. */
    template <typename Fn>
    void readNewest (Fn&& fn)
    {
        const auto k = pinNewest();
        fn (static_cast<const Data&> (ring[static_cast<size_t> (k)]), slotTimes[static_cast<size_t> (k)]);
        unpin (k);
    }

    /** Any thread: registers the calling thread as one of the two reader threads with their own
        ballistics. Does nothing when it is registered already or both slots are taken. Returns
        whether the calling thread is registered afterwards. */
    bool registerReaderThread() noexcept
    {
        const auto id = ::qs::platform::currentThreadId();
        const auto wasRegistered = readerSlots.indexOf (id) >= 0;
        const auto slot = readerSlots.registerThread (id);

        if (slot >= 0 && ! wasRegistered)
            readers[static_cast<size_t> (slot)].restart.store (true, std::memory_order_release);

        return slot >= 0;
    }

    /** Any thread: frees the calling thread's reader slot, if it has one. */
    void unregisterReaderThread() noexcept { readerSlots.releaseThread (::qs::platform::currentThreadId()); }

    /** Any thread: frees the reader slot of the thread `threadId` (one that has gone away), if any. */
    void releaseThreadSlot (std::uint32_t threadId) noexcept { readerSlots.releaseThread (threadId); }

    /** Any thread. */
    const ReaderThreadSlots& getReaderThreadSlots() const noexcept { return readerSlots; }

    /** The calling thread: the publish count that its last read observed (-1 before its first read
        after a ring reset, and for unregistered threads). */
    int getSeenCountForCallingThread() const noexcept
    {
        const auto slot = readerSlots.indexOf (::qs::platform::currentThreadId());

        if (slot < 0)
            return -1;

        const auto& reader = readers[static_cast<size_t> (slot)];
        return reader.seenRingResets == ringResets.load (std::memory_order_acquire) ? reader.seenCount : -1;
    }

    //==============================================================================================
    // Inspection

    /** Any thread: publishes since the last ring reset. */
    int getPublishCount() const noexcept { return publishCount.load (std::memory_order_acquire); }

    /** Any thread: time of the last publish or ring reset (s). */
    double getPublishTime() const noexcept { return publishTime.load (std::memory_order_acquire); }

    /** Any thread (diagnostics): the newest slot and the state of slot `k`. */
    int getNewestSlot() const noexcept { return newestSlot.load (std::memory_order_acquire); }
    int getSlotState (int k) const noexcept { return slotStates[static_cast<size_t> (k & (ringSize - 1))].load (std::memory_order_acquire); }

    /** Worker: the result of the newest frame, and the records merged since the start. */
    const Data& getCurrentRecord() const noexcept { return currentRecord; }
    const Data& getAccumulatedRecord() const noexcept { return accumulatedRecord; }

    const ::qs::platform::EngineClock& getClock() const noexcept { return clock; }

protected:
    /** Worker: merges the current record (the newest step's result) into the accumulated record and
        into what the data callback gets at the next publish. */
    void takeCurrentRecord()
    {
        auto* response = getResponse();
        response->merge (currentRecord, accumulatedRecord);

        // The data callback gets one record per publish: the peaks of every step of the pass go in.
        if (framesSincePublish++ == 0)
            passRecord = currentRecord;
        else
            response->combineFrames (passRecord, currentRecord);
    }

    /** Worker: performs the requests posted with postRequests (a kind's resets, setting changes). */
    virtual void handleRequests (std::uint32_t bits) { static_cast<void> (bits); }

    /** Worker (or owner with the worker out): makes every registered reader drop its previous output
        when it next sees a record published after this call; for resets that must show at once. The
        peaks that the frames before the reset brought into the pass are dropped too. */
    void restartReaders() noexcept
    {
        framesSincePublish = 0;
        generation.fetch_add (1, std::memory_order_acq_rel);
    }

    const ::qs::platform::EngineClock& clock;

    Data currentRecord;     // written by process (worker)
    Data accumulatedRecord; // merged and advanced by the response (worker); what publish hands to getData

private:
    // Worker: the frames processed since the last publish, and their records combined (valid from
    // the second of them on); what the data callback receives.
    int framesSincePublish = 0;
    Data passRecord { currentRecord };

private:
    /** A registered reader's own ballistics state; only the thread holding the slot (flag `busy`)
        touches the plain fields. */
    struct ReaderState
    {
        Data record {};
        double time = 0.0;
        int seenCount = -1;
        std::uint64_t seenRingResets = 0; // the ring resets counted when seenCount was taken
        std::uint64_t generation = 0;
        std::atomic<bool> busy { false };    // set while a read uses this state
        std::atomic<bool> restart { false }; // set when a new thread took the slot
    };

    /** The calling thread's reader state, claimed for this read, or nullptr: not registered, or the
        state is still in use by a thread that held the slot before (it then reads plainly). */
    ReaderState* claimReaderStateOfCallingThread() noexcept
    {
        const auto slot = readerSlots.indexOf (::qs::platform::currentThreadId());

        if (slot < 0)
            return nullptr;

        auto& state = readers[static_cast<size_t> (slot)];
        return state.busy.exchange (true, std::memory_order_acquire) ? nullptr : &state;
    }

    /** Takes a slot that is neither the newest nor pinned (state 0 -> -1); -1 when there is none. */
    int acquireFreeSlot() noexcept
    {
        const auto newest = newestSlot.load (std::memory_order_acquire);

        for (int k = 0; k < ringSize; ++k)
        {
            if (k == newest)
                continue;

            auto expected = 0;

            if (slotStates[static_cast<size_t> (k)].compare_exchange_strong (expected, -1, std::memory_order_acquire, std::memory_order_relaxed))
                return k;
        }

        return -1;
    }

    /** Stamps slot `k`, frees it and makes it the newest. */
    void releaseAsNewest (int k, double time) noexcept
    {
        const auto index = static_cast<size_t> (k);
        slotTimes[index] = time;
        slotGenerations[index] = generation.load (std::memory_order_acquire);
        slotStates[index].store (0, std::memory_order_release);
        newestSlot.store (k, std::memory_order_release);
    }

    /** Pins the newest slot (state n >= 0 -> n + 1) and returns it. Retries only when a publish made
        another slot the newest in between, so it never waits for a writer.

        The check after the pin matters: a publish frees its slot a moment before it names it the
        newest, so a reader holding a stale index could pin that slot in between and see the new
        record before the newest index says so, then the older newest record at its next read. */
    int pinNewest() noexcept
    {
        for (;;)
        {
            const auto k = newestSlot.load (std::memory_order_acquire);
            auto& state = slotStates[static_cast<size_t> (k)];
            auto s = state.load (std::memory_order_acquire);

            while (s >= 0)
            {
                if (state.compare_exchange_weak (s, s + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
                {
                    if (newestSlot.load (std::memory_order_acquire) == k)
                        return k;

                    unpin (k);
                    break;
                }
            }
        }
    }

    void unpin (int k) noexcept { slotStates[static_cast<size_t> (k)].fetch_sub (1, std::memory_order_release); }

    Response defaultResponse;

    DataCallback dataCallback;  // replaced by owners, called by the worker, both under callbackLock
    std::mutex callbackLock;

    std::array<std::atomic<int>, ringSize> slotStates {}; // see the class comment
    std::atomic<int> newestSlot { 0 };                      // written by publish, read by readers
    std::atomic<int> publishCount { 0 };                    // written by publish and reset, read by anyone
    std::atomic<double> publishTime { 0.0 };                // written by publish and reset, read by anyone
    std::atomic<std::uint64_t> generation { 0 };           // bumped by resets, stamped into slots by publish
    std::atomic<std::uint64_t> ringResets { 0 };           // bumped by resetResultRing, read by readers

    // Written by the publisher while it holds the slot at -1, read by readers while they pin it.
    std::array<Data, ringSize> ring;
    std::array<double, ringSize> slotTimes {};
    std::array<std::uint64_t, ringSize> slotGenerations {};

    ReaderThreadSlots readerSlots;
    std::array<ReaderState, numReaderSlots> readers;

    std::atomic<std::uint32_t> pendingRequests { 0 }; // or-ed by owners, taken by the worker
    double carriedElapsed = 0.0;                      // worker: elapsed time of skipped publishes
};

} // namespace juce::qs::dsp_meter
