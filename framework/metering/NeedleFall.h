#pragma once

#include <algorithm>
#include <cmath>

namespace juce::qs::dsp_meter
{

/** The fall of the needle-style meters (VU, dBFS and Dorrough): a value falls towards its target by
    a fraction of the distance per tick of 1/60 s; the fraction starts at 1 / divisor and grows as the
    divisor shrinks by about 9 % per tick, down to a divisor of about 10, so a fall starts slowly and
    then speeds up. A rise resets the divisor (the responses' merge).

    Plain functions on the caller's state; the responses call them on the worker. */
struct NeedleFall
{
    static constexpr float ticksPerSecond = 60.0f;

    /** Per tick the divisor is multiplied by this while it is at least shrinkLimit. */
    static constexpr float divisorShrink = 0.9090908765792847f;
    static constexpr float shrinkLimit = 11.0f;

    /** A fall whose step (distance × ticks) is at most this many dB lands on the target. */
    static constexpr float snapDistance = 0.001f;

    /** Moves `value` towards `target` over `ticks` ticks (60 × the elapsed seconds) with `divisor`,
        then shrinks the divisor. The value never passes the target: a long step (a late pass, or a
        divisor that has shrunk) stops at it. Zero or negative ticks change nothing. */
    static void apply (float& value, float target, float& divisor, float ticks) noexcept
    {
        if (! (ticks > 0.0f))
            return;

        if (value > target)
        {
            const auto drop = (value - target) * ticks;
            value = drop > snapDistance ? std::max (value - drop / divisor, target) : target;
        }

        if (divisor >= shrinkLimit)
            divisor *= std::pow (divisorShrink, ticks);
    }
};

} // namespace juce::qs::dsp_meter
