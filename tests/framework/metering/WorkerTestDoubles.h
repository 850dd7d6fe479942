#pragma once

#include "framework/metering/MWorkerPipeline.h"
#include "framework/metering/MWorkerWait.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

/** Test doubles for the meter worker: a wait that the test releases step by step, and a pipeline that
    counts what the worker does with it. */
namespace qs::test
{

/** Each wait of the worker blocks until the test releases it (or the thread is asked to exit); the
    test sees every time-out the worker asked for. Signals are only counted, so that the test alone
    decides when the next pass runs. */
class StepWait final : public juce::qs::dsp_meter::MWorkerWait
{
public:
    bool wait (int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock (mutex);
        timeouts.push_back (timeoutMs);
        const auto index = static_cast<int> (timeouts.size());
        changed.notify_all();
        changed.wait (lock, [&] { return granted >= index || juce::Thread::currentThreadShouldExit(); });
        return true;
    }

    void signal() noexcept override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++signals;
        changed.notify_all();
    }

    /** Blocks until the worker has entered its `n`-th wait (1-based) and returns that wait's time-out;
        -2 when it did not get there (the deadline only bounds a failing test). */
    int awaitWait (int n)
    {
        std::unique_lock<std::mutex> lock (mutex);
        const auto reached = changed.wait_for (lock, std::chrono::seconds (20), [&] { return static_cast<int> (timeouts.size()) >= n; });
        return reached ? timeouts[static_cast<size_t> (n - 1)] : -2;
    }

    /** Lets the worker's oldest unreleased wait return. */
    void releaseOne()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++granted;
        changed.notify_all();
    }

    int waitsEntered()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return static_cast<int> (timeouts.size());
    }

    int signalCount()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return signals;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> timeouts;
    int granted = 0;
    int signals = 0;
};

/** A pipeline without audio: `framesAvailable` hops are waiting (or an endless supply), and every call
    of the worker is counted. Counters are atomics, read by the test while the worker runs. */
class CountingPipeline final : public juce::qs::dsp_meter::MWorkerPipeline<2>
{
public:
    juce::qs::dsp_meter::DataReadyCallback& dataReadyCallback() noexcept override { return callback; }

    int hopsWaiting() noexcept override { return endlessFrames ? endlessReported : framesAvailable.load(); }

    void startFromEmpty() override
    {
        if (inPass.load())
            overlaps.fetch_add (1);

        startsFromEmpty.fetch_add (1);
    }

    bool frameReady() override
    {
        if (endlessFrames)
            return true;

        auto available = framesAvailable.load();

        while (available > 0)
            if (framesAvailable.compare_exchange_weak (available, available - 1))
                return true;

        return false;
    }

    void processFrame() override
    {
        inPass.store (true);

        // Some work that takes a moment, so that an overlapping prepare would be caught in the act.
        for (int i = 0; i < spinPerFrame; ++i)
            std::this_thread::yield();

        framesProcessed.fetch_add (1);
        inPass.store (false);
    }

    void publish (double elapsed) override
    {
        inPass.store (true);
        {
            const std::lock_guard<std::mutex> lock (elapsedLock);
            elapsedValues.push_back (elapsed);
        }
        publishes.fetch_add (1);
        inPass.store (false);
    }

    /** Stands for an owner's prepare, which must never overlap the worker's use of the pipeline:
        watches for a while whether the worker is inside. */
    void prepareAsOwner()
    {
        for (int i = 0; i < 20; ++i)
        {
            if (inPass.load())
            {
                overlaps.fetch_add (1);
                return;
            }

            std::this_thread::yield();
        }
    }

    std::vector<double> elapsed()
    {
        const std::lock_guard<std::mutex> lock (elapsedLock);
        return elapsedValues;
    }

    juce::qs::dsp_meter::DataReadyCallback callback;
    std::atomic<int> framesAvailable { 0 };
    bool endlessFrames = false;
    int endlessReported = 0;
    int spinPerFrame = 0;
    std::atomic<int> framesProcessed { 0 }, publishes { 0 }, overlaps { 0 }, startsFromEmpty { 0 };
    std::atomic<bool> inPass { false };

private:
    std::mutex elapsedLock;
    std::vector<double> elapsedValues;
};

} // namespace qs::test
