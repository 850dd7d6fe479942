#pragma once

#include <atomic>
#include <cstdint>

namespace qs::platform
{

/** The machine-wide millisecond counter that every process reads alike: the monotonic clock since
    boot, in milliseconds, wrapped at 2^32 (it wraps every 49.7 days of uptime). The shared segment
    keeps all its times on it. Implementations are callable from any thread without allocating or
    locking. */
class SegmentClock
{
public:
    virtual ~SegmentClock() = default;

    /** Milliseconds since boot modulo 2^32. Any thread. */
    virtual std::uint32_t milliseconds() const noexcept = 0;
};

/** The real clock (CLOCK_MONOTONIC), shared by all processes of the machine. Any thread. */
const SegmentClock& systemSegmentClock() noexcept;

/** A clock that only moves when told to, for tests. Any thread. */
class ManualSegmentClock final : public SegmentClock
{
public:
    explicit ManualSegmentClock (std::uint32_t startMs = 1'000'000) noexcept : now (startMs) {}

    std::uint32_t milliseconds() const noexcept override { return now.load (std::memory_order_acquire); }

    void setMilliseconds (std::uint32_t ms) noexcept { now.store (ms, std::memory_order_release); }

    /** Moves on by `ms`, wrapping at 2^32 as the real counter does. */
    void advanceMilliseconds (std::uint32_t ms) noexcept { now.fetch_add (ms, std::memory_order_acq_rel); }

    void advanceSeconds (std::uint32_t seconds) noexcept { advanceMilliseconds (seconds * 1000u); }

private:
    std::atomic<std::uint32_t> now;
};

} // namespace qs::platform
