#include "framework/metering/MWorkerWait.h"

#include <chrono>

namespace juce::qs::dsp_meter
{

bool SemaphoreWorkerWait::wait (int timeoutMs)
{
    const auto signalled = timeoutMs < 0 ? (semaphore.acquire(), true)
                                         : semaphore.try_acquire_for (std::chrono::milliseconds (timeoutMs));

    // Reading the flag with an exchange also makes everything the signaller wrote before its signal
    // (the committed samples) visible to this thread.
    if (signalled)
        pending.exchange (false, std::memory_order_acq_rel);

    return signalled;
}

void SemaphoreWorkerWait::signal() noexcept
{
    // Only the signal that raises the flag releases the semaphore, so its count never exceeds one.
    if (! pending.exchange (true, std::memory_order_acq_rel))
        semaphore.release();
}

} // namespace juce::qs::dsp_meter
