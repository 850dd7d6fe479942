#include "Dialwise/meters/VuNeedleLaws.h"

#include <cmath>

namespace
{

/** 10^(x / 20) as the float power of 10. */
float amplitudeOf (float decibels) noexcept
{
    return std::pow (10.0f, decibels / 20.0f);
}

} // namespace

float vuNeedleAngleA (float x) noexcept
{
    // The fixed ends are the law's own values at -20 dB and +3 dB, the ends of the printed scale.
    if (x <= -22.0f)
        return 5.5447698f;

    if (x >= 3.2f)
        return 7.0710449f;

    const auto p = amplitudeOf (x); // NaN falls through every comparison and stays NaN

    if (x < -10.0f)
        return p * 0.9477f + 5.45f;

    if (x < 0.0f)
        return p * 1.215f + 5.353f;

    return p * 1.2f + 5.376f;
}

float vuNeedleAngleB (float x) noexcept
{
    if (x <= -22.0f)
        return 5.4994001f;

    if (x >= 3.2f)
        return 7.1050148f;

    const auto p = amplitudeOf (x);

    if (x < -10.0f)
        return p * 0.724f + 5.427f;

    if (x < -5.0f)
        return p * 1.105f + 5.307f;

    if (x < 0.0f)
        return p * 1.386f + 5.151f;

    return p * 1.389f + 5.143f;
}

float vuNeedleAnglePpm (float x) noexcept
{
    if (x <= -22.5f)
        return -0.7853982f;

    if (x >= 6.0f)
        return 0.81382966f;

    return x * 0.056113258f + 0.47715014f;
}

float vuNeedleAngleDbfs (float x) noexcept
{
    if (x <= -40.0f)
        return -0.8545132f;

    if (x >= 6.0f)
        return 0.8733628f;

    return x * 0.03756252f + 0.64798754f;
}
