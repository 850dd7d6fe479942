#include "framework/metering/TruePeakInterpolator.h"
#include "framework/metering/FrameMeasures.h"
#include "tests/framework/metering/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{

using juce::qs::dsp_meter::FrameMeasures;
using juce::qs::dsp_meter::TruePeakInterpolator;
namespace sig = qs::test::signals;

constexpr int taps = TruePeakInterpolator::tapsPerPhase;

/** The slow, obvious reference: the samples themselves, and every point of every phase by direct
    convolution in double precision, with silence before the first sample of x; the largest
    magnitude in [from, to). */
double referencePeak (const std::vector<float>& x, int from, int to)
{
    const auto& h = TruePeakInterpolator::coefficients();
    auto peak = 0.0;

    for (int n = from; n < to; ++n)
    {
        peak = std::max (peak, std::abs (static_cast<double> (x[static_cast<size_t> (n)])));

        for (const auto& phase : h)
        {
            auto y = 0.0;

            for (int k = 0; k < taps && k <= n; ++k)
                y += static_cast<double> (phase[static_cast<size_t> (k)]) * x[static_cast<size_t> (n - k)];

            peak = std::max (peak, std::abs (y));
        }
    }

    return peak;
}

TEST (TruePeakInterpolator, EveryBlockReadsWhatADirectConvolutionReads)
{
    // Noise with isolated spikes, so that peaks fall on every kind of block and chunk boundary.
    auto x = sig::noise (6000, 0.3, 7);

    for (size_t i = 5; i < x.size(); i += 611)
        x[i] = (i % 2 == 0 ? 1.0f : -0.9f);

    for (const auto blockSize : { 1, 7, 11, 12, 255, 256, 257, 1000, 4099 })
    {
        TruePeakInterpolator interpolator;
        interpolator.prepare (2);

        for (int start = 0; start < static_cast<int> (x.size()); start += blockSize)
        {
            const auto n = std::min (blockSize, static_cast<int> (x.size()) - start);
            const auto expected = referencePeak (x, start, start + n);

            // Channel 1 gets the same audio reversed in sign: channels keep their own history.
            std::vector<float> negated (x.begin() + start, x.begin() + start + n);
            for (auto& v : negated)
                v = -v;

            ASSERT_NEAR (interpolator.process (0, x.data() + start, n), expected, 1.0e-6 * std::max (1.0, expected)) << blockSize << " at " << start;
            ASSERT_NEAR (interpolator.process (1, negated.data(), n), expected, 1.0e-6 * std::max (1.0, expected)) << blockSize << " at " << start;
        }
    }
}

TEST (TruePeakInterpolator, TheTableIsEnteredSymmetricInStepsOfTwoToTheMinusThirteen)
{
    // The published filter is linear-phase: phases 3 and 2 are phases 0 and 1 reversed. A mistyped
    // coefficient breaks the symmetry or the step.
    const auto& h = TruePeakInterpolator::coefficients();

    for (int k = 0; k < taps; ++k)
    {
        const auto j = static_cast<size_t> (taps - 1 - k);
        const auto i = static_cast<size_t> (k);
        EXPECT_EQ (h[3][i], h[0][j]) << k;
        EXPECT_EQ (h[2][i], h[1][j]) << k;

        for (const auto& phase : h)
            EXPECT_EQ (phase[i] * 8192.0f, std::round (phase[i] * 8192.0f)) << k;
    }
}

//==================================================================================================
// Band-limited waveforms whose analytic peak is 1 (0 dBTP): each is a sum of sinusoids, normalised by
// its peak found on a 256-times finer grid than the samples.

struct Waveform
{
    std::string name;
    std::function<double (double t)> shape; // t in seconds, unnormalised
};

/** Sum of harmonics k of `f0` up to `top` Hz, with amplitude `amp (k)` and sine (or cosine) phase. */
std::function<double (double)> harmonics (double f0, double top, std::function<double (int)> amp, bool cosine)
{
    return [=] (double t)
    {
        auto v = 0.0;

        for (int k = 1; k * f0 <= top; ++k)
        {
            const auto phase = sig::twoPi * k * f0 * t;
            v += amp (k) * (cosine ? std::cos (phase) : std::sin (phase));
        }

        return v;
    };
}

class TruePeakOfWaveforms : public ::testing::TestWithParam<std::tuple<Waveform, double>>
{
};

TEST_P (TruePeakOfWaveforms, ReadWithinTheToleranceOfZeroDbtp)
{
    const auto& [w, rate] = GetParam();
    const auto numSamples = static_cast<int> (rate / 2);

    auto peak = 0.0;
    for (int i = 0; i < numSamples * 256; ++i)
        peak = std::max (peak, std::abs (w.shape (i / (256.0 * rate))));

    std::vector<float> x (static_cast<size_t> (numSamples));
    for (int i = 0; i < numSamples; ++i)
        x[static_cast<size_t> (i)] = static_cast<float> (w.shape (i / rate) / peak);

    // The waveform switched on from silence is a step, which really does overshoot: measure after it.
    constexpr int switchOn = 100;
    TruePeakInterpolator interpolator;
    interpolator.prepare (1);
    interpolator.process (0, x.data(), switchOn);
    const auto dbtp = 20.0 * std::log10 (interpolator.process (0, x.data() + switchOn, numSamples - switchOn));

    EXPECT_GE (dbtp, -0.4) << w.name << " at " << rate;
    EXPECT_LE (dbtp, 0.2) << w.name << " at " << rate;
}

