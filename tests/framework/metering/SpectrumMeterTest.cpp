/*
 * Checks the spectrum meter at three levels: the whole pipeline from pushed audio to published
 * record, the band analyser alone, and the fall and merge rules of its response. The pipeline
 * tests go through a rig in which the driver feeds generated sines, noise or silence, processes
 * every hop at once and moves a manual clock, so timing is exact. The rig gives two views of a
 * result: the raw record caught by the data callback, and the published one that a reader gets.
 * Level and band expectations come from formulas computed here, and the per-bin spectrum is
 * compared with a plain DFT written out in the test.
 */
#include "framework/metering/MPipeline_FFT.h"
#include "tests/framework/metering/PipelineDriver.h"
#include "tests/framework/metering/TestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

namespace
{

using namespace juce::qs::dsp_meter;
namespace sig = qs::test::signals;

using SpectrumPipeline = MPipeline_FFT<2>;
using SpectrumDriver = qs::test::PipelineDriver<SpectrumPipeline>;

// Bin widths, frame lengths and hop counts below are worked out from these two values. The rig
// does not pass them to the pipeline, so they have to match what the pipeline uses.
constexpr int fftSize = 4096;
constexpr int spectrumHop = 2048;

/** The band the centre formula puts `f` in: the nearest integer to 30 × ln (f / 30) / ln (25000 / 30). */
int expectedBand (double f) { return static_cast<int> (std::lround (30.0 * std::log (f / 30.0) / std::log (25000.0 / 30.0))); }

/** A pipeline on a manual clock whose data callback keeps the newest raw record. */
struct SpectrumRig
{
    explicit SpectrumRig (double sampleRate, int channels = 2) : rate (sampleRate)
    {
        // The block size has to cover the largest block the driver pushes, 1021 samples.
        pipeline.prepare (rate, SpectrumDriver::maxBlockSize, channels);
        // The callback holds the rig's address, so a rig must stay where it was made.
        pipeline.engine().setDataCallback ([this] (const MData_FFT& r, double) { newest = r; });
    }

    /** Feeds whole frames of `fn (c, i)` and returns the raw record of the last one. */
    MData_FFT analyse (int channels, const std::function<float (int, int)>& fn)
    {
        // 4096 + 2 × 2048 = 8192 samples are four hops and twice the window, so the newest 4096
        // samples hold nothing but the signal.
        driver.feed (channels, fftSize + 2 * spectrumHop, fn);
        return newest;
    }

    // Unlike `newest`, this has gone through the response, so it includes the fall over time.
    MData_FFT published()
    {
        MData_FFT out;
        pipeline.readForCallingThread (out);
        return out;
    }

