// Every meter kind reads the same at any host block size. The same programme goes through the real
// pipelines in blocks of 64 to 16384 samples, with one worker pass (every waiting hop, then one
// publish) per block as the worker does while it keeps up, so large blocks give it several frames per
// pass. The maxima, counts and flags, and the final values after a steady tail, must not depend on
// the block size.

#include "framework/metering/MPipeline_Correl_WMB.h"
#include "framework/metering/MPipeline_Dorr.h"
#include "framework/metering/MPipeline_FFT.h"
#include "framework/metering/MPipeline_KMTR.h"
#include "framework/metering/MPipeline_LEVEL.h"
#include "framework/metering/MPipeline_LUFS.h"
#include "framework/metering/MPipeline_VU_dbfs.h"
#include "framework/metering/SpectrumBandAnalyser.h"
#include "tests/framework/metering/MeterPipelineDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace juce::qs::dsp_meter;
namespace sig = qs::test::signals;

constexpr double rate = 48000.0;
const std::vector<int> blockSizes { 64, 480, 2048, 8192, 16384 };

// 25.6 s: a whole number of blocks of every size above and of hops of every kind (800, 2048 and 4800
// samples), so that every run publishes for the last time at the same clock time, right after a pass
// that processed the last hop of every kind.
constexpr int programmeLength = 1228800;

constexpr double seconds (double s) { return s * rate; }

/** A raised-cosine ramp over the first and last `edge` samples of a segment of `length`, so that a
    segment neither starts nor stops with a step (whose overshoot between samples is real). */
double edges (int i, int length, int edge = 64)
{
    const auto ramp = [edge] (int k) { return k < edge ? 0.5 - 0.5 * std::cos (sig::twoPi * 0.5 * k / edge) : 1.0; };
    return std::min (ramp (i), ramp (length - 1 - i));
}

/** The programme, stereo: a steady 1500 Hz tone at -16 dBFS (32 samples per period, so the steady
    frames of every kind are alike whatever hop they start on) on a small DC offset (which keeps the
    lowest spectrum band above the floor, where a falling band comes to rest at a level that depends
    on the publish interval), interrupted by
    - 18000 samples of a quarter-rate tone at 45 degrees whose waveform peaks at -3 dBTP between
      samples that reach only -6 dBFS; no 400 ms window holds all of it, so one frame alone has the
      highest momentary loudness;
    - 50 ms of the tone at +2 dBFS (clips, K-meter overs);
    - 1 s of the right channel inverted, then 0.5 s of independent noise on both channels;
    then 11.6 s of the steady tone, after which every hold and fall has settled. */
const juce::AudioBuffer<float>& programme()
{
    static const auto audio = []
    {
        juce::AudioBuffer<float> b (2, programmeLength);
        std::mt19937 rng (20240611u);
        std::uniform_real_distribution<float> noise (-0.3f, 0.3f);

        const auto burstStart = static_cast<int> (seconds (8.0)) + 1234, burstLength = 18000;
        const auto overStart = static_cast<int> (seconds (11.0)) + 777, overLength = 2400;
        const auto invertStart = static_cast<int> (seconds (12.5)), noiseStart = static_cast<int> (seconds (13.5));
        const auto noiseEnd = static_cast<int> (seconds (14.0));

        for (int n = 0; n < programmeLength; ++n)
        {
            const auto tone = std::sin (sig::twoPi * (n % 32) / 32.0);
            double v[2] = { 0.15848932 * tone, 0.15848932 * tone };

            if (n >= burstStart && n < burstStart + burstLength)
                v[0] = v[1] = edges (n - burstStart, burstLength) * 0.70794578 * std::sin (sig::twoPi * 0.25 * n + sig::twoPi / 8.0);
            else if (n >= overStart && n < overStart + overLength)
                v[0] = v[1] = (0.15848932 + edges (n - overStart, overLength) * (1.2589254 - 0.15848932)) * tone;
            else if (n >= invertStart && n < noiseStart)
                v[1] = -v[0];
            else if (n >= noiseStart && n < noiseEnd)
                v[0] = noise (rng), v[1] = noise (rng);

            b.setSample (0, n, static_cast<float> (v[0] + 0.001));
            b.setSample (1, n, static_cast<float> (v[1] + 0.001));
        }

        return b;
    }();

    return audio;
}

