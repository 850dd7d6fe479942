#include "framework/metering/KWeightingFilter.h"
#include "framework/metering/FrameMeasures.h"
#include "tests/framework/metering/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <tuple>

namespace
{

using juce::qs::dsp_meter::FrameMeasures;
using juce::qs::dsp_meter::KWeightingFilter;
namespace sig = qs::test::signals;

struct Biquad
{
    double b0, b1, b2, a1, a2;
};

/** The K-weighting design evaluated the slow, obvious way: bilinear transform of the 48 kHz
    prototypes, everything in double, nothing rounded. */
std::pair<Biquad, Biquad> referenceDesign (double fs)
{
    const auto design = [fs] (double kSquared48, double kOverQ)
    {
        const auto k48 = std::sqrt (kSquared48);
        const auto q = k48 / kOverQ;
        const auto k = std::tan (std::atan (k48) * 48000.0 / fs);
        return std::tuple { k, q, 1.0 / (1.0 + k / q + k * k) };
    };

    const auto [kh, qh, rh] = design (6.229845850545357e-6, 0.004988668868837758);
    const auto g = 1.0049948987146884;
    const Biquad highPass { rh * g, -2.0 * rh * g, rh * g, 2.0 * rh * (kh * kh - 1.0), rh * (1.0 - kh / qh + kh * kh) };

    const auto [ks, qs, rs] = design (0.012217285945072697, 0.15630048465266372);
    const auto vh = 1.5848647011308554, vb = 1.2587209302325613, vl = 1.000000000000008;
    const Biquad shelf { rs * (vh + vb * ks / qs + vl * ks * ks), 2.0 * rs * (vl * ks * ks - vh),
                         rs * (vh - vb * ks / qs + vl * ks * ks), 2.0 * rs * (ks * ks - 1.0), rs * (1.0 - ks / qs + ks * ks) };
    return { highPass, shelf };
}

double magnitude (const Biquad& b, double f, double fs)
{
    const auto z1 = std::polar (1.0, -sig::twoPi * f / fs); // z^-1
    return std::abs ((b.b0 + b.b1 * z1 + b.b2 * z1 * z1) / (1.0 + b.a1 * z1 + b.a2 * z1 * z1));
}

Biquad coefficientsOf (const KWeightingFilter::Section& s) { return { s.b0, s.b1, s.b2, s.a1, s.a2 }; }

double toDb (double gain) { return 20.0 * std::log10 (gain); }

double filterGainDb (const KWeightingFilter& f, double freq, double fs)
{
    return toDb (magnitude (coefficientsOf (f.getSection (KWeightingFilter::shelf)), freq, fs)
                 * magnitude (coefficientsOf (f.getSection (KWeightingFilter::highPass)), freq, fs));
}

double referenceGainDb (double freq, double fs)
{
    const auto [hp, sh] = referenceDesign (fs);
    return toDb (magnitude (hp, freq, fs) * magnitude (sh, freq, fs));
}

/** Runs a sine through a fresh filter in blocks of 997 samples; returns the measured gain in dB. */
double measuredGainDb (double freq, double fs)
{
    KWeightingFilter filter;
    filter.prepare (fs);

    // Whole periods (to within half a sample) after one second of settling.
    const auto settle = static_cast<int> (fs);
    const auto periods = std::ceil (freq * 2.0);
    const auto length = static_cast<int> (std::lround (periods * fs / freq));
    auto x = sig::sine (freq, fs, settle + length, 0.5);
    const auto total = static_cast<int> (x.size());

    for (int start = 0; start < total; start += 997)
        filter.process (x.data() + start, std::min (997, total - start));

    return toDb (sig::toneAmplitude (x.data(), settle, length, freq, fs) / 0.5);
}

class KWeightingAtRate : public ::testing::TestWithParam<double>
{
};

TEST_P (KWeightingAtRate, MagnitudeMatchesTheDoublePrecisionDesignFrom20HzTo20kHz)
{
    const auto fs = GetParam();
    KWeightingFilter filter;
    filter.prepare (fs);

    for (int i = 0; i <= 300; ++i)
    {
        const auto f = 20.0 * std::pow (1000.0, i / 300.0);
        EXPECT_NEAR (filterGainDb (filter, f, fs), referenceGainDb (f, fs), 0.01) << "at " << f << " Hz";
    }
}

TEST_P (KWeightingAtRate, FilteredSinesHaveTheDesignedGain)
{
    const auto fs = GetParam();

    for (const auto f : { 20.0, 38.1, 100.0, 997.0, 4000.0, 10000.0, 19000.0 })
        EXPECT_NEAR (measuredGainDb (f, fs), referenceGainDb (f, fs), 0.01) << "at " << f << " Hz";
}

TEST_P (KWeightingAtRate, PrototypeLandmarksHoldAtEveryRate)
{
    const auto fs = GetParam();
    KWeightingFilter filter;
    filter.prepare (fs);

    EXPECT_NEAR (filterGainDb (filter, 997.0, fs), 0.691, 0.01); // warping adds 0.005 dB at 192 kHz
    EXPECT_NEAR (filterGainDb (filter, 38.1, fs), -6.0, 0.05);
    EXPECT_NEAR (filterGainDb (filter, 10000.0, fs), 4.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P (Rates, KWeightingAtRate, ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0));

// Below about 3.4 kHz the shelf's corner lies above Nyquist: there is no K-weighting, and the filter
// passes nothing, so that whatever measures K-weighted audio reads its floor. Above, the design holds
// up to the highest rates a host may give.
TEST (KWeightingFilter, WeightsFromAbout3400HzOnAndPassesNothingBelow)
{
    for (const auto fs : { 0.0, -48000.0, std::numeric_limits<double>::infinity(), 1.0, 1234.5678, 3300.0 })
    {
        EXPECT_FALSE (KWeightingFilter::canWeightAt (fs)) << fs;
        KWeightingFilter filter;
        filter.prepare (fs);
        auto x = sig::noise (4096, 0.5, 7);
        filter.process (x.data(), static_cast<int> (x.size()));

        for (const auto v : x)
            ASSERT_EQ (v, 0.0f) << fs;
    }

    for (const auto fs : { 3500.0, 8000.0, 12345.678, 22050.0, 384000.0, 1234567.8 })
    {
        EXPECT_TRUE (KWeightingFilter::canWeightAt (fs)) << fs;

        for (const auto f : { 40.0, 997.0, std::min (10000.0, 0.4 * fs) })
            EXPECT_NEAR (measuredGainDb (f, fs), referenceGainDb (f, fs), 0.01) << f << " Hz at " << fs;
    }
}

TEST (KWeightingFilter, ReadsPlus0691DbAt997HzAt48kHz)
{
    EXPECT_NEAR (measuredGainDb (997.0, 48000.0), 0.691, 0.001);
}

TEST (KWeightingFilter, UsesThePublishedCoefficientsAtAndNear48kHz)
{
    for (const auto fs : { 48000.0, 48000.4, 47999.6 })
    {
        KWeightingFilter filter;
        filter.prepare (fs);
        const auto& hp = filter.getSection (KWeightingFilter::highPass);
        const auto& sh = filter.getSection (KWeightingFilter::shelf);

        EXPECT_EQ (hp.b0, 1.0);
        EXPECT_EQ (hp.b1, -2.0);
        EXPECT_EQ (hp.b2, 1.0);
        EXPECT_EQ (hp.a1, -1.9900474548339844);
        EXPECT_EQ (hp.a2, 0.9900722503662109);
        EXPECT_EQ (sh.b0, 1.5351248979568481);
        EXPECT_EQ (sh.b1, -2.6916961669921875);
        EXPECT_EQ (sh.b2, 1.1983928680419922);
        EXPECT_EQ (sh.a1, -1.6906592845916748);
        EXPECT_EQ (sh.a2, 0.7324807643890381);
    }
}

TEST (KWeightingFilter, PrepareKeepsTheStateAndResetClearsIt)
{
    KWeightingFilter filter;
    filter.prepare (44100.0);
    auto x = sig::sine (1000.0, 44100.0, 64);
    filter.process (x.data(), 64);
    const auto before = filter.getSection (KWeightingFilter::shelf).y1;
    ASSERT_NE (before, 0.0);

    filter.prepare (96000.0);
    EXPECT_EQ (filter.getSection (KWeightingFilter::shelf).y1, before);

    filter.reset();
    for (const auto index : { KWeightingFilter::highPass, KWeightingFilter::shelf })
    {
        const auto& s = filter.getSection (index);
        EXPECT_EQ (s.x1, 0.0);
        EXPECT_EQ (s.x2, 0.0);
        EXPECT_EQ (s.y1, 0.0);
        EXPECT_EQ (s.y2, 0.0);
    }
}

TEST (KWeightingFilter, SilenceAfterSignalDrivesTheStateToExactZero)
{
    KWeightingFilter filter;
    filter.prepare (48000.0);
    auto x = sig::noise (4800, 1.0, 7);
    filter.process (x.data(), static_cast<int> (x.size()));

    const auto stateIsZero = [&filter]
    {
        for (const auto index : { KWeightingFilter::highPass, KWeightingFilter::shelf })
        {
            const auto& s = filter.getSection (index);
            if (s.x1 != 0.0 || s.x2 != 0.0 || s.y1 != 0.0 || s.y2 != 0.0)
                return false;
        }
        return true;
    };

    std::vector<float> silence (480);
    int blocks = 0;

    while (! stateIsZero() && blocks < 1000)
    {
        std::fill (silence.begin(), silence.end(), 0.0f);
        filter.process (silence.data(), static_cast<int> (silence.size()));
        ++blocks;

        for (const auto s : silence)
            ASSERT_NE (std::fpclassify (s), FP_SUBNORMAL);
    }

    EXPECT_TRUE (stateIsZero());
    EXPECT_LT (blocks, 100); // the slowest pole (the high-pass) decays by 1e-8 well within a second
}

// A NaN sample is weighted as silence, an infinity as the sample limit of its sign (as a finite sample
// beyond it is): neither poisons the state.
TEST (KWeightingFilter, NaNCountsAsSilenceAndInfinitiesAsTheSampleLimit)
{
    KWeightingFilter filter, reference;
    filter.prepare (48000.0);
    reference.prepare (48000.0);

    auto x = sig::sine (997.0, 48000.0, 4800, 0.5);
    auto expected = x;
    x[100] = std::numeric_limits<float>::quiet_NaN();
    x[200] = std::numeric_limits<float>::infinity();
    x[300] = -std::numeric_limits<float>::infinity();
    expected[100] = 0.0f;
    expected[200] = FrameMeasures::sampleLimit;
    expected[300] = -FrameMeasures::sampleLimit;

    filter.process (x.data(), static_cast<int> (x.size()));
    reference.process (expected.data(), static_cast<int> (expected.size()));

    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (x[i], expected[i]) << i;
}

// A finite sample near the float maximum (an upstream plug-in on its way to infinity) is weighted as
// the sample limit, +120 dBFS: the shelf's output, rounded to single precision on its way to the
// high-pass, would overflow from about 2.2e38 on and leave NaN in the high-pass for good. After the
// filter's ring-down from the limit, the tone reads as if the sample had been a sample at the limit,
// alone and in a pair, at the published and at a designed rate.
TEST (KWeightingFilter, HugeFiniteSamplesWeighAsTheSampleLimitAndLeaveTheStateFinite)
{
    const auto max = std::numeric_limits<float>::max();

    for (const auto rate : { 48000.0, 44100.0 })
    {
        for (const auto huge : { max, -max, 3.0e38f, -3.0e38f, -2.5e38f, 1.0e38f, -1.0e38f, 1.0e7f })
        {
            KWeightingFilter filter, pairLeft, pairRight, reference;

            for (auto* f : { &filter, &pairLeft, &pairRight, &reference })
                f->prepare (rate);

            const auto length = static_cast<int> (rate / 2);
            auto x = sig::sine (997.0, rate, length, 0.1);
            auto expected = x, left = x, right = x;
            x[1000] = left[1000] = right[1000] = huge;
            expected[1000] = std::copysign (1.0e6f, huge);

            filter.process (x.data(), length);
            KWeightingFilter::processPair (pairLeft, left.data(), pairRight, right.data(), length);
            reference.process (expected.data(), length);

            for (int i = 0; i < length; ++i)
            {
                const auto index = static_cast<size_t> (i);
                ASSERT_TRUE (std::isfinite (x[index])) << rate << ", " << huge << ", " << i;
                ASSERT_EQ (x[index], expected[index]) << rate << ", " << huge << ", " << i;
                ASSERT_EQ (left[index], expected[index]) << rate << ", " << huge << ", " << i;
                ASSERT_EQ (right[index], expected[index]) << rate << ", " << huge << ", " << i;
            }

            for (const auto index : { KWeightingFilter::highPass, KWeightingFilter::shelf })
            {
                const auto& s = filter.getSection (index);

                for (const auto v : { s.x1, s.x2, s.y1, s.y2 })
                    EXPECT_LT (std::abs (v), 1.0) << rate << ", " << huge; // back to the tone's
            }
        }
    }
}

// Two channels filtered together give exactly what each filter gives alone, from any state, NaN
// included, at the published and at a designed rate.
TEST (KWeightingFilter, APairFiltersEachChannelAsAloneToTheBit)
{
    for (const auto rate : { 48000.0, 44100.0 })
    {
        KWeightingFilter left, right, leftAlone, rightAlone;

        for (auto* f : { &left, &right, &leftAlone, &rightAlone })
            f->prepare (rate);

        auto l = sig::noise (3000, 0.8, 5);
        auto r = sig::sine (61.0, rate, 3000, 0.7);
        r[17] = std::numeric_limits<float>::quiet_NaN();
        auto lAlone = l, rAlone = r;

        for (int start = 0; start < 3000; start += 997)
        {
            const auto n = std::min (997, 3000 - start);
            KWeightingFilter::processPair (left, l.data() + start, right, r.data() + start, n);
            leftAlone.process (lAlone.data() + start, n);
            rightAlone.process (rAlone.data() + start, n);
        }

        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_EQ (l[i], lAlone[i]) << rate << ", " << i;
            ASSERT_EQ (r[i], rAlone[i]) << rate << ", " << i;
        }
    }
}

} // namespace
