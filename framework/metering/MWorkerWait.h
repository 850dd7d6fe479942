#pragma once

#include <atomic>
#include <semaphore>

namespace juce::qs::dsp_meter
{

/** How the meter worker waits between passes and how it is woken. The worker owns a
    SemaphoreWorkerWait unless one is injected (tests inject a fake that releases it step by step). */
class MWorkerWait
{
public:
    /** The time-out that waits until signalled. */
    static constexpr int noTimeout = -1;

    virtual ~MWorkerWait() = default;

    /** Worker: returns true when signalled (a signal given while nobody waited makes the next wait
        return at once), false after `timeoutMs` ms without a signal. `timeoutMs` < 0 waits for a signal. */
    virtual bool wait (int timeoutMs) = 0;

    /** Any thread, the audio thread included: wakes the worker. Signals given while the worker is busy
        count as one. */
    virtual void signal() noexcept = 0;
};

/** The worker's own wait: a binary semaphore, so that signalling from the audio thread takes no lock
    (an atomic exchange and, for the first signal only, one wake-up of the kernel's wait queue). */
class SemaphoreWorkerWait final : public MWorkerWait
{
public:
    bool wait (int timeoutMs) override;
    void signal() noexcept override;

private:
    std::binary_semaphore semaphore { 0 };
    std::atomic<bool> pending { false }; // set by the first signal, cleared by the wait that consumed it
};

} // namespace juce::qs::dsp_meter