/** A record flattened to named numbers, so that any kind compares in one way. */
using Values = std::vector<std::pair<std::string, double>>;

template <typename Array>
void add (Values& v, const std::string& name, const Array& a)
{
    for (size_t c = 0; c < a.size(); ++c)
        v.emplace_back (name + "[" + std::to_string (c) + "]", static_cast<double> (a[c]));
}

/** Runs the whole programme through a fresh pipeline in blocks of `blockSize`; `setUp` runs on the
    prepared pipeline before the audio, `collect` after it. */
template <typename Pipeline>
Values run (int blockSize, const std::function<void (Pipeline&, qs::test::MeterPipelineDriver<Pipeline>&)>& setUp,
            const std::function<Values (Pipeline&, const typename Pipeline::Engine::Record&)>& collect)
{
    qs::platform::ManualEngineClock clock { 1000.0 };
    Pipeline pipeline { clock };
    qs::test::MeterPipelineDriver<Pipeline> driver (pipeline, clock, rate, 2, { blockSize });

    if (setUp)
        setUp (pipeline, driver);

    const auto& audio = programme();
    driver.run (programmeLength, [&audio] (juce::AudioBuffer<float>& b, std::int64_t first)
                {
                    for (int c = 0; c < 2; ++c)
                        b.copyFrom (c, 0, audio, c, static_cast<int> (first), b.getNumSamples());
                });

    return collect (pipeline, driver.read());
}

/** Runs every block size, checks the smallest with `check` (so that "the same" cannot mean "the same
    nothing"), and expects every other block size to give the same values. */
template <typename Pipeline>
void expectTheSameAtEveryBlockSize (const std::function<void (Pipeline&, qs::test::MeterPipelineDriver<Pipeline>&)>& setUp,
                                    const std::function<Values (Pipeline&, const typename Pipeline::Engine::Record&)>& collect,
                                    const std::function<void (const Values&)>& check)
{
    const auto reference = run<Pipeline> (blockSizes.front(), setUp, collect);
    check (reference);

    for (size_t b = 1; b < blockSizes.size(); ++b)
    {
        const auto values = run<Pipeline> (blockSizes[b], setUp, collect);
        ASSERT_EQ (values.size(), reference.size());

        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR (values[i].second, reference[i].second, 1.0e-4) << values[i].first << " at " << blockSizes[b] << "-sample blocks";
    }
}

double valueOf (const Values& v, const std::string& name)
{
    for (const auto& [n, x] : v)
        if (n == name)
            return x;

    ADD_FAILURE() << "no value " << name;
    return 0.0;
}

//==================================================================================================

