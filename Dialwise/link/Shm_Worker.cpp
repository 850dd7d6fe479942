/*
 * Feeds the listed pipelines from their nodes on a background thread and moves their displays on.
 * Adding a pipeline or enabling the worker starts that thread or wakes it; a pass then copies the
 * list, reads the nodes and ticks the updaters. One lock guards the list, another keeps passes
 * from overlapping. When disabled or with nothing listed, the thread sleeps until notified.
 */
#include "Dialwise/link/Shm_Worker.h"

#include <algorithm>
#include <mutex>

Shm_Worker::Shm_Worker (const ::qs::platform::EngineClock& engineClock)
    : juce::Thread (threadName), clock (engineClock)
{
    pipelines.reserve (maxPipelines);
    passList.reserve (maxPipelines);
}

Shm_Worker::~Shm_Worker()
{
    stopThread (2000);
    const std::unique_lock guard (listLock);
    pipelines.clear();
}

// Refuses a pipeline without a slot. Adding one twice lists it once but still wakes the thread.
// While the worker is disabled the result is false, yet the pipeline stays listed and setEnabled
// (true) picks it up.
bool Shm_Worker::addPipeline (Shm_Pipeline* pipeline)
{
    if (pipeline == nullptr || pipeline->getSlot() < 0)
        return false;

    {
        const std::unique_lock guard (listLock);

        if (std::find (pipelines.begin(), pipelines.end(), pipeline) == pipelines.end())
            pipelines.push_back (pipeline);
    }

    if (! isEnabled())
        return false;

    if (isThreadRunning())
        notify();
    else
        startThread();

    return true;
}

void Shm_Worker::removePipeline (Shm_Pipeline* pipeline)
{
    const std::unique_lock guard (listLock);
    pipelines.erase (std::remove (pipelines.begin(), pipelines.end(), pipeline), pipelines.end());
}

void Shm_Worker::clear()
{
    const std::unique_lock guard (listLock);
    pipelines.clear();
}

bool Shm_Worker::isListed (const Shm_Pipeline* pipeline) const
{
    const std::shared_lock guard (listLock);
    return std::find (pipelines.begin(), pipelines.end(), pipeline) != pipelines.end();
}

int Shm_Worker::getNumListed() const
{
    const std::shared_lock guard (listLock);
    return static_cast<int> (pipelines.size());
}

void Shm_Worker::setEnabled (bool shouldRun)
{
    enabled.store (shouldRun, std::memory_order_release);

    if (! shouldRun)
    {
        // The thread looks at the flag under the pass lock: once a pass in progress has ended, it
        // starts no other.
        const std::lock_guard pass (passLock);
        return;
    }

    if (! isThreadRunning())
    {
        if (getNumListed() > 0)
            startThread();
    }
    else
    {
        notify();
    }
}

void Shm_Worker::copyList()
{
    const std::shared_lock guard (listLock);
    passList.clear();

    // The list never holds more than maxPipelines, so the reserved capacity is enough.
    for (auto* p : pipelines)
        if (passList.size() < passList.capacity())
            passList.push_back (p);
}

int Shm_Worker::runPass (double elapsedSeconds)
{
    const std::lock_guard pass (passLock);
    return runPassLocked (elapsedSeconds);
}

// The caller must hold passLock, because passes share passList. Pipelines without a new payload
// tick too, so holds and falls go on: with three listed and one fresh payload, three tick and the
// result is 1.
int Shm_Worker::runPassLocked (double elapsedSeconds)
{
    copyList();
    auto fed = 0;

    for (auto* p : passList)
        if (p->readFromNode())
            ++fed;

    for (auto* p : passList)
        p->getUpdater().tick (elapsedSeconds);

    return fed;
}

void Shm_Worker::run()
{
    auto last = clock.nowSeconds() - 0.01;

    while (! threadShouldExit())
    {
        auto ran = false;

        {
            // Disabled before this lock was taken, the worker runs no pass here.
            const std::lock_guard pass (passLock);

            if (isEnabled() && getNumListed() > 0)
            {
                const auto now = clock.nowSeconds();
                runPassLocked (now - last);
                last = now;
                ran = true;
            }
        }

        if (! ran)
        {
            wait (-1);
            // Leaves the sleep out of the elapsed time: after 60 s idle, the next pass moves the
            // displays by about 0.01 s.
            last = clock.nowSeconds() - 0.01;
            continue;
        }

        passes.fetch_add (1, std::memory_order_acq_rel);
        // Waits with passLock released, so setEnabled (false) is not held up for the interval. An
        // early notify only shortens the next measured step.
        wait (passIntervalMs);
    }
}