INSTANTIATE_TEST_SUITE_P (
    BandLimited, TruePeakOfWaveforms,
    ::testing::Combine (::testing::Values (Waveform { "square_997Hz_to_20kHz", harmonics (997.0, 20000.0, [] (int k) { return k % 2 == 1 ? 1.0 / k : 0.0; }, false) },
                                           Waveform { "sawtooth_1000Hz_to_21kHz", harmonics (1000.0, 21000.0, [] (int k) { return 1.0 / k; }, false) },
                                           Waveform { "pulse_1000_5Hz_to_20kHz", harmonics (1000.5, 20000.0, [] (int) { return 1.0; }, true) },
                                           Waveform { "tone_22700Hz", [] (double t) { return std::sin (sig::twoPi * 22700.0 * t + 0.3); } }),
                        ::testing::Values (44100.0, 48000.0)),
    [] (const auto& info) { return std::get<0> (info.param).name + "_" + std::to_string (static_cast<int> (std::get<1> (info.param))); });

//==================================================================================================

TEST (TruePeakInterpolator, SilenceAfterABlockStillMeasuresTheWayDown)
{
    // A block that ends on its largest samples: the waveform keeps going into the next block.
    std::vector<float> x (64, 0.0f);
    x[62] = 0.9f;
    x[63] = 0.9f;

    for (const auto silence : { 1, 5, 11, 500 })
    {
        TruePeakInterpolator withSilence, withZeros;
        withSilence.prepare (1);
        withZeros.prepare (1);
        withSilence.process (0, x.data(), 64);
        withZeros.process (0, x.data(), 64);

        const std::vector<float> zeros (static_cast<size_t> (silence), 0.0f);
        EXPECT_FLOAT_EQ (withSilence.feedSilence (0, silence), withZeros.process (0, zeros.data(), silence)) << silence;
    }

    // After eleven zeros nothing of the past is left.
    TruePeakInterpolator interpolator;
    interpolator.prepare (1);
    interpolator.process (0, x.data(), 64);
    EXPECT_GT (interpolator.feedSilence (0, 11), 0.0f);
    EXPECT_EQ (interpolator.feedSilence (0, 1), 0.0f);

    // So does forgetting it.
    interpolator.process (0, x.data(), 64);
    interpolator.forgetHistory();
    EXPECT_EQ (interpolator.feedSilence (0, 11), 0.0f);
}

TEST (TruePeakInterpolator, AfterAPrepareMeasuresFromSilenceAndAfterAGapOnlyOnceItsFilterHoldsRealSamples)
{
    // A steady level switched on. After silence the waveform really does overshoot (about 1.12 times
    // the level): before a prepare is silence. After forgetHistory nothing is known of the audio
    // before, so only the samples count until the filter is full of given ones: zeros it was given
    // count as real.
    constexpr float level = 0.5f;
    constexpr float overshoot = 1.1f * level;
    constexpr float noOvershoot = 1.005f * level; // the filter's gain at DC is 1.0017 at most

    struct Case
    {
        const char* what;
        std::function<void (TruePeakInterpolator&)> before; // on a prepared interpolator
        int blockSize;
        bool overshoots;
    };

    const std::vector<float> zeros (64, 0.0f);
    const auto feedZeros = [&zeros] (int n) { return [&zeros, n] (TruePeakInterpolator& t) { t.process (0, zeros.data(), n); }; };
    const auto afterAGap = [] (TruePeakInterpolator& t)
    {
        const auto tone = sig::sine (1000.0, 48000.0, 500, 0.9);
        t.process (0, tone.data(), 500);
        t.forgetHistory();
    };

    const Case cases[] {
        { "prepared", [] (TruePeakInterpolator&) {}, 64, true },
        { "prepared, one sample a block", [] (TruePeakInterpolator&) {}, 1, true },
        { "prepared again after audio", [] (TruePeakInterpolator& t)
          {
              const auto tone = sig::sine (1000.0, 48000.0, 500, 0.9);
              t.process (0, tone.data(), 500);
              t.prepare (2);
          }, 64, true },
        { "after a gap", afterAGap, 64, false },
        { "after a gap, one sample a block", afterAGap, 1, false },
        { "a gap straight after the prepare", [] (TruePeakInterpolator& t) { t.forgetHistory(); }, 64, false },
        { "eleven zeros given after a gap", [&] (TruePeakInterpolator& t) { t.forgetHistory(); feedZeros (11) (t); }, 64, true },
        { "five zeros given after a gap", [&] (TruePeakInterpolator& t) { t.forgetHistory(); feedZeros (5) (t); }, 64, true }, // the filter is full of given samples while the step passes
        { "eleven zeros given one at a time after a gap", [&] (TruePeakInterpolator& t) { t.forgetHistory(); for (int i = 0; i < 11; ++i) t.process (0, zeros.data(), 1); }, 1, true },
        { "a silent block after a gap", [] (TruePeakInterpolator& t) { t.forgetHistory(); t.feedSilence (0, 480); }, 64, true },
        { "three short silent blocks after a gap", [] (TruePeakInterpolator& t) { t.forgetHistory(); for (int i = 0; i < 3; ++i) t.feedSilence (0, 4); }, 7, true },
    };

    const std::vector<float> steady (64, level);

    for (const auto& c : cases)
    {
        TruePeakInterpolator interpolator;
        interpolator.prepare (2);
        c.before (interpolator);

        auto peak = 0.0f;
        for (int start = 0; start < 64; start += c.blockSize)
            peak = std::max (peak, interpolator.process (0, steady.data() + start, std::min (c.blockSize, 64 - start)));

        if (c.overshoots)
            EXPECT_GT (peak, overshoot) << c.what;
        else
            EXPECT_LT (peak, noOvershoot) << c.what;

        EXPECT_GE (peak, level) << c.what; // the samples themselves always count
    }

    // Each channel keeps its own count: after a gap channel 0 is given zeros, channel 1 nothing.
    TruePeakInterpolator interpolator;
    interpolator.prepare (2);
    interpolator.forgetHistory();
    interpolator.process (0, zeros.data(), 11);
    EXPECT_GT (interpolator.process (0, steady.data(), 64), overshoot);
    EXPECT_LT (interpolator.process (1, steady.data(), 64), noOvershoot);
}