TEST (MeterKindsAtAnyBlockSize, Loudness)
{
    using Pipeline = MPipeline_LUFS<2>;
    expectTheSameAtEveryBlockSize<Pipeline> (
        [] (Pipeline& p, auto& driver)
        {
            auto& engine = p.engine();
            engine.setShortTermMin (-12.0); // the tone (about -14.7 LUFS) counts below and above
            engine.setShortTermMax (-17.0);
            engine.setRequestedPlayState (lufs::LufsPlayState::PLAYING);
            driver.idlePublish (0.01);
        },
        [] (Pipeline&, const MData_LUFS& r)
        {
            return Values { { "truePeak", r.truePeak }, { "momentary", r.momentary }, { "shortTerm", r.shortTerm },
                            { "integrated", r.integrated }, { "loudnessRange", r.loudnessRange },
                            { "shortTermBelowMin", r.shortTermBelowMin }, { "shortTermAboveMax", r.shortTermAboveMax },
                            { "truePeakMax", r.truePeakMax }, { "momentaryMax", r.momentaryMax },
                            { "lastIntegrated", r.lastIntegrated }, { "integratedMin", r.integratedMin },
                            { "integratedMax", r.integratedMax }, { "warning", r.warning }, { "warningHeld", r.warningHeld },
                            { "timerReached", r.timerReached }, { "measuredTime", r.measuredTime },
                            { "measurementNumber", r.measurementNumber } };
        },
        [] (const Values& v)
        {
            EXPECT_NEAR (valueOf (v, "truePeakMax"), 2.0, 0.1); // the +2 dBFS tone
            EXPECT_GT (valueOf (v, "momentaryMax"), valueOf (v, "momentary") + 10.0);
            EXPECT_LT (valueOf (v, "integratedMin"), valueOf (v, "integratedMax"));
            EXPECT_GT (valueOf (v, "shortTermBelowMin"), 100.0);
            EXPECT_GT (valueOf (v, "shortTermAboveMax"), 100.0);
            EXPECT_EQ (valueOf (v, "timerReached"), 1.0);
            EXPECT_EQ (valueOf (v, "measuredTime"), 25600.0); // the whole programme, played
        });
}

TEST (MeterKindsAtAnyBlockSize, Level)
{
    using Pipeline = MPipeline_LEVEL<2>;
    expectTheSameAtEveryBlockSize<Pipeline> (
        {},
        [] (Pipeline&, const MData_LEVEL& r)
        {
            Values v;
            add (v, "level", r.level);
            add (v, "peak", r.peak);
            add (v, "max", r.max);
            add (v, "clip", r.clip);
            return v;
        },
        [] (const Values& v)
        {
            EXPECT_NEAR (valueOf (v, "max[0]"), 2.0, 0.1);
            EXPECT_EQ (valueOf (v, "clip[1]"), 1.0);
            EXPECT_NEAR (valueOf (v, "peak[0]"), -16.0, 0.1);
        });
}

TEST (MeterKindsAtAnyBlockSize, VuAndDbfsNeedles)
{
    using Pipeline = MPipeline_VU_dbfs<2, 2>;
    expectTheSameAtEveryBlockSize<Pipeline> (
        {},
        [] (Pipeline&, const MData_VU_dbfs<2>& r)
        {
            Values v;
            add (v, "peakNeedle", r.peakNeedle);
            add (v, "heldPeakNeedle", r.heldPeakNeedle);
            add (v, "rmsNeedle", r.rmsNeedle);
            add (v, "peakMarker", r.peakMarker);
            add (v, "rmsMarker", r.rmsMarker);
            return v;
        },
        [] (const Values& v)
        {
            EXPECT_NEAR (valueOf (v, "peakNeedle[0]"), -16.0, 0.1);
            EXPECT_NEAR (valueOf (v, "rmsNeedle[1]"), -19.01, 0.1);
        });
}

TEST (MeterKindsAtAnyBlockSize, Dorrough)
{
    using Pipeline = MPipeline_Dorr<2, 2>;
    expectTheSameAtEveryBlockSize<Pipeline> (
        {},
        [] (Pipeline&, const MData_Dorr<2>& r)
        {
            Values v;
            add (v, "rms", r.rms);
            add (v, "peak", r.peak);
            add (v, "heldPeak", r.heldPeak);
            return v;
        },
        [] (const Values& v) { EXPECT_NEAR (valueOf (v, "heldPeak[0]"), -16.0, 0.1); });
}

