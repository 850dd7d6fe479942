#include "framework/metering/KWeightingFilter.h"
#include "framework/metering/MPipeline_KMTR.h"
#include "tests/framework/metering/MeterPipelineDriver.h"
#include "tests/framework/metering/PipelineDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{

using namespace juce::qs::dsp_meter;
using KmtrPipeline = MPipeline_KMTR<2, 2>;
using KmtrRecord = MData_KMTR<2>;
using KmtrResponse = MResponse_KMTR<2, 2>;
namespace sig = qs::test::signals;

/** A K-meter pipeline on a manual clock with its driver. */
struct KmtrHarness
{
    explicit KmtrHarness (int channels = 2, double sampleRate = 48000.0) : driver (pipeline, clock, sampleRate, channels) {}

    auto& engine() { return pipeline.engine(); }
    KmtrRecord read() { return driver.read(); }

    void tone (double dbfs, double seconds, double frequencyHz = 1000.0, const std::function<void()>& afterPublish = {})
    {
        qs::test::ToneSequence t { frequencyHz, { { dbfs, seconds } } };
        const auto rate = driver.sampleRate;
        const auto start = driver.position;
        driver.run (driver.samplesFor (seconds), [&t, rate, start] (juce::AudioBuffer<float>& b, std::int64_t first) { t.fill (b, first - start, rate); },
                    afterPublish);
    }

    /** Lets the worker take over the requested settings. */
    void apply() { driver.idlePublish (0.01); }

    qs::platform::ManualEngineClock clock { 1000.0 };
    KmtrPipeline pipeline { clock };
    qs::test::MeterPipelineDriver<KmtrPipeline> driver;
};

//==================================================================================================

class KmtrScale : public ::testing::TestWithParam<std::pair<int, float>>
{
};

TEST_P (KmtrScale, ReadsDbfsPlusTheScalesOffset)
{
    const auto [scale, offset] = GetParam();
    KmtrHarness h;
    h.engine().setRequestedScale (scale);
    h.apply();
    EXPECT_EQ (h.engine().getOffset(), offset);

    h.tone (-20.0, 1.0);
    const auto& current = h.engine().getCurrentRecord();

    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_NEAR (current.peak[c], -20.0f + offset, 0.05f);
        EXPECT_NEAR (current.rms[c], -23.01f + offset, 0.02f);
        EXPECT_EQ (current.overCount[c], 0u);
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, KmtrScale, ::testing::Values (std::pair { 0, 12.0f }, std::pair { 1, 14.0f }, std::pair { 2, 20.0f }));

TEST (KmtrEngine, AnUnknownScaleKeepsTheOffset)
{
    KmtrHarness h;
    h.engine().setRequestedScale (1);
    h.apply();
    h.engine().setRequestedScale (7);
    h.apply();
    EXPECT_EQ (h.engine().getOffset(), 14.0f);
}

TEST (KmtrEngine, OversCountEveryFrameAboveFullScaleOnce)
{
    // Every hop is processed and published on its own here, so after each publish the engine's
    // current record is that hop's frame.
    qs::platform::ManualEngineClock clock;
    KmtrPipeline pipeline { clock };
    pipeline.prepare (48000.0, qs::test::PipelineDriver<KmtrPipeline>::maxBlockSize, 2);
    qs::test::PipelineDriver<KmtrPipeline> driver (pipeline, clock, 48000.0);

    std::array<std::uint64_t, 2> expected {};
    const auto shown = [&pipeline]
    {
        KmtrRecord r;
        pipeline.readForCallingThread (r);
        return r;
    };

    driver.afterEachHop = [&]
    {
        const auto& current = pipeline.engine().getCurrentRecord();
        const auto r = shown();

        for (size_t c = 0; c < 2; ++c)
        {
            if (current.peak[c] > 12.0f || current.rms[c] > 12.0f)
                ++expected[c];

            ASSERT_EQ (r.overCount[c], expected[c]);
            ASSERT_LE (r.peak[c], 12.1f); // the bar stops just above full scale
        }
    };

    const auto tone = [&driver] (double dbfs, double seconds)
    {
        const auto amplitude = std::pow (10.0, dbfs / 20.0);
        driver.feed (2, static_cast<int> (seconds * 48000.0),
                     [amplitude] (int, int i) { return static_cast<float> (amplitude * std::sin (sig::twoPi * 1000.0 * i / 48000.0)); });
    };

    tone (-6.0, 1.0);
    EXPECT_EQ (expected[0], 0u);

    tone (6.0, 0.5); // +6 dBFS peaks, +3 dBFS RMS: every one of its 30 frames is over
    const auto afterLoud = expected[0];
    EXPECT_GE (afterLoud, 30u);
    EXPECT_GT (shown().peakMax[0], 17.9f); // the maximum is not capped

    // The RMS window keeps the channel over for up to 600 ms; then the count stands.
    tone (-6.0, 2.0);
    const auto settled = expected[0];
    tone (-6.0, 1.0);
    EXPECT_EQ (expected[0], settled);
    EXPECT_GT (settled, afterLoud);

    // Publishes without new frames add nothing, even while the newest frame is over.
    driver.afterEachHop = {};
    tone (3.0, 0.2);
    const auto before = shown().overCount[0];
    EXPECT_GT (before, settled);
    driver.idlePass (0.02);
    driver.idlePass (0.02);
    EXPECT_EQ (shown().overCount[0], before);
}

