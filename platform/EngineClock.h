#pragma once

#include <atomic>

namespace qs::platform
{

/** Monotonic time in seconds as a double: the one time base of the metering engine, its worker and
    its readers. Implementations must be callable from any thread without allocating or locking. */
class EngineClock
{
public:
    virtual ~EngineClock() = default;

    /** Seconds since an arbitrary fixed origin; never goes backwards. Any thread. */
    virtual double nowSeconds() const noexcept = 0;
};

/** The process's real clock (the steady clock). Any thread. */
const EngineClock& systemEngineClock() noexcept;

/** A clock that only moves when told to, for tests and offline runs. Any thread. */
class ManualEngineClock final : public EngineClock
{
public:
    explicit ManualEngineClock (double startSeconds = 1000.0) noexcept : now (startSeconds) {}

    double nowSeconds() const noexcept override { return now.load (std::memory_order_acquire); }

    void set (double seconds) noexcept { now.store (seconds, std::memory_order_release); }

    void advance (double seconds) noexcept
    {
        auto expected = now.load (std::memory_order_relaxed);
        while (! now.compare_exchange_weak (expected, expected + seconds, std::memory_order_acq_rel))
        {
        }
    }

private:
    std::atomic<double> now;
};

} // namespace qs::platform