TEST (MeterKindsAtAnyBlockSize, KMeter)
{
    using Pipeline = MPipeline_KMTR<2, 2>;
    expectTheSameAtEveryBlockSize<Pipeline> (
        {},
        [] (Pipeline& p, const MData_KMTR<2>& r)
        {
            // The engine's own maxima run from the start without hold or fall.
            const auto& current = p.engine().getCurrentRecord();
            Values v;
            add (v, "peak", r.peak);
            add (v, "peakMax", r.peakMax);
            add (v, "rms", r.rms);
            add (v, "rmsMax", r.rmsMax);
            add (v, "overCount", r.overCount);
            add (v, "enginePeakMax", current.peakMax);
            add (v, "engineRmsMax", current.rmsMax);
            return v;
        },
        [] (const Values& v)
        {
            EXPECT_GE (valueOf (v, "overCount[0]"), 2.0);
            EXPECT_NEAR (valueOf (v, "enginePeakMax[1]"), 14.0, 0.1); // K-12
            EXPECT_NEAR (valueOf (v, "peak[0]"), -4.0, 0.1);
        });
}

TEST (MeterKindsAtAnyBlockSize, Spectrum)
{
    using Pipeline = MPipeline_FFT<2>;
    expectTheSameAtEveryBlockSize<Pipeline> (
        {},
        [] (Pipeline&, const MData_FFT& r)
        {
            Values v;
            add (v, "band", r.bands);
            return v;
        },
        [] (const Values& v)
        {
            auto loudest = -1000.0;
            for (const auto& [name, x] : v)
                loudest = std::max (loudest, x);

            EXPECT_NEAR (loudest, -16.0, 1.0); // the tone's band
        });
}

TEST (MeterKindsAtAnyBlockSize, Correlation)
{
    using Pipeline = MPipeline_Correl_WMB;
    expectTheSameAtEveryBlockSize<Pipeline> (
        {},
        [] (Pipeline&, const MData_Correl_WMB& r)
        {
            Values v { { "value", r.value } };
            add (v, "band", r.bands);
            return v;
        },
        [] (const Values& v) { EXPECT_NEAR (valueOf (v, "value"), 1.0, 0.01); });
}

} // namespace

//==================================================================================================
// The engine's data callback (what the node publishes for a main plug-in) gets one record per publish.
// A pass over a large block processes several frames; the peaks of each of them must reach the
// callback's record, so that the highest values a receiver ever sees do not depend on the block size.

namespace
{

/** The highest value of every field over all records the data callback received, at `blockSize`. */
template <typename Pipeline>
Values highestSeenByTheDataCallback (int blockSize, const std::function<Values (const typename Pipeline::Engine::Record&)>& flatten)
{
    Values highest;
    const auto keepHighest = [&highest, &flatten] (const typename Pipeline::Engine::Record& r, double)
    {
        const auto values = flatten (r);

        if (highest.empty())
            highest = values;

        for (size_t i = 0; i < values.size() && i < highest.size(); ++i)
            highest[i].second = std::max (highest[i].second, values[i].second);
    };

    run<Pipeline> (blockSize,
                   [&keepHighest] (Pipeline& p, auto&) { p.engine().setDataCallback (keepHighest); },
                   [] (Pipeline& p, const auto&) { p.engine().setDataCallback ({}); return Values {}; });
    return highest;
}

template <typename Pipeline>
void expectTheSamePeaksInTheDataCallback (const std::function<Values (const typename Pipeline::Engine::Record&)>& flatten,
                                          const std::function<void (const Values&)>& check)
{
    const auto reference = highestSeenByTheDataCallback<Pipeline> (64, flatten);
    check (reference);

    for (const auto blockSize : { 2048, 16384 })
    {
        const auto values = highestSeenByTheDataCallback<Pipeline> (blockSize, flatten);
        ASSERT_EQ (values.size(), reference.size());

        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR (values[i].second, reference[i].second, 1.0e-4) << values[i].first << " at " << blockSize << "-sample blocks";
    }
}

} // namespace

