#include "framework/metering/KWeightingFilter.h"

#include <cmath>
#include <numbers>

namespace juce::qs::dsp_meter
{

namespace
{

/** The single-precision value of 1e-8: state words this small are flushed to zero. */
constexpr double flushThreshold = static_cast<double> (1.0e-8f);

/** Bilinear terms of the 48 kHz prototypes: K squared and K / Q, plus the section gains. */
namespace highPassPrototype
{
constexpr double kSquared = 6.229845850545357e-6;
constexpr double kOverQ = 0.004988668868837758;
constexpr double gain = 1.0049948987146884;
} // namespace highPassPrototype

namespace shelfPrototype
{
constexpr double kSquared = 0.012217285945072697;
constexpr double kOverQ = 0.15630048465266372;
constexpr double vHigh = 1.5848647011308554;
constexpr double vBand = 1.2587209302325613;
constexpr double vLow = 1.000000000000008;
} // namespace shelfPrototype

/** K and Q of a prototype with its K re-warped to `sampleRate`, so that the centre frequency stays put. */
struct Warped
{
    double k, q;
};

/** The prototype's corner as a fraction of pi at `sampleRate` (1 is Nyquist). */
double warpedAngleOverPi (double kSquared48, double sampleRate) noexcept
{
    return std::atan (std::sqrt (kSquared48)) * 48000.0 / sampleRate / std::numbers::pi;
}

Warped warp (double kSquared48, double kOverQ48, double sampleRate) noexcept
{
    const auto k48 = std::sqrt (kSquared48);
    return { std::tan (std::atan (k48) * 48000.0 / sampleRate), k48 / kOverQ48 };
}

void setCoefficients (KWeightingFilter::Section& s, double b0, double b1, double b2, double a1, double a2) noexcept
{
    s.b0 = b0;
    s.b1 = b1;
    s.b2 = b2;
    s.a1 = a1;
    s.a2 = a2;
}

} // namespace

bool KWeightingFilter::canWeightAt (double sampleRate) noexcept
{
    // A corner at or above Nyquist has no bilinear design (its pre-warped tangent wraps round), and a
    // curve without its shelf is no K-weighting. The shelf's corner is the higher one.
    return sampleRate > 0.0 && std::isfinite (sampleRate) && warpedAngleOverPi (shelfPrototype::kSquared, sampleRate) < 0.5
        && warpedAngleOverPi (highPassPrototype::kSquared, sampleRate) < 0.5;
}

void KWeightingFilter::prepare (double sampleRate) noexcept
{
    auto& hp = sections[highPass];
    auto& sh = sections[shelf];

    if (! canWeightAt (sampleRate))
    {
        // Nothing passes: a K-weighted level cannot be measured at this rate, so it reads its floor.
        setCoefficients (hp, 0.0, 0.0, 0.0, 0.0, 0.0);
        setCoefficients (sh, 0.0, 0.0, 0.0, 0.0, 0.0);
        return;
    }

    if (std::nearbyint (sampleRate) == 48000.0)
    {
        // The coefficients published for 48 kHz, as published (single-precision values).
        setCoefficients (hp, 1.0, -2.0, 1.0, -1.9900474548339844, 0.9900722503662109);
        setCoefficients (sh, 1.5351248979568481, -2.6916961669921875, 1.1983928680419922,
                         -1.6906592845916748, 0.7324807643890381);
        return;
    }

    // Designed coefficients stay in double precision: rounding them to float moves the high-pass
    // corner measurably at high rates (about 0.03 dB at 20 Hz at 96 kHz), where its poles crowd z = 1.
    {
        const auto [k, q] = warp (highPassPrototype::kSquared, highPassPrototype::kOverQ, sampleRate);
        const auto r = 1.0 / (1.0 + k / q + k * k);
        const auto g = highPassPrototype::gain;
        setCoefficients (hp, r * g, -2.0 * r * g, r * g, 2.0 * r * (k * k - 1.0), r * (1.0 - k / q + k * k));
    }
    {
        const auto [k, q] = warp (shelfPrototype::kSquared, shelfPrototype::kOverQ, sampleRate);
        const auto r = 1.0 / (1.0 + k / q + k * k);
        const auto vh = shelfPrototype::vHigh;
        const auto vb = shelfPrototype::vBand;
        const auto vl = shelfPrototype::vLow;
        setCoefficients (sh,
                         r * (vh + vb * k / q + vl * k * k),
                         2.0 * r * (vl * k * k - vh),
                         r * (vh - vb * k / q + vl * k * k),
                         2.0 * r * (k * k - 1.0),
                         r * (1.0 - k / q + k * k));
    }
}

void KWeightingFilter::reset() noexcept
{
    for (auto& s : sections)
        s.x1 = s.x2 = s.y1 = s.y2 = 0.0;
}

void KWeightingFilter::process (float* samples, int numSamples) noexcept
{
    processSection (shelf, samples, numSamples);
    processSection (highPass, samples, numSamples);
    flushSection (shelf);
    flushSection (highPass);
}

void KWeightingFilter::processSection (SectionIndex index, float* samples, int numSamples) noexcept
{
    auto& s = sections[static_cast<std::size_t> (index)];
    auto x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;

    for (int i = 0; i < numSamples; ++i)
    {
        // A NaN or infinite input would stay in the recursion for good: it counts as silence.
        const auto in = samples[i];
        const auto x = std::isfinite (in) ? static_cast<double> (in) : 0.0;
        const auto y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        samples[i] = static_cast<float> (y);
    }

    s.x1 = x1;
    s.x2 = x2;
    s.y1 = y1;
    s.y2 = y2;
}

void KWeightingFilter::flushSection (SectionIndex index) noexcept
{
    auto& s = sections[static_cast<std::size_t> (index)];

    for (auto* v : { &s.x1, &s.x2, &s.y1, &s.y2 })
        if (std::abs (*v) <= flushThreshold)
            *v = 0.0;
}

} // namespace juce::qs::dsp_meter
