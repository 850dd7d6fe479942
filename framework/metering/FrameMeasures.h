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
        double precision. NaN and infinities carry through. */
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