TEST (MeterKindsAtAnyBlockSize, TheDataCallbackSeesEveryPeak)
{
    expectTheSamePeaksInTheDataCallback<MPipeline_LUFS<2>> (
        [] (const MData_LUFS& r) { return Values { { "truePeak", r.truePeak }, { "momentary", r.momentary } }; },
        [] (const Values& v) { EXPECT_NEAR (valueOf (v, "truePeak"), 2.0, 0.1); });

    expectTheSamePeaksInTheDataCallback<MPipeline_LEVEL<2>> (
        [] (const MData_LEVEL& r)
        {
            Values v;
            add (v, "level", r.level);
            add (v, "clip", r.clip);
            return v;
        },
        [] (const Values& v)
        {
            EXPECT_NEAR (valueOf (v, "level[0]"), 2.0, 0.1);
            EXPECT_EQ (valueOf (v, "clip[1]"), 1.0);
        });

    expectTheSamePeaksInTheDataCallback<MPipeline_VU_dbfs<2, 2>> (
        [] (const MData_VU_dbfs<2>& r)
        {
            Values v;
            add (v, "peakNeedle", r.peakNeedle);
            add (v, "rmsNeedle", r.rmsNeedle);
            return v;
        },
        [] (const Values& v) { EXPECT_NEAR (valueOf (v, "peakNeedle[0]"), 2.0, 0.1); });

    expectTheSamePeaksInTheDataCallback<MPipeline_Dorr<2, 2>> (
        [] (const MData_Dorr<2>& r)
        {
            Values v;
            add (v, "rms", r.rms);
            add (v, "peak", r.peak);
            return v;
        },
        [] (const Values& v) { EXPECT_NEAR (valueOf (v, "peak[1]"), 2.0, 0.1); });

    expectTheSamePeaksInTheDataCallback<MPipeline_KMTR<2, 2>> (
        [] (const MData_KMTR<2>& r)
        {
            Values v;
            add (v, "peak", r.peak);
            add (v, "rms", r.rms);
            add (v, "overCount", r.overCount);
            return v;
        },
        [] (const Values& v) { EXPECT_NEAR (valueOf (v, "peak[0]"), 14.0, 0.1); }); // +2 dBFS on K-12

    expectTheSamePeaksInTheDataCallback<MPipeline_FFT<2>> (
        [] (const MData_FFT& r)
        {
            Values v;
            add (v, "band", r.bands);
            return v;
        },
        [] (const Values& v) { EXPECT_GT (valueOf (v, "band[29]"), -60.0); }); // the quarter-rate burst
}

//==================================================================================================
// A host may give blocks larger than it announced at its prepare. In real time, with the worker
// passing once per block as it does while it keeps up, every kind still reads a steady tone: the hop
// kinds re-block whatever they get, and spectrum and correlation take such a block in pieces as far
// as their ring has room, which holds more than one of their frames of unbroken audio.

