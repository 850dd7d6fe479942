#pragma once

#include "framework/metering/DataReadyCallback.h"
#include "framework/metering/MWorkerPipeline.h"
#include "framework/metering/MWorkerWait.h"
#include "platform/EngineClock.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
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

    Threads
    - Owner (message thread, or whichever thread prepares the processor): addPipeline,
      removePipeline, removeAllPipelines, setEnabled, wake, stop. setEnabled (false), removePipeline
      and removeAllPipelines return only once no pass is using the pipelines any more, so an owner may
      then prepare (or destroy) them.
    - Audio thread: only the data-ready callbacks (DataReadyTarget::dataReady).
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

    /** Owner: registers `pipeline` once (null and repeats are ignored): its data-ready callback wakes
        this worker from then on, and its registered flag is set. Then wakes the worker. */
    void addPipeline (Pipeline* pipeline)
    {
        if (pipeline == nullptr)
            return;

        const std::unique_lock<std::shared_mutex> lock (listLock);

        if (std::find (pipelines.begin(), pipelines.end(), pipeline) != pipelines.end())
            return;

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
    }

    /** Owner: switches the worker on or off. Switching off returns only after a pass in progress has
        finished, so the owner may prepare the pipelines right after; the thread keeps running and
        waits until it is woken again. Switch on, then call wake(). */
    void setEnabled (bool shouldBeEnabled)
    {
        enabled.store (shouldBeEnabled, std::memory_order_release);

        if (! shouldBeEnabled)
            waitUntilNoPassRuns();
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
        return stopThread (stopTimeoutMs);
    }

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
};

} // namespace juce::qs::dsp_meter
