#include "framework/metering/KWeightingFilter.h"

#include "framework/metering/FrameMeasures.h"

#include <array>
#include <cmath>
#include <numbers>

namespace juce::qs::dsp_meter
{

namespace
{

/** The single-precision value of 1e-8: state words this small are flushed to zero. */
constexpr double flushThreshold = static_cast<double> (1.0e-8f);

/** Replaces each of `n` samples in place by what the filter takes of it, so that the recursion after
    it needs no check; a run is checked first, and almost always taken as it is. A NaN sample would
    stay in the recursion for good: it counts as silence. A sample near the float maximum or an
    infinity would overflow the shelf's output, which is rounded to single precision on its way to
    the high-pass, and leave the high-pass with NaN for good: it is taken at the sample limit. */
void admit (float* samples, int n) noexcept
{
    if (! FrameMeasures::withinLimit (samples, n))
        FrameMeasures::sanitise (samples, n);
}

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

namespace
{

/** The state of one filter's two sections, held in locals while a run is filtered. */
struct RunState
{
    using Section = KWeightingFilter::Section;

    explicit RunState (std::array<Section, 2>& s) : sections (s) {}

    ~RunState()
    {
        auto& sh = sections[KWeightingFilter::shelf];
        auto& hp = sections[KWeightingFilter::highPass];
        sh.x1 = sx1, sh.x2 = sx2, sh.y1 = sy1, sh.y2 = sy2;
        hp.x1 = hx1, hp.x2 = hx2, hp.y1 = hy1, hp.y2 = hy2;
    }

    /** One sample through the shelf, then the high-pass. Between them the sample is single
        precision, as it would be stored, so the result is that of one section after the other. */
    float step (float in) noexcept
    {
        const auto x = static_cast<double> (in);
        // The terms that do not wait for the previous output first: the recursion then waits for one
        // multiply and one subtraction per sample only.
        const auto s = (sh.b0 * x + sh.b1 * sx1 + sh.b2 * sx2 - sh.a2 * sy2) - sh.a1 * sy1;
        sx2 = sx1;
        sx1 = x;
        sy2 = sy1;
        sy1 = s;

        const auto u = static_cast<double> (static_cast<float> (s));
        const auto y = (hp.b0 * u + hp.b1 * hx1 + hp.b2 * hx2 - hp.a2 * hy2) - hp.a1 * hy1;
        hx2 = hx1;
        hx1 = u;
        hy2 = hy1;
        hy1 = y;
        return static_cast<float> (y);
    }

    std::array<Section, 2>& sections;
    const Section sh = sections[KWeightingFilter::shelf], hp = sections[KWeightingFilter::highPass];
    double sx1 = sh.x1, sx2 = sh.x2, sy1 = sh.y1, sy2 = sh.y2;
    double hx1 = hp.x1, hx2 = hp.x2, hy1 = hp.y1, hy2 = hp.y2;
};

} // namespace

void KWeightingFilter::process (float* samples, int numSamples) noexcept
{
    admit (samples, numSamples);

    // Both sections in one pass: the high-pass works on one sample while the shelf works on the next,
    // which the processor can overlap.
    {
        RunState state (sections);

        for (int i = 0; i < numSamples; ++i)
            samples[i] = state.step (samples[i]);
    }

    flushSection (shelf);
    flushSection (highPass);
}

void KWeightingFilter::processPair (KWeightingFilter& first, float* firstSamples, KWeightingFilter& second, float* secondSamples,
                                    int numSamples) noexcept
{
    admit (firstSamples, numSamples);
    admit (secondSamples, numSamples);

    // Both channels in the two lanes of one vector: the same operations, in the same order, as
    // process() runs on each of them, at the cost of one.
    using Pair = double __attribute__ ((vector_size (16)));
    using FloatPair = float __attribute__ ((vector_size (8)));

    auto& s1 = first.sections;
    auto& s2 = second.sections;
    const auto lanes = [&] (auto member, SectionIndex index) { return Pair { s1[index].*member, s2[index].*member }; };

    const auto sb0 = lanes (&Section::b0, shelf), sb1 = lanes (&Section::b1, shelf), sb2 = lanes (&Section::b2, shelf);
    const auto sa1 = lanes (&Section::a1, shelf), sa2 = lanes (&Section::a2, shelf);
    const auto hb0 = lanes (&Section::b0, highPass), hb1 = lanes (&Section::b1, highPass), hb2 = lanes (&Section::b2, highPass);
    const auto ha1 = lanes (&Section::a1, highPass), ha2 = lanes (&Section::a2, highPass);
    auto sx1 = lanes (&Section::x1, shelf), sx2 = lanes (&Section::x2, shelf), sy1 = lanes (&Section::y1, shelf), sy2 = lanes (&Section::y2, shelf);
    auto hx1 = lanes (&Section::x1, highPass), hx2 = lanes (&Section::x2, highPass), hy1 = lanes (&Section::y1, highPass), hy2 = lanes (&Section::y2, highPass);

    for (int i = 0; i < numSamples; ++i)
    {
        const Pair x { static_cast<double> (firstSamples[i]), static_cast<double> (secondSamples[i]) };
        const auto s = (sb0 * x + sb1 * sx1 + sb2 * sx2 - sa2 * sy2) - sa1 * sy1;
        sx2 = sx1;
        sx1 = x;
        sy2 = sy1;
        sy1 = s;

        const auto u = __builtin_convertvector (__builtin_convertvector (s, FloatPair), Pair);
        const auto y = (hb0 * u + hb1 * hx1 + hb2 * hx2 - ha2 * hy2) - ha1 * hy1;
        hx2 = hx1;
        hx1 = u;
        hy2 = hy1;
        hy1 = y;

        const auto out = __builtin_convertvector (y, FloatPair);
        firstSamples[i] = out[0];
        secondSamples[i] = out[1];
    }

    const auto store = [] (Section& a, Section& b, Pair x1, Pair x2, Pair y1, Pair y2)
    {
        a.x1 = x1[0], a.x2 = x2[0], a.y1 = y1[0], a.y2 = y2[0];
        b.x1 = x1[1], b.x2 = x2[1], b.y1 = y1[1], b.y2 = y2[1];
    };

    store (s1[shelf], s2[shelf], sx1, sx2, sy1, sy2);
    store (s1[highPass], s2[highPass], hx1, hx2, hy1, hy2);

    for (auto* f : { &first, &second })
    {
        f->flushSection (shelf);
        f->flushSection (highPass);
    }
}

void KWeightingFilter::processSection (SectionIndex index, float* samples, int numSamples) noexcept
{
    admit (samples, numSamples);

    auto& s = sections[static_cast<std::size_t> (index)];
    auto x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = static_cast<double> (samples[i]);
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