    // Declared first because the driver's initialiser below reads it; likewise the clock and the
    // pipeline precede the members that keep references to them.
    double rate;
    qs::platform::ManualEngineClock clock { 1000.0 };
    SpectrumPipeline pipeline { clock };
    SpectrumDriver driver { pipeline, clock, rate };
    MData_FFT newest;
};

// With `onlyChannel` at its default of -1 every channel carries the sine; otherwise the others are
// silent. The closure copies its values because it outlives this call.
std::function<float (int, int)> sineOn (double f, double rate, double amplitude = 1.0, int onlyChannel = -1)
{
    return [=] (int c, int i)
    {
        return onlyChannel >= 0 && c != onlyChannel ? 0.0f : static_cast<float> (amplitude * std::sin (sig::twoPi * f * i / rate));
    };
}

std::function<float (int, int)> noiseOn (std::uint32_t seed)
{
    // Shared, so that copies of the returned function use one block of samples. After 65536
    // samples the noise repeats, and every channel gets the same values.
    auto samples = std::make_shared<std::vector<float>> (sig::noise (1 << 16, 0.5, seed));
    return [samples] (int, int i) { return (*samples)[static_cast<size_t> (i) % samples->size()]; };
}

class SpectrumSweepTest : public ::testing::TestWithParam<double>
{
};

TEST_P (SpectrumSweepTest, ASineOnABinCentreReadsZeroDbInTheBandOfItsFrequency)
{
    const auto rate = GetParam();
    const auto binWidth = rate / fftSize;

    // Bins spread over the whole axis, the low ones (one bin per band or fewer) all included.
    std::set<int> bins;

    // Steps of 9 % stay below one bin until about k = 11, so no low bin is left out; the set drops
    // the repeats that truncation gives (1.0, 1.09 and 1.19 all become 1).
    for (auto k = 1.0; k < fftSize / 2; k *= 1.09)
        bins.insert (static_cast<int> (k));

    auto checked = 0;

    for (const auto bin : bins)
    {
        const auto f = bin * binWidth;
        const auto band = expectedBand (f);

        // At 44.1 kHz the highest run is band 29's, which the spline never reaches (see below).
        const auto lastBand = rate < 48000.0 ? MData_FFT::numBands - 2 : MData_FFT::numBands - 1;

        // Bins outside the axis have no band to check: at 48 kHz bin 1 lies at 11.7 Hz, which the
        // formula puts at band -4.
        if (band < 0 || band > lastBand)
            continue;

        // A new rig for each bin, so that no earlier sine is left in the window.
        SpectrumRig rig (rate);
        const auto bands = rig.analyse (2, sineOn (f, rate)).bands;
        ASSERT_EQ (bands.size(), 30u);

        // Below bin 4 the window's main lobe still overlaps the sine's mirror image at negative
        // frequencies, so the level there depends on the phase.
        EXPECT_NEAR (bands[static_cast<size_t> (band)], 0.0f, bin < 4 ? 3.0f : 0.05f) << f << " Hz";
        const auto loudest = std::max_element (bands.begin(), bands.end());
        // Another band may tie within the tolerance, but none may stand above the sine's own band.
        EXPECT_LE (*loudest, bands[static_cast<size_t> (band)] + 0.05f)
            << f << " Hz: band " << (loudest - bands.begin()) << " reads " << *loudest << " dB";
        ++checked;
    }

    // Guards against a sweep that passes because nearly every bin was skipped.
    EXPECT_GT (checked, 30);
}

INSTANTIATE_TEST_SUITE_P (SampleRates, SpectrumSweepTest, ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0));

TEST (SpectrumMeter, AFullScaleKilohertzReadsAboutZeroDbInBand16)
{
    SpectrumRig rig (48000.0);
    const auto bands = rig.analyse (2, sineOn (1000.0, 48000.0)).bands;
    // The formula gives 15.64 for 1000 Hz, hence band 16. The tone sits at bin 85.33, between two
    // bin centres, where the window reads a little low; the tolerance is therefore 1 dB and not
    // the sweep's 0.05 dB.
    EXPECT_NEAR (bands[16], 0.0f, 1.0f);
    EXPECT_LT (bands[15], bands[16] - 20.0f);
    EXPECT_LT (bands[17], bands[16] - 20.0f);

    // Band 16's own run covers the bins from about 969 Hz to 1213 Hz.
    const auto& a = rig.pipeline.engine().getAnalyser();
    auto firstBin = 0;

    // Runs cover consecutive bins from bin 0, so adding up the lengths gives each run's first bin.
    // The walk starts after the lead points, which are not counted as bins.
    for (int r = a.getLeadCount(); r < a.getRunCount(); ++r)
    {
        if (a.getRunBand (r) == 16)
        {
            const auto lowest = firstBin * a.getBinWidth();
            const auto highest = (firstBin + a.getRunLength (r) - 1) * a.getBinWidth();
            // The formula rounds to 16 between 15.5 and 16.5, about 969 Hz and 1212 Hz. The run
            // can only start and end on whole bins, so one bin width is allowed.
            EXPECT_NEAR (lowest, 969.0f, a.getBinWidth());
            EXPECT_NEAR (highest, 1213.0f, a.getBinWidth());
        }

        firstBin += a.getRunLength (r);
    }
}