namespace
{

constexpr double largeBlockToneHz = rate / 4096.0 * 85.0; // on a bin of the spectrum's FFT (996.1 Hz)
constexpr double largeBlockAmplitude = 0.5;
constexpr int largeBlockProgramme = 4 * 65536;

struct LargeBlockCase
{
    int announced; // the block size the pipelines are prepared for
    int given;     // the block size the host then gives
};

/** The tone with R = -L through a fresh `Pipeline` prepared for `c.announced`, in blocks of `c.given`,
    one worker pass (every waiting hop, then a publish) per block; what a reader then reads. */
template <typename Pipeline>
typename Pipeline::Engine::Record readAfterLargeBlocks (const LargeBlockCase& c, Pipeline& pipeline, qs::platform::ManualEngineClock& clock)
{
    pipeline.prepare (rate, c.announced, 2);
    juce::AudioBuffer<float> block (2, c.given);

    for (std::int64_t first = 0; first + c.given <= largeBlockProgramme; first += c.given)
    {
        for (int i = 0; i < c.given; ++i)
        {
            const auto v = static_cast<float> (largeBlockAmplitude * std::sin (sig::twoPi * largeBlockToneHz * static_cast<double> (first + i) / rate));
            block.setSample (0, i, v);
            block.setSample (1, i, -v);
        }

        pipeline.capture().push (block);

        for (auto hops = pipeline.hopsWaiting(); hops > 0 && pipeline.frameReady(); --hops)
            pipeline.processFrame();

        const auto elapsed = c.given / rate;
        clock.advance (elapsed);
        pipeline.publish (elapsed);
    }

    // Sized as the kind's records (the band vectors), then read.
    auto r = pipeline.engine().getCurrentRecord();
    pipeline.readForCallingThread (r);
    return r;
}

class MeterKindsBeyondTheAnnouncedBlockSize : public ::testing::TestWithParam<LargeBlockCase>
{
};

TEST_P (MeterKindsBeyondTheAnnouncedBlockSize, EveryKindReadsTheToneInRealTime)
{
    const auto c = GetParam();
    const auto toneDb = static_cast<float> (20.0 * std::log10 (largeBlockAmplitude));
    qs::platform::ManualEngineClock clock { 1000.0 };

    {
        MPipeline_FFT<2> spectrum { clock };
        const auto r = readAfterLargeBlocks (c, spectrum, clock);
        auto band = 0;

        for (int b = 0; b < MData_FFT::numBands; ++b)
            if (std::abs (std::log2 (SpectrumBandAnalyser::bandCentreHz (b) / largeBlockToneHz)) < 1.0 / 6.0)
                band = b;

        EXPECT_NEAR (r.bands[static_cast<size_t> (band)], toneDb, 0.3f) << "spectrum";
    }

    {
        MPipeline_Correl_WMB correlation { clock };
        const auto r = readAfterLargeBlocks (c, correlation, clock);
        EXPECT_NEAR (r.value, -1.0f, 0.02f) << "correlation";

        const auto& engine = correlation.engine();

        for (int b = 0; b < engine.getBandCount(); ++b)
        {
            if (largeBlockToneHz >= engine.getBandLowerEdgeHz (b) && largeBlockToneHz < engine.getBandUpperEdgeHz (b))
            {
                EXPECT_NEAR (r.bands[static_cast<size_t> (b)], -1.0f, 0.02f) << "correlation band " << b;
            }
        }
    }

    {
        MPipeline_LEVEL<2> levels { clock };
        const auto r = readAfterLargeBlocks (c, levels, clock);
        EXPECT_NEAR (r.level[0], toneDb, 0.1f) << "levels";
        EXPECT_NEAR (r.level[1], toneDb, 0.1f) << "levels";
    }

    {
        MPipeline_KMTR<2, 2> kMeter { clock };
        const auto r = readAfterLargeBlocks (c, kMeter, clock);
        EXPECT_NEAR (r.peak[1], toneDb + 12.0f, 0.1f) << "K-meter, K-12";
    }

    {
        MPipeline_VU_dbfs<2, 2> needles { clock };
        const auto r = readAfterLargeBlocks (c, needles, clock);
        EXPECT_NEAR (r.peakNeedle[0], toneDb, 0.1f) << "VU and dBFS needles";
    }

    {
        MPipeline_Dorr<2, 2> dorrough { clock };
        const auto r = readAfterLargeBlocks (c, dorrough, clock);
        EXPECT_NEAR (r.peak[1], toneDb, 0.1f) << "Dorrough";
    }

    {
        MPipeline_LUFS<2> loudness { clock };
        const auto r = readAfterLargeBlocks (c, loudness, clock);
        EXPECT_NEAR (r.momentary, toneDb, 0.1f) << "loudness: both channels at the tone's level read as one at full scale";
        EXPECT_NEAR (r.truePeak, toneDb, 0.1f) << "loudness";
    }
}

INSTANTIATE_TEST_SUITE_P (AnnouncedAndGiven, MeterKindsBeyondTheAnnouncedBlockSize,
                          ::testing::Values (LargeBlockCase { 512, 8192 }, LargeBlockCase { 512, 16384 }, LargeBlockCase { 512, 65536 },
                                             LargeBlockCase { 1024, 8192 }, LargeBlockCase { 1024, 16384 }, LargeBlockCase { 1024, 65536 }),
                          [] (const auto& info) { return std::to_string (info.param.announced) + "_given" + std::to_string (info.param.given); });

} // namespace
