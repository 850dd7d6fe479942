// Every meter kind through its real pipeline at the sample rates that hosts and plug-in validators
// use, including odd ones far outside the usual range, with host blocks of 1 to 16384 samples: every
// record finite, every hop and band usable, and the readings right wherever the rate can carry them.

#include "framework/metering/MPipeline_Correl_WMB.h"
#include "framework/metering/MPipeline_Dorr.h"
#include "framework/metering/MPipeline_FFT.h"
#include "framework/metering/MPipeline_KMTR.h"
#include "framework/metering/MPipeline_LEVEL.h"
#include "framework/metering/MPipeline_LUFS.h"
#include "framework/metering/MPipeline_VU_dbfs.h"
#include "tests/framework/metering/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <string>

namespace
{

using namespace juce::qs::dsp_meter;
namespace sig = qs::test::signals;

constexpr double meterPipelinesAtAnyRateTestRates[] { 8000.0,   22050.0,  32000.0,   44100.0,  48000.0,   88200.0,  96000.0,
                               192000.0, 384000.0, 1234.5678, 12345.678, 123456.78, 1234567.8 };

/** Host blocks cycle through these sizes; the pipelines are prepared for the largest. */
constexpr std::array<int, 8> meterPipelinesAtAnyRateBlockSizes { 1, 16384, 7, 441, 4099, 2, 1021, 129 };
constexpr int meterPipelinesAtAnyRateMaxBlockSize = 16384;

/** The test tone: 1 kHz at half scale on every channel. */
constexpr double meterPipelinesAtAnyRateToneHz = 1000.0;
constexpr double meterPipelinesAtAnyRateToneAmplitude = 0.5;
const double meterPipelinesAtAnyRateToneDb = 20.0 * std::log10 (meterPipelinesAtAnyRateToneAmplitude); // -6.02 dBFS
const double meterPipelinesAtAnyRateToneRmsDb = meterPipelinesAtAnyRateToneDb - 3.0103;

/** The test tone at sample `n`, faded in over 50 ms: an abrupt start would rightly read a true peak
    above the tone's. */
float tone (std::int64_t n, double rate)
{
    const auto t = static_cast<double> (n) / rate;
    const auto fade = t < 0.05 ? 0.5 - 0.5 * std::cos (sig::twoPi * t / 0.1) : 1.0;
    return static_cast<float> (fade * meterPipelinesAtAnyRateToneAmplitude * std::sin (sig::twoPi * meterPipelinesAtAnyRateToneHz * t));
}

/** The gain of the K-weighting at `rate` for `frequencyHz` (dB), from its coefficients: about
    +0.69 dB at 1 kHz, less at low rates where the bilinear transform warps the shelf. */
double weightingGainDb (double rate, double frequencyHz)
{
    KWeightingFilter filter;
    filter.prepare (rate);
    const auto z1 = std::polar (1.0, -sig::twoPi * frequencyHz / rate);
    auto gain = 1.0;

    for (const auto index : { KWeightingFilter::highPass, KWeightingFilter::shelf })
    {
        const auto& s = filter.getSection (index);
        gain *= std::abs ((s.b0 + s.b1 * z1 + s.b2 * z1 * z1) / (1.0 + s.a1 * z1 + s.a2 * z1 * z1));
    }

    return 20.0 * std::log10 (gain);
}

/** Whether `frequencyHz` lies below the Nyquist frequency with room for the meters' filters. */
bool carries (double rate, double frequencyHz) { return frequencyHz < 0.45 * rate; }

/** Enough audio for every window to fill several times: 1.5 s, and at least four spectrum frames. */
std::int64_t testLength (double rate) { return std::max<std::int64_t> (std::llround (1.5 * rate), 4 * 4096); }

std::string rateName (const ::testing::TestParamInfo<double>& info)
{
    auto name = juce::String (info.param, 4).replaceCharacter ('.', '_').toStdString();
    return "Hz" + name;
}

//==================================================================================================
// Every value of each kind's record.

void forEachValue (const MData_LEVEL& r, const std::function<void (double)>& fn)
{
    for (const auto* a : { &r.level, &r.peak, &r.max })
        for (const auto v : *a)
            fn (v);
}

void forEachValue (const MData_VU_dbfs<2>& r, const std::function<void (double)>& fn)
{
    for (const auto* a : { &r.peakNeedle, &r.heldPeakNeedle, &r.rmsNeedle, &r.peakMarker, &r.rmsMarker })
        for (const auto v : *a)
            fn (v);
}

void forEachValue (const MData_Dorr<2>& r, const std::function<void (double)>& fn)
{
    for (const auto* a : { &r.rms, &r.peak, &r.heldPeak })
        for (const auto v : *a)
            fn (v);
}

void forEachValue (const MData_KMTR<2>& r, const std::function<void (double)>& fn)
{
    for (const auto* a : { &r.peak, &r.peakMax, &r.rms, &r.rmsMax })
        for (const auto v : *a)
            fn (v);
}

void forEachValue (const MData_LUFS& r, const std::function<void (double)>& fn)
{
    for (const auto v : { r.truePeak, r.measuredTime })
        fn (v);

    for (const auto v : { r.momentary, r.shortTerm, r.integrated, r.loudnessRange, r.truePeakMax, r.momentaryMax,
                          r.lastIntegrated, r.integratedMin, r.integratedMax })
        fn (v);
}

void forEachValue (const MData_FFT& r, const std::function<void (double)>& fn)
{
    EXPECT_EQ (r.bands.size(), static_cast<size_t> (MData_FFT::numBands));

    for (const auto v : r.bands)
        fn (v);
}

void forEachValue (const MData_Correl_WMB& r, const std::function<void (double)>& fn)
{
    fn (r.value);

    for (const auto v : r.bands)
        fn (v);
}

template <typename Record>
bool allFinite (const Record& r)
{
    auto finite = true;
    forEachValue (r, [&finite] (double v) { finite = finite && std::isfinite (v); });
    return finite;
}

//==================================================================================================

/** Runs a pipeline as the audio thread and the worker do, on one thread: the audio goes in host blocks
    of the sizes above; after each block every ready frame is processed and the pipeline publishes
    once. Checks that every frame's record and every published record is finite, and hands each frame's
    record to `onFrame`. */
template <typename Pipeline>
class RateDriver
{
public:
    using Record = typename Pipeline::Engine::Record;

