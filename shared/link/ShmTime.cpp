#include "shared/link/ShmTime.h"

#include <cmath>

namespace juce
{

std::uint32_t ShmTime::secondsOf (std::uint32_t milliseconds) noexcept
{
    // Single precision on purpose: every build of both plug-ins must compute the same seconds.
    const auto seconds = static_cast<double> (static_cast<float> (milliseconds) / 1000.0f);

    // Nearest integer, ties to even, whatever the caller's floating-point rounding mode.
    auto whole = std::floor (seconds);
    const auto fraction = seconds - whole;

    if (fraction > 0.5 || (fraction == 0.5 && std::fmod (whole, 2.0) != 0.0))
        whole += 1.0;

    return static_cast<std::uint32_t> (whole);
}

std::int64_t ShmTime::ageOf (std::uint32_t then, std::uint32_t now) noexcept
{
    auto age = (static_cast<std::int64_t> (now) - static_cast<std::int64_t> (then)) % period;

    if (age < 0)
        age += period;

    // Just ahead of now: another process stored it after this one read the clock.
    if (age >= period - aheadTolerance)
        return 0;

    return age;
}

} // namespace juce
