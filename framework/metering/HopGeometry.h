#pragma once

#include <algorithm>
#include <cmath>

namespace juce::qs::dsp_meter
{

/** The hop and window of a kind that measures per hop, in samples at one rate: the hop is the hop's
    duration rounded to samples (halves to even, at least one sample), the window a whole number of
    hops, the nearest to the window's duration rounded the same way (at rates where the window is no
    whole number of hops; elsewhere exactly its hops: 18 of 1000/60 ms for 300 ms). A rate that is
    not positive and finite, or lengths that no buffer holds, give an unusable geometry. */
struct HopGeometry
{
    int hopLength = -1; // samples per hop; -1 when unusable
    int windowHops = 0; // hops per window, at least 1 when usable

    bool isUsable() const noexcept { return hopLength > 0 && windowHops > 0; }

    /** Samples in a window. */
    double windowLength() const noexcept { return static_cast<double> (hopLength) * windowHops; }

    static HopGeometry of (double sampleRate, double windowMs, double hopMs) noexcept
    {
        // The longest hop any buffer is asked to hold: far beyond any real hop at any real rate.
        constexpr double maxLength = 1 << 30;

        if (! (sampleRate > 0.0 && std::isfinite (sampleRate) && windowMs > 0.0 && hopMs > 0.0))
            return {};

        const auto hop = hopMs * sampleRate / 1000.0;
        const auto window = windowMs * sampleRate / 1000.0;

        if (! (hop < maxLength && window < maxLength))
            return {};

        HopGeometry g;
        g.hopLength = std::max (1, static_cast<int> (std::nearbyint (hop)));
        const auto windowSamples = std::max (1.0, std::nearbyint (window));
        g.windowHops = std::max (1, static_cast<int> (std::nearbyint (windowSamples / g.hopLength)));
        return g;
    }
};

} // namespace juce::qs::dsp_meter