    RateDriver (Pipeline& p, double rate, int channels) : pipeline (p), sampleRate (rate), numChannels (channels)
    {
        pipeline.prepare (sampleRate, meterPipelinesAtAnyRateMaxBlockSize, numChannels);

        if constexpr (requires { pipeline.frameProvider(); })
        {
            const auto& provider = pipeline.frameProvider();
            EXPECT_GT (provider.getHopLength(), 0);
            EXPECT_GE (provider.getFrameLength(), provider.getHopLength());
        }
        else
        {
            EXPECT_GT (pipeline.capture().getHopLength(), 0);
        }
    }

    /** Pushes `numSamples` whose sample n of channel c is `signal (c, n)`. */
    void run (std::int64_t numSamples, const std::function<float (int, std::int64_t)>& signal,
              const std::function<void (const Record&)>& onFrame = {})
    {
        juce::AudioBuffer<float> block (numChannels, meterPipelinesAtAnyRateMaxBlockSize);

        for (std::int64_t done = 0; done < numSamples;)
        {
            const auto n = static_cast<int> (std::min<std::int64_t> (meterPipelinesAtAnyRateBlockSizes[sizeIndex++ % meterPipelinesAtAnyRateBlockSizes.size()], numSamples - done));
            block.setSize (numChannels, n, false, false, true);

            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, signal (c, position + i));

            pipeline.capture().push (block);
            position += n;
            done += n;

            while (pipeline.frameReady())
            {
                pipeline.processFrame();
                ++frames;
                const auto& current = pipeline.engine().getCurrentRecord();
                ASSERT_TRUE (allFinite (current)) << "frame " << frames;

                if (onFrame)
                    onFrame (current);
            }

            pipeline.publish (n / sampleRate);
            Record published;
            pipeline.readForCallingThread (published);
            ASSERT_TRUE (allFinite (published)) << "after " << position << " samples";
        }
    }

    Pipeline& pipeline;
    const double sampleRate;
    const int numChannels;
    std::int64_t position = 0;
    int frames = 0;

private:
    size_t sizeIndex = 0;
};

class MeterPipelinesAtAnyRate : public ::testing::TestWithParam<double>
{
protected:
    const double rate = GetParam();

    /** The test tone on every channel. */
    std::function<float (int, std::int64_t)> tone() const
    {
        return [r = rate] (int, std::int64_t n) { return ::tone (n, r); };
    }
};

//==================================================================================================