TEST (KmtrEngine, SwitchingScalesMovesBarsAndMaximaAtOnce)
{
    KmtrHarness h;
    h.tone (-10.0, 2.0);
    h.driver.silence (0.5); // let the bars fall below their maxima

    auto& engine = h.engine();
    const auto acc = engine.getAccumulatedRecord();
    ASSERT_LT (acc.peak[0], acc.peakMax[0] - 3.0f);

    engine.setRequestedScale (2); // K-12 to K-20: +8 dB
    h.driver.idlePublish (0.01);

    KmtrRecord published;
    engine.readNewest ([&published] (const KmtrRecord& r, double) { published = r; });

    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_FLOAT_EQ (published.peak[c], acc.peak[c] + 8.0f);
        EXPECT_FLOAT_EQ (published.peakMax[c], acc.peak[c] + 8.0f);
        EXPECT_FLOAT_EQ (published.rms[c], acc.rms[c] + 8.0f);
        EXPECT_FLOAT_EQ (published.rmsMax[c], acc.rms[c] + 8.0f);
    }

    h.tone (-10.0, 1.0);
    EXPECT_NEAR (engine.getCurrentRecord().peak[0], 10.0f, 0.05f);
}

TEST (KmtrEngine, WeightingWeighsTheRmsOnlyAndMatchesTheContinuouslyFilteredSignal)
{
    // Low and high content, where the weighting differs most from flat.
    const auto rate = 48000.0;
    const auto total = static_cast<int> (rate * 3.0);
    std::vector<float> x (static_cast<size_t> (total));

    for (int i = 0; i < total; ++i)
        x[static_cast<size_t> (i)] = static_cast<float> (0.4 * std::sin (sig::twoPi * 30.0 * i / rate) + 0.1 * std::sin (sig::twoPi * 5000.0 * i / rate));

    const auto rmsDbOfLastWindow = [total] (const std::vector<float>& y)
    {
        const auto window = 28800;
        auto sum = 0.0;

        for (int i = total - window; i < total; ++i)
            sum += static_cast<double> (y[static_cast<size_t> (i)]) * y[static_cast<size_t> (i)];

        return 10.0 * std::log10 (sum / window);
    };

    auto weighted = x;
    juce::qs::dsp_meter::KWeightingFilter reference;
    reference.prepare (rate);
    reference.process (weighted.data(), total);

    const auto fill = [&x] (juce::AudioBuffer<float>& b, std::int64_t first)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            b.copyFrom (c, 0, x.data() + first, b.getNumSamples());
    };

    KmtrHarness h;
    h.engine().setRequestedWeighting (true);
    h.driver.run (total, fill);

    const auto& current = h.engine().getCurrentRecord();
    const auto newest = juce::FloatVectorOperations::findMinAndMax (x.data() + total - 800, 800);
    const auto samplePeakDb = 20.0 * std::log10 (std::max (-newest.getStart(), newest.getEnd()));
    EXPECT_TRUE (h.engine().isWeightingOn());
    EXPECT_NEAR (current.rms[0] - 12.0, rmsDbOfLastWindow (weighted), 0.005);
    EXPECT_NEAR (current.peak[0] - 12.0, samplePeakDb, 0.001);
    EXPECT_GT (std::abs (rmsDbOfLastWindow (weighted) - rmsDbOfLastWindow (x)), 1.0); // the case tells them apart

    // Switched off, the next frame reads the plain RMS again.
    h.engine().setRequestedWeighting (false);
    h.apply();
    h.driver.position = 0;
    h.driver.run (total, fill);
    EXPECT_NEAR (current.rms[0] - 12.0, rmsDbOfLastWindow (x), 0.005);
}