// A NaN sample is measured and filtered as silence; an infinity, like a finite sample beyond the sample
// limit, as that limit of its sign (+-120 dBFS). The history keeps nothing that is not finite: what
// follows reads as after the sample it stands for.
TEST (TruePeakInterpolator, NaNCountsAsSilenceAndInfinitiesAsTheSampleLimit)
{
    constexpr auto limit = FrameMeasures::sampleLimit;
    const auto inf = std::numeric_limits<float>::infinity();
    const auto max = std::numeric_limits<float>::max();
    const std::pair<float, float> cases[] = { { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                                              { inf, limit },
                                              { -inf, -limit },
                                              { max, limit },
                                              { -3.0e38f, -limit } };

    for (const auto& [value, readsAs] : cases)
    {
        TruePeakInterpolator interpolator, reference;
        interpolator.prepare (1);
        reference.prepare (1);

        auto x = sig::sine (997.0, 48000.0, 100, 0.25);
        auto expected = x;
        x[40] = value;
        expected[40] = readsAs;

        const auto peak = interpolator.process (0, x.data(), 100);
        EXPECT_EQ (peak, reference.process (0, expected.data(), 100)) << value;
        EXPECT_TRUE (std::isfinite (peak)) << value;

        const auto after = sig::sine (997.0, 48000.0, 20, 0.25);
        EXPECT_EQ (interpolator.process (0, after.data(), 20), reference.process (0, after.data(), 20)) << value;
    }
}

TEST (TruePeakInterpolator, WithoutInterpolationReadsTheSamplesOnly)
{
    TruePeakInterpolator interpolator;
    interpolator.prepare (1, false);
    EXPECT_EQ (interpolator.getOversamplingFactor(), 1);

    // A quarter-rate sine at 45 degrees: every sample is at 0.707 of the waveform's peak.
    std::vector<float> x (400);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float> (std::sin (sig::twoPi * 0.25 * static_cast<double> (i) + sig::twoPi / 8.0));

    EXPECT_NEAR (interpolator.process (0, x.data(), 400), std::sqrt (0.5), 1.0e-6);
    EXPECT_EQ (interpolator.feedSilence (0, 10), 0.0f);

    interpolator.prepare (1, true);
    EXPECT_EQ (interpolator.getOversamplingFactor(), 4);
    EXPECT_NEAR (interpolator.process (0, x.data(), 400), 1.0, 0.03);
}

TEST (TruePeakInterpolator, ChannelsOutsideThePreparedOnesAreIgnored)
{
    TruePeakInterpolator interpolator;
    interpolator.prepare (1);
    const std::vector<float> x (10, 0.5f);

    EXPECT_EQ (interpolator.process (1, x.data(), 10), 0.0f);
    EXPECT_EQ (interpolator.process (-1, x.data(), 10), 0.0f);
    EXPECT_EQ (interpolator.feedSilence (3, 10), 0.0f);
    EXPECT_EQ (interpolator.process (0, x.data(), 0), 0.0f);
}

} // namespace