// The sample peak of a sine approaches its amplitude at every rate (below Nyquist the samples sweep
// the whole period; above it the tone aliases, and so do its samples).
TEST_P (MeterPipelinesAtAnyRate, LevelsReadThePeak)
{
    MPipeline_LEVEL<2> pipeline;
    RateDriver driver (pipeline, rate, 2);
    auto peak = -1000.0f;
    driver.run (testLength (rate), tone(), [&] (const MData_LEVEL& r) { peak = std::max (peak, r.peak[0]); });

    ASSERT_GT (driver.frames, 0);
    EXPECT_NEAR (peak, meterPipelinesAtAnyRateToneDb, 0.05);
    EXPECT_NEAR (pipeline.engine().getCurrentRecord().peak[1], pipeline.engine().getCurrentRecord().peak[0], 1.0e-6);
}

TEST_P (MeterPipelinesAtAnyRate, NeedlesReadPeakAndRms)
{
    MPipeline_VU_dbfs<2, 2> pipeline;
    RateDriver driver (pipeline, rate, 2);
    auto peak = -1000.0f;
    driver.run (testLength (rate), tone(), [&] (const MData_VU_dbfs<2>& r) { peak = std::max (peak, r.peakNeedle[1]); });

    EXPECT_NEAR (peak, meterPipelinesAtAnyRateToneDb, 0.05);
    EXPECT_NEAR (pipeline.engine().getCurrentRecord().rmsNeedle[0], meterPipelinesAtAnyRateToneRmsDb, 0.05);
}

TEST_P (MeterPipelinesAtAnyRate, DorroughReadsPeakAndRms)
{
    MPipeline_Dorr<2, 2> pipeline;
    RateDriver driver (pipeline, rate, 2);
    auto peak = -1000.0f;
    driver.run (testLength (rate), tone(), [&] (const MData_Dorr<2>& r) { peak = std::max (peak, r.peak[0]); });

    EXPECT_NEAR (peak, meterPipelinesAtAnyRateToneDb, 0.05);
    EXPECT_NEAR (pipeline.engine().getCurrentRecord().rms[1], meterPipelinesAtAnyRateToneRmsDb, 0.05);
}

// Below about 3.4 kHz the K-weighting's shelf lies above Nyquist: the weighted RMS then reads what
// silence reads, while the peak (never weighted) keeps measuring.
TEST_P (MeterPipelinesAtAnyRate, KMeterReadsPeakAndWeightedRms)
{
    MPipeline_KMTR<2, 2> pipeline;
    pipeline.engine().setRequestedWeighting (true);
    RateDriver driver (pipeline, rate, 2);
    auto peak = -1000.0f;
    driver.run (testLength (rate), tone(), [&] (const MData_KMTR<2>& r) { peak = std::max (peak, r.peak[0]); });

    const auto offset = 12.0;
    EXPECT_TRUE (pipeline.engine().isWeightingOn());
    EXPECT_NEAR (peak, meterPipelinesAtAnyRateToneDb + offset, 0.05);

    const auto rms = pipeline.engine().getCurrentRecord().rms[0];

    if (KWeightingFilter::canWeightAt (rate))
    {
        EXPECT_NEAR (rms, meterPipelinesAtAnyRateToneRmsDb + weightingGainDb (rate, meterPipelinesAtAnyRateToneHz) + offset, 0.05);
    }
    else
    {
        EXPECT_EQ (rms, 20.0f * std::log10 (MEngine_KMTR<2, 2>::minimumMagnitude) + offset); // silence
    }
}

TEST_P (MeterPipelinesAtAnyRate, LoudnessReadsMomentaryIntegratedAndTruePeak)
{
    MPipeline_LUFS<2> pipeline;
    RateDriver driver (pipeline, rate, 2);
    auto truePeak = -1000.0;
    driver.run (testLength (rate), tone(), [&] (const MData_LUFS& r) { truePeak = std::max (truePeak, r.truePeak); });

    const auto& current = pipeline.engine().getCurrentRecord();

    // Two channels of the tone: the mean square of one, weighted, plus 3.01 dB, minus 0.691 dB. The
    // integrated value comes from 0.1 LU histogram keys.
    if (KWeightingFilter::canWeightAt (rate))
    {
        const auto expected = meterPipelinesAtAnyRateToneRmsDb + weightingGainDb (rate, meterPipelinesAtAnyRateToneHz) + 3.0103 - 0.691;
        EXPECT_NEAR (current.momentary, expected, 0.05);
        EXPECT_NEAR (current.integrated, expected, 0.1);
    }
    else
    {
        EXPECT_EQ (current.momentary, -120.0f);
        EXPECT_EQ (current.integrated, -120.0f);
    }

    // The 48-tap interpolation filter's passband ripple reaches +0.22 dB between its taps (at 0.08 of
    // the rate, where the tone lies at 12345.678 Hz); below, the usual -0.4 dB.
    if (carries (rate, meterPipelinesAtAnyRateToneHz))
    {
        EXPECT_LE (truePeak, meterPipelinesAtAnyRateToneDb + 0.25);
        EXPECT_GE (truePeak, meterPipelinesAtAnyRateToneDb - 0.4);
    }
}

