#include "platform/SegmentClock.h"

#include <time.h>

namespace qs::platform
{

namespace
{

class MonotonicSegmentClock final : public SegmentClock
{
public:
    std::uint32_t milliseconds() const noexcept override
    {
        timespec ts {};
        ::clock_gettime (CLOCK_MONOTONIC, &ts);

        // The counter is 32 bits wide on purpose: every process must read the same value, and the
        // segment's readers compare its times across the wrap.
        const auto ms = static_cast<std::uint64_t> (ts.tv_sec) * 1000u + static_cast<std::uint64_t> (ts.tv_nsec) / 1'000'000u;
        return static_cast<std::uint32_t> (ms);
    }
};

} // namespace

const SegmentClock& systemSegmentClock() noexcept
{
    static const MonotonicSegmentClock clock;
    return clock;
}

} // namespace qs::platform