TEST (SpectrumMeter, LeadPointsDependOnTheBinWidth)
{
    // The FFT size stays the same, so bins widen with the rate: 11.7 Hz at 48 kHz, 23.4 Hz at 96
    // kHz, 46.9 Hz at 192 kHz.
    for (const auto& [rate, leads] : std::vector<std::pair<double, int>> { { 44100.0, 0 }, { 48000.0, 0 }, { 88200.0, 1 },
                                                                           { 96000.0, 1 }, { 176400.0, 2 }, { 192000.0, 2 } })
    {
        SpectrumBandAnalyser a;
        a.prepare (rate, fftSize, 2);
        EXPECT_EQ (a.getLeadCount(), leads) << rate;
    }
}

TEST (SpectrumMeter, Band29IsNeverWrittenAt44100AndAlwaysFrom48000)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SpectrumRig rig (rate);
        // Noise puts energy in all bins, so a band still at the floor was not written, rather than
        // merely quiet.
        const auto bands = rig.analyse (2, noiseOn (7)).bands;

        if (rate == 44100.0)
        {
            // The top bin, 2047, lies at 22039 Hz here, which rounds to band 29; at 48 kHz it lies
            // at 23988 Hz, which rounds to 30, a point beyond the last band. The comparison is
            // exact because the floor value must be untouched.
            EXPECT_EQ (bands[29], -180.0f);
            EXPECT_GT (bands[28], -100.0f);
        }
        else
        {
            for (size_t b = 0; b < bands.size(); ++b)
                EXPECT_GT (bands[b], -100.0f) << rate << " Hz, band " << b;
        }
    }
}

TEST (SpectrumMeter, SilenceReadsTheFloorInEveryBand)
{
    SpectrumRig rig (48000.0);
    rig.driver.feedSilence (2, 3 * fftSize);

    for (const auto v : rig.published().bands)
        EXPECT_NEAR (v, -180.0f, 1.0e-3f);

    for (const auto v : rig.newest.bands)
        EXPECT_NEAR (v, -180.0f, 1.0e-3f);
}

TEST (SpectrumMeter, EachBandReadsTheLouderChannelAndOneChannelLayoutsWork)
{
    SpectrumRig stereo (48000.0);
    // Only channel 1 sounds. An average over the channels would read about -6 dB, so 0 dB shows
    // that the louder one counts.
    auto bands = stereo.analyse (2, sineOn (3000.0, 48000.0, 1.0, 1)).bands;
    EXPECT_NEAR (bands[static_cast<size_t> (expectedBand (3000.0))], 0.0f, 1.0f);

    SpectrumRig mono (48000.0, 1);
    bands = mono.analyse (1, sineOn (3000.0, 48000.0, 0.5)).bands;
    // Half amplitude is 20 × log10 (0.5) = -6.02 dB.
    EXPECT_NEAR (bands[static_cast<size_t> (expectedBand (3000.0))], -6.02f, 1.0f);
}

class SpectrumFallTest : public ::testing::TestWithParam<float>
{
};