// Bands above Nyquist have no bins and read the floor; the tone reads in its band wherever it is
// below Nyquist (within the window's scalloping loss, large where bins are hundreds of hertz wide).
TEST_P (MeterPipelinesAtAnyRate, SpectrumReadsTheToneInItsBand)
{
    MPipeline_FFT<2> pipeline;
    RateDriver driver (pipeline, rate, 2);
    driver.run (testLength (rate), tone());

    const auto& analyser = pipeline.engine().getAnalyser();
    ASSERT_GE (analyser.getRunCount(), analyser.getLeadCount() + 3);

    for (int run = analyser.getLeadCount(); run < analyser.getRunCount(); ++run)
        EXPECT_GT (analyser.getRunLength (run), 0) << run;

    const auto& bands = pipeline.engine().getCurrentRecord().bands;

    for (int b = 0; b < MData_FFT::numBands; ++b)
    {
        const auto lowerEdgeHz = SpectrumBandAnalyser::bandCentreHz (b) / std::sqrt (1.2512976);
        EXPECT_TRUE (lowerEdgeHz < rate / 2.0 || bands[static_cast<size_t> (b)] == MData_FFT::floorDb) << "band " << b;
    }

    if (carries (rate, meterPipelinesAtAnyRateToneHz))
    {
        const auto loudest = std::max_element (bands.begin(), bands.end());
        const auto band = static_cast<int> (loudest - bands.begin());
        EXPECT_TRUE (band == 15 || band == 16) << band;
        EXPECT_NEAR (*loudest, meterPipelinesAtAnyRateToneDb, 2.0);
    }
}

// Left = a + b, right = a - b with a at 100 Hz and b at 2.5 kHz of equal level: the band that holds
// a reads about +1, the band that holds b about -1, the whole band about 0.
TEST_P (MeterPipelinesAtAnyRate, CorrelationSeparatesBands)
{
    constexpr double lowHz = 100.0, highHz = 2500.0;

    for (const auto bandCount : { 30, 10, 3 })
    {
        SCOPED_TRACE (bandCount);
        MPipeline_Correl_WMB pipeline;
        pipeline.setTimeConstant (100.0f);
        pipeline.setBandCount (bandCount);
        RateDriver driver (pipeline, rate, 2);

        const auto r = rate;
        driver.run (testLength (rate), [r] (int c, std::int64_t n)
                    {
                        const auto t = static_cast<double> (n) / r;
                        const auto a = 0.25 * std::sin (sig::twoPi * lowHz * t);
                        const auto b = 0.25 * std::sin (sig::twoPi * highHz * t);
                        return static_cast<float> (c == 0 ? a + b : a - b);
                    });

        const auto& engine = pipeline.engine();
        const auto& current = engine.getCurrentRecord();
        ASSERT_EQ (current.bands.size(), static_cast<size_t> (bandCount));

        for (int b = 0; b < bandCount; ++b)
        {
            const auto v = current.bands[static_cast<size_t> (b)];
            EXPECT_TRUE (engine.canMeasureBand (b) ? v >= -1.0f && v <= 1.0f : v == 0.0f) << "band " << b << ": " << v;
        }

        if (! carries (rate, highHz))
            continue;

        EXPECT_NEAR (current.value, 0.0f, 0.1f);

        const auto bandOf = [&engine] (double f)
        {
            for (int b = 0; b < engine.getBandCount(); ++b)
                if (f >= engine.getBandLowerEdgeHz (b) && f < engine.getBandUpperEdgeHz (b))
                    return b;

            return -1;
        };

        const auto minimum = bandCount == 3 ? 0.5f : 0.9f; // three bands overlap widely
        const auto low = bandOf (lowHz), high = bandOf (highHz);
        ASSERT_TRUE (engine.canMeasureBand (low) && engine.canMeasureBand (high));
        EXPECT_GT (current.bands[static_cast<size_t> (low)], minimum);
        EXPECT_LT (current.bands[static_cast<size_t> (high)], -minimum);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, MeterPipelinesAtAnyRate, ::testing::ValuesIn (meterPipelinesAtAnyRateTestRates), rateName);

} // namespace