TEST (KmtrEngine, EveryEngineHandlesAOneChannelLayout)
{
    KmtrHarness h (1);
    h.engine().setRequestedWeighting (true);
    h.tone (3.0, 1.0);

    const auto& current = h.engine().getCurrentRecord();
    EXPECT_NEAR (current.peak[0], 15.0f, 0.05f);
    EXPECT_EQ (current.peak[1], KmtrRecord::floorDb);
    EXPECT_EQ (current.rms[1], KmtrRecord::floorDb);

    const auto shown = h.read();
    EXPECT_GT (shown.overCount[0], 0u);
    EXPECT_EQ (shown.overCount[1], 0u);
    EXPECT_EQ (shown.peakMax[1], KmtrRecord::floorDb);
}

//==================================================================================================
// Ballistics

TEST (KmtrResponse, BarsFallAtTwentyMaximaHoldThenFallAtTen)
{
    KmtrResponse response;
    KmtrRecord acc, fresh;
    fresh.peak = { 6.0f, -20.0f };
    fresh.rms = { 3.0f, -25.0f };
    response.merge (fresh, acc);

    EXPECT_EQ (acc.peakMax[0], 6.0f);
    EXPECT_EQ (acc.rmsMax[1], -25.0f);

    // Steps of 1/8 s keep the sums exact.
    for (int i = 0; i < 15; ++i)
        response.advance (acc, 0.125); // 1.875 s

    EXPECT_EQ (acc.peak[0], 6.0f - 37.5f);
    EXPECT_EQ (acc.rms[1], -25.0f - 37.5f);
    EXPECT_EQ (acc.peakMax[0], 6.0f);
    EXPECT_EQ (acc.rmsMax[1], -25.0f);

    for (int i = 0; i < 9; ++i)
        response.advance (acc, 0.125); // 3.0 s: held 2 s, then 1 s of falling at 10 dB/s

    EXPECT_EQ (acc.peakMax[0], 6.0f - 10.0f);
    EXPECT_EQ (acc.rmsMax[1], -25.0f - 10.0f);
    EXPECT_EQ (acc.peak[0], 6.0f - 60.0f);
}

TEST (KmtrResponse, ALatePassStopsAtTheFloor)
{
    KmtrResponse response;
    KmtrRecord acc, fresh;
    fresh.peak = { -1.0f, -2.0f };
    fresh.rms = { -3.0f, -4.0f };
    response.merge (fresh, acc);
    response.advance (acc, 2.5); // the holds run out
    response.advance (acc, 30.0);

    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ (acc.peak[c], KmtrRecord::floorDb);
        EXPECT_EQ (acc.rms[c], KmtrRecord::floorDb);
        EXPECT_EQ (acc.peakMax[c], KmtrRecord::floorDb);
        EXPECT_EQ (acc.rmsMax[c], KmtrRecord::floorDb);
    }
}

TEST (KmtrResponse, BarsStopJustAboveFullScaleButMaximaDoNot)
{
    KmtrResponse response;
    response.setOffset (14.0f);
    KmtrRecord acc, fresh;
    fresh.peak = { 20.0f, 13.0f };
    fresh.rms = { 16.0f, 14.05f };
    response.merge (fresh, acc);

    EXPECT_EQ (acc.peak[0], 14.1f);
    EXPECT_EQ (acc.peak[1], 13.0f);
    EXPECT_EQ (acc.rms[0], 14.1f);
    EXPECT_EQ (acc.rms[1], 14.05f);
    EXPECT_EQ (acc.peakMax[0], 20.0f);
    EXPECT_EQ (acc.rmsMax[0], 16.0f);
}

TEST (KmtrResponse, AHoldTimeChangeStretchesTheHoldsInProgress)
{
    KmtrHarness h;
    h.tone (-10.0, 0.5);
    h.driver.silence (0.5);

    auto& engine = h.engine();
    const auto held = engine.getAccumulatedRecord().peakMax[0];
    engine.setRequestedHoldTime (5.0f);

    // Without the change the maximum would fall after 2 s; now it holds about 5 s.
    h.driver.silence (3.5);
    EXPECT_EQ (engine.getAccumulatedRecord().peakMax[0], held);
    h.driver.silence (1.5);
    EXPECT_LT (engine.getAccumulatedRecord().peakMax[0], held - 1.0f);
    EXPECT_EQ (engine.getKmtrResponse().getHoldTime(), 5.0f);
}