TEST_P (SpectrumFallTest, PublishedBandsFallAtTheResponsesRate)
{
    const auto rate = GetParam();
    SpectrumRig rig (48000.0);

    // The default rate is left unset, so that its case checks what the response does without being
    // configured.
    if (rate != MResponse_FFT<2>::defaultFallDbPerSecond)
        rig.pipeline.engine().getSpectrumResponse().setFallRate (rate);

    rig.analyse (2, sineOn (1000.0, 48000.0));
    rig.driver.idlePass (0.02);
    const auto start = rig.published().bands[16];

    // At 24 dB/s these 25 passes of 0.02 s take 12 dB off, far from reaching the floor.
    for (int i = 0; i < 25; ++i) // 0.5 s of passes without audio
        rig.driver.idlePass (0.02);

    EXPECT_NEAR (start - rig.published().bands[16], 0.5f * rate, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (FallRates, SpectrumFallTest, ::testing::Values (24.0f, 32.0f, 16.0f, 8.0f));

TEST (SpectrumResponse, MergeKeepsTheLouderBandAndAdvanceStopsBelowTheFloor)
{
    // The response alone, without pipeline or clock: `merge` folds a new record into the
    // accumulated one band by band, and `advance` lets that one fall by the seconds given.
    MResponse_FFT<2> response;
    MData_FFT acc { { -50.0f, -179.9f, -180.0f } };
    response.merge (MData_FFT { { -60.0f, -100.0f, -170.0f } }, acc);
    EXPECT_EQ (acc.bands, (std::vector<float> { -50.0f, -100.0f, -170.0f }));

    acc.bands = { -50.0f, -179.9f, -180.0f };
    response.advance (acc, 0.5);
    // Half a second at the default 24 dB/s is 12 dB: -50 becomes -62.
    EXPECT_EQ (acc.bands[0], -62.0f);
    EXPECT_NEAR (acc.bands[1], -191.9f, 1.0e-4f); // above the floor before the step: it takes the step
    EXPECT_EQ (acc.bands[2], -180.0f);
}

TEST (SpectrumBandSpline, PassesThroughItsPointsAndKeepsStraightLinesStraight)
{
    using P = SpectrumBandAnalyser::Point;
    // The curve runs between p1 and p2, with p0 and p3 shaping its ends. All four lie on y = 12 +
    // 2x, so any bend shows as an error.
    const P p0 { -1.0f, 10.0f }, p1 { 0.0f, 12.0f }, p2 { 1.0f, 14.0f }, p3 { 2.0f, 16.0f };

    // Outside the segment the result holds the nearer end's value instead of extrapolating.
    EXPECT_EQ (SpectrumBandAnalyser::spline (p0, p1, p2, p3, -0.5f), 12.0f);
    EXPECT_EQ (SpectrumBandAnalyser::spline (p0, p1, p2, p3, 1.5f), 14.0f);

    for (const auto x : { 0.25f, 0.5f, 0.75f })
        EXPECT_NEAR (SpectrumBandAnalyser::spline (p0, p1, p2, p3, x), 12.0f + 2.0f * x, 1.0e-4f);

    // Coincident points do not divide by zero.
    EXPECT_TRUE (std::isfinite (SpectrumBandAnalyser::spline (p1, p1, p2, p2, 0.5f)));
}

/** Per bin, the largest over the channels of |DFT| × 2 / N of the windowed newest `length` samples
    (zeros before them), in dB: a direct transform in double precision, channel by channel. */
std::vector<double> directSpectrumDb (const juce::AudioBuffer<float>& frame, int length)
{
    constexpr int n = fftSize;
    std::vector<double> window (n), cosines (n), sines (n);
    double sum = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const auto x = sig::twoPi * i / (n - 1);
        window[static_cast<size_t> (i)] = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x) - 0.01168 * std::cos (3.0 * x);
        // The sum normalises the window to a mean of 1, so that a full-scale sine on a bin centre
        // has magnitude 1, which is 0 dB.
        sum += window[static_cast<size_t> (i)];
        cosines[static_cast<size_t> (i)] = std::cos (sig::twoPi * i / n);
        sines[static_cast<size_t> (i)] = std::sin (sig::twoPi * i / n);
    }

    // Starting from the analyser's smallest magnitude applies the same floor and keeps zero out of
    // the logarithm.
    std::vector<double> best (n / 2, static_cast<double> (SpectrumBandAnalyser::minimumMagnitude));
    const auto offset = frame.getNumSamples() - length;

    for (int c = 0; c < frame.getNumChannels(); ++c)
    {
        std::vector<double> x (n, 0.0);

        for (int i = 0; i < length; ++i)
        {
            // Short frames are aligned to the end of the window: 3000 samples start at index 1096,
            // with zeros before them.
            const auto at = static_cast<size_t> (n - length + i);
            x[at] = window[at] * n / sum * frame.getSample (c, offset + i);
        }

        for (int k = 0; k < n / 2; ++k)
        {
            double re = 0.0, im = 0.0;

            for (int i = 0; i < n; ++i)
            {
                // The angle repeats every n steps, so the remainder finds it in the tables: k = 3,
                // i = 2000 gives 6000 % 4096 = 1904.
                const auto t = static_cast<size_t> ((static_cast<long> (k) * i) % n);
                re += x[static_cast<size_t> (i)] * cosines[t];
                im -= x[static_cast<size_t> (i)] * sines[t];
            }

            // Capped at the analyser's own maximum, so both sides limit loud bins alike.
            const auto m = std::min (2.0 * std::hypot (re, im) / n, static_cast<double> (SpectrumBandAnalyser::maximumMagnitude));
            best[static_cast<size_t> (k)] = std::max (best[static_cast<size_t> (k)], m);
        }
    }

    for (auto& b : best)
        b = 20.0 * std::log10 (b);

    return best;
}

