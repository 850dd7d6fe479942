#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace juce::qs::dsp_meter
{

/** Peak and energy of a run of samples, and their conversion to dB within the needle meters' range.
    Allocation-free; any thread. The audio thread runs peak and energy over every sample of several
    meters, so both keep four-lane vectors (GCC and Clang vector types, whatever the processor's
    instruction set) without changing what they compute. */
struct FrameMeasures
{
    /** The magnitude range the needle meters show: -180 to +180 dB. */
    static constexpr float minimumMagnitude = 9.999993e-10f;
    static constexpr float maximumMagnitude = 1.0000008e9f;

    /** The largest sample magnitude that the meters' filters, products and transforms take (+120 dBFS):
        a larger sample (an upstream plug-in on its way to infinity passes values up to the float
        maximum, and then infinities) is taken at it, so that no filter state, square or sum of squares
        can overflow single precision and the meter reads the ceiling instead of losing its state. */
    static constexpr float sampleLimit = 1.0e6f;

    /** A sample as the meters' filters, products and transforms take it: NaN as silence, anything
        beyond ±sampleLimit (an infinity too) at the limit of its sign. */
    static float sanitised (float x) noexcept { return std::isnan (x) ? 0.0f : std::clamp (x, -sampleLimit, sampleLimit); }

    /** Whether every one of `n` samples is finite and within ±sampleLimit. Read-only and branch-free,
        so that the compiler vectorises it: checking a run first costs far less than sanitising it. */
    static bool withinLimit (const float* samples, int n) noexcept
    {
        auto outside = 0;

        for (int i = 0; i < n; ++i)
            outside |= ! (std::abs (samples[i]) <= sampleLimit);

        return outside == 0;
    }

    /** Sanitises `n` samples in place (see sanitised). */
    static void sanitise (float* samples, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            samples[i] = sanitised (samples[i]);
    }

    /** Largest magnitude of `n` samples (0 for none); NaN samples drop out of the comparison. */
    static float peak (const float* samples, int n) noexcept
    {
        Lanes r0 {}, r1 {};
        int i = 0;

        for (; i + 8 <= n; i += 8)
        {
            const auto a = magnitudes (samples + i), b = magnitudes (samples + i + 4);

            // A NaN compares false, so the lane keeps what it had.
            r0 = a > r0 ? a : r0;
            r1 = b > r1 ? b : r1;
        }

        r0 = r1 > r0 ? r1 : r0;
        auto result = 0.0f;

        for (int k = 0; k < 4; ++k)
            result = r0[k] > result ? r0[k] : result;

        for (; i < n; ++i)
            result = std::abs (samples[i]) > result ? std::abs (samples[i]) : result;

        return result;
    }

    /** Sum of squares of `n` samples (0 for none): eight single-precision partial sums, added up in
        double precision; finite for any finite samples, the float maximum included. A NaN sample
        counts as silence; an infinity makes the sum infinite, which the meters read at their
        ceiling, as they read the float maximum. */
    static double energy (const float* samples, int n) noexcept
    {
        Lanes s0 {}, s1 {};
        int i = 0;

        for (; i + 8 <= n; i += 8)
        {
            const auto a = load (samples + i), b = load (samples + i + 4);
            s0 += a * a;
            s1 += b * b;
        }

        auto sum = 0.0;

        for (; i < n; ++i)
            sum += static_cast<double> (samples[i]) * samples[i];

        for (int k = 0; k < 4; ++k)
            sum += static_cast<double> (s0[k]) + static_cast<double> (s1[k]);

        // A square above the float maximum (a sample beyond about 1.8e19) overflowed a partial sum,
        // or a NaN sample made it NaN: the run is summed again in double precision, where no finite
        // sample overflows, without the NaN samples.
        if (! std::isfinite (sum))
            return energyInDouble (samples, n);

        return sum;
    }

    /** 20 × log10 of `magnitude` kept within the range above; NaN reads as silence. */
    static float toDb (float magnitude) noexcept
    {
        const auto m = magnitude >= minimumMagnitude ? std::min (magnitude, maximumMagnitude) : minimumMagnitude;
        return 20.0f * std::log10 (m);
    }

private:
    using Lanes = float __attribute__ ((vector_size (16)));
    using Bits = std::int32_t __attribute__ ((vector_size (16)));

    static double energyInDouble (const float* samples, int n) noexcept
    {
        auto sum = 0.0;

        for (int i = 0; i < n; ++i)
            sum += std::isnan (samples[i]) ? 0.0 : static_cast<double> (samples[i]) * samples[i];

        return sum;
    }

    static Lanes load (const float* p) noexcept
    {
        Lanes v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    /** The magnitudes of four samples: the sign bit cleared (NaN stays NaN). */
    static Lanes magnitudes (const float* p) noexcept
    {
        constexpr Bits noSign { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
        return reinterpret_cast<Lanes> (reinterpret_cast<Bits> (load (p)) & noSign);
    }
};

} // namespace juce::qs::dsp_meter
