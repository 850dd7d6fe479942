#pragma once

#include "Dialwise/link/Shm_Pipeline.h"
#include "platform/EngineClock.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <vector>

/** The reader thread "Qs Meter Mother Thread": about every 10 ms it reads the newest record of every
    registered node pipeline and ticks every registered pipeline's updater, bound or not, so that a
    display whose node stopped falls with the kind's ballistics.

    Threads
    - Message thread: addPipeline, removePipeline, clear, setEnabled, the destructor.
    - Any thread: runPass (tests call it directly on a disabled worker). Passes never overlap: the
      thread's and runPass's hold the pass lock throughout.
    No pass allocates: the list is copied into a vector that keeps its capacity. */
class Shm_Worker : private juce::Thread
{
public:
    /** The most pipelines a main instance has. */
    static constexpr int maxPipelines = 38;

    explicit Shm_Worker (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock());

    /** Stops the thread (waiting up to 2000 ms) and forgets the list. */
    ~Shm_Worker() override;

    /** Lists a pipeline that has a slot (others are ignored; none is listed twice); then, while
        enabled, wakes the thread or starts it. Returns whether it woke or started the thread. */
    bool addPipeline (Shm_Pipeline* pipeline);

    /** Removes every occurrence of the pipeline from the list. */
    void removePipeline (Shm_Pipeline* pipeline);

    /** Empties the list. */
    void clear();

    bool isListed (const Shm_Pipeline* pipeline) const;
    int getNumListed() const;

    /** Enabled, the worker runs while pipelines are listed (starting the thread if any are); disabled,
        the thread waits. Disabling returns only once a pass of the thread in progress has ended, and
        the thread starts none until it is enabled again, so that its owner (or a test that runs the
        passes itself) has the pipelines to itself from then on. */
    void setEnabled (bool shouldRun);
    bool isEnabled() const noexcept { return enabled.load (std::memory_order_acquire); }

    bool isRunning() const { return isThreadRunning(); }

    /** One pass: reads every bound pipeline and ticks every listed updater with `elapsedSeconds`.
        Returns the number of pipelines that got new node data. Waits for a pass of the thread in
        progress. */
    int runPass (double elapsedSeconds);

    /** Passes completed by the thread (for tests that wait for the thread to have run). */
    std::uint64_t getPassCount() const noexcept { return passes.load (std::memory_order_acquire); }

    static constexpr const char* threadName = "Qs Meter Mother Thread";
    static constexpr int passIntervalMs = 10;

private:
    void run() override;
    void copyList();
    int runPassLocked (double elapsedSeconds);

    const ::qs::platform::EngineClock& clock;
    mutable std::shared_mutex listLock;
    std::vector<Shm_Pipeline*> pipelines; // guarded by listLock
    std::vector<Shm_Pipeline*> passList;  // the pass's copy: the running pass only (under passLock)
    std::mutex passLock;                  // held for a whole pass, the thread's or runPass's
    std::atomic<bool> enabled { false };
    std::atomic<std::uint64_t> passes { 0 };
};