TEST (SpectrumBandAnalyser, PerBinSpectrumMatchesADirectTransformOfEveryChannel)
{
    // Channels that differ (a sine over quiet noise, loud noise, a lone sine), in mono, pairs and an
    // odd count, with whole and short frames.
    const auto noise = sig::noise (fftSize, 0.3, 11);
    const auto quiet = sig::noise (fftSize, 0.01, 12);

    const auto sample = [&] (int c, int i) -> float
    {
        const auto at = static_cast<size_t> (i);

        switch (c)
        {
            case 0:  return static_cast<float> (0.5 * std::sin (sig::twoPi * 1000.0 * i / 48000.0)) + quiet[at];
            case 1:  return noise[at];
            default: return static_cast<float> (0.25 * std::sin (sig::twoPi * 5123.0 * i / 48000.0));
        }
    };

    for (const auto channels : { 1, 2, 3 })
    {
        for (const auto length : { fftSize, 3000 })
        {
            SCOPED_TRACE (testing::Message() << channels << " channels, " << length << " samples");

            SpectrumBandAnalyser analyser;
            analyser.prepare (48000.0, fftSize, channels);
            ASSERT_EQ (analyser.getFftSize(), fftSize);

            juce::AudioBuffer<float> frame (channels, length);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < length; ++i)
                    frame.setSample (c, i, sample (c, i));

            std::array<float, SpectrumBandAnalyser::numBands> bands {};
            analyser.process (frame, bands.data(), static_cast<int> (bands.size()));

            const auto expected = directSpectrumDb (frame, length);
            const auto& actual = analyser.getSpectrum();
            ASSERT_EQ (actual.size(), expected.size());

            // Down to -100 dB single precision keeps far better than a hundredth of a dB.
            int compared = 0;

            for (size_t k = 0; k < expected.size(); ++k)
            {
                if (expected[k] > -100.0)
                {
                    ++compared;
                    ASSERT_NEAR (actual[k], expected[k], 0.01) << "bin " << k;
                }
            }

            // More than 1024 of the 2048 bins must have been compared, or the -100 dB limit could
            // hide a mismatch. The quiet noise under channel 0's sine keeps enough bins above it
            // in mono.
            EXPECT_GT (compared, fftSize / 4);
        }
    }
}

TEST (SpectrumMeter, ProcessingAndPublishingAllocateNothing)
{
    SpectrumRig rig (48000.0);
    // The rig's callback copies a record with a vector in it, which could allocate and be counted,
    // so it is removed.
    rig.pipeline.engine().setDataCallback ({});
    // A first run before counting leaves room for anything that is allocated only on first use.
    rig.analyse (2, noiseOn (3));

    const auto audio = qs::test::makeAudio (2, spectrumHop, [] (int c, int i) { return 0.25f * static_cast<float> ((i * 7 + c) % 13) / 13.0f; });
    // Pushed directly and not through the driver, which would process the hop at once; here it has
    // to wait until the counter exists.
    rig.pipeline.capture().push (audio);

    qs::test::AllocationCounter counter;
    ASSERT_TRUE (rig.pipeline.frameReady());
    rig.pipeline.processFrame();
    rig.pipeline.publish (0.02);
    EXPECT_EQ (counter.count(), 0u);
}

} // namespace