TEST (KmtrResponse, SilenceLetsTheReaderSeeTheFallsThroughThePipeline)
{
    // A short burst, so that the maxima last rose within its 0.1 s.
    KmtrHarness h;
    h.tone (-6.0, 0.1);

    struct Pass
    {
        double time;
        KmtrRecord shown;
    };

    std::vector<Pass> passes;
    h.driver.silence (16.0, [&] { passes.push_back ({ h.clock.nowSeconds(), h.read() }); });

    // Peak bar: from +6 at 20 dB/s, so at the floor after 7.3 s; its maximum holds 2 s, then falls
    // at 10 dB/s, reaching the floor after about 16.6 s. Nothing goes below the floor. (Publishes come
    // up to 85 ms apart here, hence the tolerances; the exact laws are checked on the response.)
    const auto start = passes.front().time;

    for (const auto& p : passes)
    {
        const auto t = p.time - start;
        EXPECT_GE (p.shown.peak[0], KmtrRecord::floorDb);
        EXPECT_GE (p.shown.peakMax[0], KmtrRecord::floorDb);

        if (t > 0.1 && t < 1.8)
        {
            EXPECT_NEAR (p.shown.peakMax[0], 6.0f, 0.05f) << t;
        }

        if (t > 2.5 && t < 14.0)
        {
            EXPECT_NEAR (p.shown.peakMax[0], 6.0f - 10.0f * (t - 2.0), 2.0f) << t;
        }

        if (t > 0.5 && t < 7.0)
        {
            EXPECT_NEAR (p.shown.peak[0], 6.0f - 20.0f * t, 2.0f) << t;
        }
    }

    EXPECT_EQ (passes.back().shown.peak[0], KmtrRecord::floorDb);
    EXPECT_EQ (passes.back().shown.rms[0], KmtrRecord::floorDb);
}

//==================================================================================================

TEST (KmtrSettingsThreaded, OwnerSettingsAreTakenOverBetweenFrames)
{
    KmtrHarness h;
    std::atomic<bool> done { false };

    std::thread worker ([&]
    {
        h.tone (-20.0, 6.0);
        done.store (true);
    });

    for (int i = 0; ! done.load(); ++i)
    {
        h.engine().setRequestedScale (i % 3);
        h.engine().setRequestedWeighting (i % 2 == 0);
        h.engine().setRequestedHoldTime (1.0f + static_cast<float> (i % 4));

        KmtrRecord r;
        h.pipeline.readForCallingThread (r);
        EXPECT_GE (r.peak[0], KmtrRecord::floorDb);
        std::this_thread::yield();
    }

    worker.join();

    h.engine().setRequestedScale (2);
    h.engine().setRequestedWeighting (false);
    h.engine().setRequestedHoldTime (2.0f);
    h.apply();
    h.tone (-20.0, 1.0);

    const auto& current = h.engine().getCurrentRecord();
    EXPECT_NEAR (current.peak[1], 0.0f, 0.05f);
    EXPECT_NEAR (current.rms[1], -3.01f, 0.02f);
    EXPECT_EQ (h.engine().getKmtrResponse().getHoldTime(), 2.0f);
}

TEST (KmtrResponse, AReaderPollingFasterThanRecordsArriveStillReachesTheNewest)
{
    // The hardware link may poll every 2 ms while the worker publishes every 5 ms: each read finds a
    // record newer than the render time, yet the bars must still rise to the tone.
    KmtrResponse response;
    KmtrRecord prev, next, out;
    prev.peak = { -8.0f, -8.0f };
    next.peak = { 6.0f, 6.0f };
    prev.rms = next.rms = prev.peakMax = next.peakMax = prev.rmsMax = next.rmsMax = { 0.0f, 0.0f };
    double tPrev = 100.0;

    for (int ms = 2; ms <= 1000; ms += 2)
    {
        const auto tNext = 100.0 + (ms / 5) * 0.005;
        response.interpolate (prev, tPrev, next, tNext, out, 100.0 + ms * 0.001);
        EXPECT_LE (out.peak[0], 6.0f);
    }

    EXPECT_NEAR (out.peak[0], 6.0f, 0.01f);
    EXPECT_NEAR (out.peak[1], 6.0f, 0.01f);
}

} // namespace
