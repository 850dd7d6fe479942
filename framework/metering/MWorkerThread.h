#pragma once

#include "framework/metering/DataReadyCallback.h"
#include "framework/metering/MWorkerPipeline.h"
#include "framework/metering/MWorkerWait.h"
#include "platform/EngineClock.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace juce::qs::dsp_meter
{

/** The one background thread "Qs Meter Worker" of a processor that runs its meter pipelines.

    Each pass processes every hop that is waiting in each registered pipeline (at most as many as were
    waiting when the pass reached the pipeline, so the audio thread cannot keep it from publishing),
    merging every frame into what the pass publishes, and then lets every pipeline publish with the
    time since the previous pass. Between passes it waits 20 ms while the audio thread has woken it
    within the last 4 s, else 100 ms; with no pipeline, or while switched off, it waits until woken.
    The audio thread wakes it through each registered pipeline's data-ready callback, lock-free.

    An offline render (a host that renders faster than real time, without a deadline) pushes with
    pushWithoutLoss: the audio thread then waits for the worker whenever a capture is full, so that
    nothing of a bounce goes unmeasured.

    Threads
    - Owner (the thread that prepares the processor, or the message thread, one at a time: the
      processor serialises them): addPipeline, removePipeline, removeAllPipelines, setEnabled, wake,
      stop. setEnabled (false), removePipeline
      and removeAllPipelines return only once no pass is using the pipelines any more, so an owner may
      then prepare (or destroy) them.
    - Audio thread: the data-ready callbacks (DataReadyTarget::dataReady), lock-free; in an offline
      render also pushWithoutLoss, which may lock and wait.
    - The worker thread: everything the pipelines' frameReady, processFrame and publish do.

    The owner keeps registered pipelines alive; the clock and an injected wait must outlive the worker. */
template <int NumChannels>
class MWorkerThread final : public juce::Thread,
                            private DataReadyTarget
{
public:
    using Pipeline = MWorkerPipeline<NumChannels>;

    static constexpr int activeWaitMs = 20;          // between passes while audio arrives
    static constexpr int idleWaitMs = 100;           // once the audio stopped
    static constexpr double activeWindowSeconds = 4.0;
    static constexpr int stopTimeoutMs = 2000;

    /** Names the thread "Qs Meter Worker"; does not start it. Time comes from `clock`; the worker waits
        on `wait` when given (tests), else on a semaphore of its own. */
    explicit MWorkerThread (const ::qs::platform::EngineClock& engineClock = ::qs::platform::systemEngineClock(),
                            MWorkerWait* injectedWait = nullptr)
        : juce::Thread ("Qs Meter Worker"),
          clock (engineClock),
          ownWait (injectedWait == nullptr ? std::make_unique<SemaphoreWorkerWait>() : nullptr),
          waiter (injectedWait != nullptr ? *injectedWait : *ownWait)
    {
        lastWakeTime.store (clock.nowSeconds());
    }

    /** Stops the thread (time-out 2000 ms) if it runs. */
    ~MWorkerThread() override { stop(); }

    /** Owner: registers `pipeline` once (null and repeats are ignored): it starts from empty (its
        startFromEmpty, which no pass can overlap: the pipeline is in no pass until it joins the list),
        its data-ready callback wakes this worker from then on, and its registered flag is set. Then
        wakes the worker. */
    void addPipeline (Pipeline* pipeline)
    {
        if (pipeline == nullptr)
            return;

        const std::unique_lock<std::shared_mutex> lock (listLock);

        if (std::find (pipelines.begin(), pipelines.end(), pipeline) != pipelines.end())
            return;

        // Not in the list, so no pass uses it: removePipeline returned only after the pass that had it.
        pipeline->startFromEmpty();
        pipeline->dataReadyCallback().setTarget (this);
        pipeline->exchangeRegistered (true);
        pipelines.push_back (pipeline);
        wake();
    }

    /** Owner: unregisters `pipeline`; returns once no pass uses it any more. Its registered flag and
        data-ready callback stay as they are (a later push only wakes the worker, which does no harm). */
    void removePipeline (Pipeline* pipeline)
    {
        {
            const std::unique_lock<std::shared_mutex> lock (listLock);
            pipelines.erase (std::remove (pipelines.begin(), pipelines.end(), pipeline), pipelines.end());
        }

        waitUntilNoPassRuns();
        tellOfflinePushers();
    }

    /** Owner: unregisters every pipeline, clearing its registered flag and its data-ready callback;
        returns once no pass uses them any more. */
    void removeAllPipelines()
    {
        {
            const std::unique_lock<std::shared_mutex> lock (listLock);

            for (auto* p : pipelines)
            {
                p->exchangeRegistered (false);
                p->dataReadyCallback().clear();
            }

            pipelines.clear();
        }

        waitUntilNoPassRuns();
        tellOfflinePushers();
    }

    /** Owner: switches the worker on or off. Switching off returns only after a pass in progress has
        finished, so the owner may prepare the pipelines right after; the thread keeps running and
        waits until it is woken again. Switch on, then call wake(). */
    void setEnabled (bool shouldBeEnabled)
    {
        enabled.store (shouldBeEnabled, std::memory_order_release);

        if (! shouldBeEnabled)
        {
            waitUntilNoPassRuns();
            tellOfflinePushers();
        }
    }

    /** Any thread. */
    bool isEnabled() const noexcept { return enabled.load (std::memory_order_acquire); }

    /** Owner: when enabled, wakes the thread, starting it (normal priority) if it does not run yet.
        Returns false when disabled, else whether the thread runs. */
    bool wake()
    {
        if (! isEnabled())
            return false;

        if (isThreadRunning())
        {
            waiter.signal();
            return true;
        }

        lastWakeTime.store (clock.nowSeconds(), std::memory_order_release);
        return startThread (juce::Thread::Priority::normal);
    }

    /** Owner: asks the thread to exit and waits for it up to 2000 ms; true when it is stopped. */
    bool stop()
    {
        signalThreadShouldExit();
        waiter.signal();
        tellOfflinePushers();
        return stopThread (stopTimeoutMs);
    }

    /** Audio thread of an offline render only (the host renders without a deadline: isNonRealtime).
        Pushes `block` into `pipeline`'s capture without losing any of it: whenever the capture has no
        room, it wakes the worker and waits for a pass to make room, then pushes on. The rest of the
        block goes as in real time (a raw capture drops it whole, a hop capture keeps a gap record)
        only where the worker cannot make room: the pipeline is not registered, the worker is switched
        off or not running, or the pipeline takes nothing. `pipeline` is an MPipeline of any kind.

        Hop captures hold seconds of records, but an offline render can run hundreds of times faster
        than real time, past any FIFO between two passes of the worker: they need this as well.

        It takes the list's lock and blocks: never call it while the host needs the block in time. */
    template <typename PipelineType>
    void pushWithoutLoss (PipelineType& pipeline, const juce::AudioBuffer<float>& block)
    {
        auto& capture = pipeline.capture();
        const auto numSamples = block.getNumSamples();
        auto* const* channels = const_cast<float* const*> (block.getArrayOfReadPointers());

        // A pass that began before the capture filled may end without room for the rest; the next one
        // finds it full and takes every waiting hop. More wake-ups without room come only from the
        // owner's removals and switch-offs, which the checks below see; so many of them in a row mean
        // that the worker cannot make room after all, and the rest is dropped rather than waited for.
        constexpr int maxWakeUpsWithoutRoom = 8;
        auto wakeUpsWithoutRoom = 0;

        for (int done = 0; done < numSamples;)
        {
            const auto n = std::min (capture.getFreeSpace(), numSamples - done);

            if (n > 0)
            {
                // A view of the part that fits; a block marked silent holds zeros, which it copies.
                capture.push (juce::AudioBuffer<float> (channels, block.getNumChannels(), done, n));
                done += n;
                wakeUpsWithoutRoom = 0;
                continue;
            }

            // Full. Counted first, so that a pass ending after the checks below still wakes the wait.
            const auto passesBefore = passesCompleted.load (std::memory_order_acquire);

            if (wakeUpsWithoutRoom >= maxWakeUpsWithoutRoom || pipeline.hopsWaiting() <= 0 || ! canRunPassesFor (&pipeline))
            {
                capture.push (juce::AudioBuffer<float> (channels, block.getNumChannels(), done, numSamples - done));
                return;
            }

            waiter.signal();
            passesCompleted.wait (passesBefore, std::memory_order_acquire);
            ++wakeUpsWithoutRoom;
        }
    }

    /** Any thread: passes completed since construction (for tests and offline pushes). */
    std::uint64_t getPassesCompleted() const noexcept { return passesCompleted.load (std::memory_order_acquire); }

    /** Any thread: pipelines registered now. */
    int getNumPipelines() const
    {
        const std::shared_lock<std::shared_mutex> lock (listLock);
        return static_cast<int> (pipelines.size());
    }

    /** Any thread: whether `pipeline` is in the list now, that is whether passes run it (removePipeline
        takes it out but leaves its registered flag). */
    bool hasPipeline (const Pipeline* pipeline) const
    {
        const std::shared_lock<std::shared_mutex> lock (listLock);
        return std::find (pipelines.begin(), pipelines.end(), pipeline) != pipelines.end();
    }

    /** Any thread: when the audio thread (or wake) last woke the worker (s, engine clock). */
    double getLastWakeTime() const noexcept { return lastWakeTime.load (std::memory_order_acquire); }

    void run() override
    {
        // The first pass after a start or an idle wait reports 10 ms since the "previous" one.
        constexpr double restartElapsed = 0.01;
        auto previous = clock.nowSeconds() - restartElapsed;

        while (! threadShouldExit())
        {
            const auto passTime = runPass (previous);
            tellOfflinePushers();

            if (passTime < 0.0)
            {
                waiter.wait (MWorkerWait::noTimeout);
                previous = clock.nowSeconds() - restartElapsed;
                lastWakeTime.store (previous, std::memory_order_release);
                continue;
            }

            const auto sinceWake = passTime - lastWakeTime.load (std::memory_order_acquire);
            waiter.wait (sinceWake < activeWindowSeconds ? activeWaitMs : idleWaitMs);
        }
    }

private:
    /** Worker: one pass over a copy of the list. Returns the pass's time stamp, or -1 when there was
        nothing to do (no pipeline or switched off). Holds the pass lock throughout, which is what
        setEnabled (false) and the removals wait for. */
    double runPass (double& previous)
    {
        const std::lock_guard<std::mutex> pass (passLock);

        {
            const std::shared_lock<std::shared_mutex> lock (listLock);
            passList.assign (pipelines.begin(), pipelines.end());
        }

        if (passList.empty() || ! isEnabled())
            return -1.0;

        for (auto* p : passList)
        {
            // Every complete hop that is waiting, each merged into what this pass publishes, so a
            // burst of audio (large host blocks, an offline render) loses nothing.
            const auto waiting = p->hopsWaiting();

            for (int i = 0; i < waiting && p->frameReady(); ++i)
                p->processFrame();
        }

        const auto now = clock.nowSeconds();
        const auto elapsed = now - previous;
        previous = now;

        for (auto* p : passList)
            p->publish (elapsed);

        return now;
    }

    /** Worker and owner: an offline push that waits for a pass looks again (room made, or the worker
        can no longer make it). */
    void tellOfflinePushers() noexcept
    {
        passesCompleted.fetch_add (1, std::memory_order_acq_rel);
        passesCompleted.notify_all();
    }

    /** Offline audio thread: whether passes of this worker will still take hops from `pipeline`. */
    bool canRunPassesFor (const Pipeline* pipeline) const
    {
        if (! isEnabled() || ! isThreadRunning() || threadShouldExit())
            return false;

        const std::shared_lock<std::shared_mutex> lock (listLock);
        return std::find (pipelines.begin(), pipelines.end(), pipeline) != pipelines.end();
    }

    /** Owner: returns once no pass runs (at once on the worker thread itself). */
    void waitUntilNoPassRuns()
    {
        if (juce::Thread::getCurrentThreadId() == getThreadId())
            return;

        const std::lock_guard<std::mutex> pass (passLock);
    }

    /** Audio thread, through a registered pipeline's capture: remember the time and wake the worker. */
    void dataReady() noexcept override
    {
        lastWakeTime.store (clock.nowSeconds(), std::memory_order_release);
        waiter.signal();
    }

    const ::qs::platform::EngineClock& clock;
    std::unique_ptr<MWorkerWait> ownWait;
    MWorkerWait& waiter;

    mutable std::shared_mutex listLock; // guards `pipelines`: exclusive for add/remove, shared for the worker's copy
    std::vector<Pipeline*> pipelines;   // not owned
    std::vector<Pipeline*> passList;    // worker: this pass's copy
    std::mutex passLock;                // held by the worker for a whole pass

    std::atomic<double> lastWakeTime { 0.0 }; // written by the audio thread and wake, read by the worker
    std::atomic<bool> enabled { false };      // written by the owner, read by the worker and wake

    // Counts passes (and the owner's removals, switch-offs and stop); offline pushes wait on it.
    std::atomic<std::uint64_t> passesCompleted { 0 };
};

} // namespace juce::qs::dsp_meter
