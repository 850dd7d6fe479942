#include "framework/metering/MPipeline_VU_dbfs.h"
#include "tests/framework/metering/PipelineDriver.h"
#include "tests/framework/metering/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{

using namespace juce::qs::dsp_meter;
namespace sig = qs::test::signals;

using VuDbfsPipeline = MPipeline_VU_dbfs<2, 2>;
using VuDbfsRecord = MData_VU_dbfs<2>;
using VuDbfsResponse = MResponse_VU_dbfs<2, 2>;

constexpr double vuNeedleMeterRate = 48000.0;
constexpr int vuNeedleMeterHop = 800; // 1000/60 ms at 48 kHz
constexpr double vuNeedleMeterTick = 1.0 / 60.0;
constexpr float vuNeedleMeterShrink = 0.9090908765792847f;

/** A full-scale 1200 Hz sine at stream position i: 20 whole periods per hop, peaks exactly 1.0. */
float fullScaleSine (int, int i) { return static_cast<float> (std::sin (sig::twoPi * 1200.0 * i / vuNeedleMeterRate)); }

class VuNeedleMeterTest : public ::testing::Test
{
protected:
    void SetUp() override { pipeline.prepare (vuNeedleMeterRate, Driver::maxBlockSize, 2); }

    VuDbfsRecord published()
    {
        VuDbfsRecord out;
        pipeline.readForCallingThread (out);
        return out;
    }

    /** Silence, then one hop of a full-scale sine; afterwards `hops` hops of silence, with the published
        record and its time kept after every vuNeedleMeterHop. */
    void burstThenSilence (int hops, int channels = 2)
    {
        driver.feedSilence (channels, 3 * vuNeedleMeterHop);
        driver.feed (channels, vuNeedleMeterHop, fullScaleSine);
        burstTime = clock.nowSeconds();
        burst = published();
        driver.afterEachHop = [this] { history.push_back ({ clock.nowSeconds() - burstTime, published() }); };
        driver.feedSilence (channels, hops * vuNeedleMeterHop);
        driver.afterEachHop = nullptr;
    }

    /** Seconds after the burst at which `value` first read below its burst value (-1: never). */
    template <typename Get>
    double firstDropAfterBurst (Get value) const
    {
        for (const auto& [t, r] : history)
            if (value (r) < value (burst))
                return t;

        return -1.0;
    }

    struct Sample
    {
        double t;
        VuDbfsRecord record;
    };

    using Driver = qs::test::PipelineDriver<VuDbfsPipeline>;

    qs::platform::ManualEngineClock clock { 1000.0 };
    VuDbfsPipeline pipeline { clock };
    Driver driver { pipeline, clock, vuNeedleMeterRate };
    VuDbfsRecord burst;
    double burstTime = 0.0;
    std::vector<Sample> history;
};

TEST_F (VuNeedleMeterTest, ABurstRaisesEveryValueAndTheHoldsLastTheirTimes)
{
    burstThenSilence (120);

    EXPECT_NEAR (burst.peakNeedle[0], 0.0f, 1.0e-4f);
    EXPECT_NEAR (burst.heldPeakNeedle[1], 0.0f, 1.0e-4f);
    EXPECT_NEAR (burst.peakMarker[0], 0.0f, 1.0e-4f);
    // One hop of a sine in a 300 ms window: RMS = sqrt (0.5 × 800 / 14400).
    const auto windowRmsDb = static_cast<float> (10.0 * std::log10 (0.5 * vuNeedleMeterHop / 14400.0));
    EXPECT_NEAR (burst.rmsNeedle[0], windowRmsDb, 0.01f);
    EXPECT_NEAR (burst.rmsMarker[1], windowRmsDb, 0.01f);

    // The peak needle falls at once; the others hold for their times after the burst. A publish
    // shows the record before that pass's advance, so a fall shows one tick after the hold ends
    // (and the hold may count one tick more where the ticks summed in single precision fall short).
    const auto showsFallAfter = [this] (double holdSeconds, auto value)
    {
        const auto t = firstDropAfterBurst (value);
        return t > holdSeconds && t < holdSeconds + 2.5 * vuNeedleMeterTick;
    };

    EXPECT_NEAR (firstDropAfterBurst ([] (const VuDbfsRecord& r) { return r.peakNeedle[0]; }), vuNeedleMeterTick, 1.0e-6);
    EXPECT_TRUE (showsFallAfter (0.75, [] (const VuDbfsRecord& r) { return r.heldPeakNeedle[0]; }));
    EXPECT_TRUE (showsFallAfter (1.25, [] (const VuDbfsRecord& r) { return r.peakMarker[1]; }));
    EXPECT_TRUE (showsFallAfter (0.75, [] (const VuDbfsRecord& r) { return r.rmsMarker[0]; }));

    // After long enough, the needles stop exactly at the floor, the markers exactly at -180 dB.
    driver.feedSilence (2, 600 * vuNeedleMeterHop);
    const auto r = published();

    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ (r.peakNeedle[c], -22.5f);
        EXPECT_EQ (r.heldPeakNeedle[c], -22.5f);
        EXPECT_EQ (r.rmsNeedle[c], -22.5f);
        EXPECT_EQ (r.peakMarker[c], -180.0f);
        EXPECT_EQ (r.rmsMarker[c], -180.0f);
    }
}

TEST_F (VuNeedleMeterTest, TheFallStartsAtAHundredAndFiftiethAndSpeedsUpUntilTheDivisorIsBelowEleven)
{
    burstThenSilence (200);

    // The fraction of its distance to the floor that the needle falls per tick.
    std::vector<double> fractions;
    auto previous = static_cast<double> (burst.peakNeedle[0]) + 22.5;

    for (const auto& s : history)
    {
        const auto distance = static_cast<double> (s.record.peakNeedle[0]) + 22.5;
        ASSERT_GE (distance, 0.0) << "fell below the floor at " << s.t << " s";

        if (previous > 0.05)
            fractions.push_back ((previous - distance) / previous);

        previous = distance;
    }

    ASSERT_GT (fractions.size(), 40u);

    // 1/150 at first; the divisor shrinks by 1/1.1 per tick while it is at least 11.
    auto divisor = 150.0;

    for (size_t n = 0; n < fractions.size(); ++n)
    {
        EXPECT_NEAR (fractions[n], 1.0 / divisor, 1.0e-3 / divisor) << "tick " << n;

        if (divisor >= 11.0)
            divisor *= vuNeedleMeterShrink;
    }

    // The last shrink is at tick 28 (about 0.47 s): from then on a tenth of the distance per tick.
    EXPECT_GT (fractions[28] / fractions[27], 1.09);
    EXPECT_NEAR (fractions[40] / fractions[28], 1.0, 1.0e-3);
    EXPECT_NEAR (fractions[28], 1.0 / 10.39, 0.001);
    EXPECT_EQ (history.back().record.peakNeedle[0], -22.5f); // landed exactly
}

TEST_F (VuNeedleMeterTest, ALatePassStopsAtTheFloorInsteadOfOvershooting)
{
    burstThenSilence (30); // the peak needle's divisor has shrunk below 11
    ASSERT_GT (published().peakNeedle[0], -20.0f);

    driver.idlePass (0.5); // 30 ticks at once
    driver.idlePass (vuNeedleMeterTick);

    const auto r = published();
    EXPECT_EQ (r.peakNeedle[0], -22.5f);
    EXPECT_GE (r.rmsNeedle[1], -22.5f); // raised until the burst left the window: still falling slowly
    EXPECT_GE (r.heldPeakNeedle[0], -22.5f);
    EXPECT_GE (r.peakMarker[0], -180.0f);
}

TEST_F (VuNeedleMeterTest, AStepUpReadsThePeakAtOnceAndTheRmsAsTheWindowFills)
{
    driver.feedSilence (2, 18 * vuNeedleMeterHop);

    std::vector<VuDbfsRecord> steps;
    driver.afterEachHop = [&] { steps.push_back (published()); };
    driver.feed (2, 24 * vuNeedleMeterHop, fullScaleSine);

    ASSERT_EQ (steps.size(), 24u);
    EXPECT_NEAR (steps[0].peakNeedle[0], 0.0f, 1.0e-4f);

    // After j hops of the sine the 300 ms window holds j / 18 of it.
    for (const auto j : { 1, 4, 9, 18, 24 })
    {
        const auto expected = 10.0 * std::log10 (0.5 * std::min (j, 18) / 18.0);
        EXPECT_NEAR (steps[static_cast<size_t> (j - 1)].rmsNeedle[1], expected, 0.02) << j << " hops";
    }
}

struct FloorCase
{
    int scaleType;
    float shift;
    float needleRest; // floor - shift
};

class VuNeedleFloorTest : public VuNeedleMeterTest, public ::testing::WithParamInterface<FloorCase>
{
};

TEST_P (VuNeedleFloorTest, ResetPutsTheNeedlesOnTheShiftedFloorAndHidesTheMarkers)
{
    const auto& p = GetParam();
    ASSERT_TRUE (pipeline.engine().setScaleType (p.scaleType));
    pipeline.engine().setReferenceShift (p.shift);
    pipeline.prepare (vuNeedleMeterRate, Driver::maxBlockSize, 2);

    driver.feedSilence (2, 30 * vuNeedleMeterHop);
    auto r = published();

    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ (r.peakNeedle[c], p.needleRest);
        EXPECT_EQ (r.heldPeakNeedle[c], p.needleRest);
        EXPECT_EQ (r.rmsNeedle[c], p.needleRest);
        EXPECT_EQ (r.peakMarker[c], -181.0f);
        EXPECT_EQ (r.rmsMarker[c], -181.0f);
    }

    // A burst falls back to the same shifted floor; the values themselves stay dBFS.
    driver.feed (2, vuNeedleMeterHop, fullScaleSine);
    EXPECT_NEAR (published().peakNeedle[0], 0.0f, 1.0e-4f);
    driver.feedSilence (2, 600 * vuNeedleMeterHop);
    r = published();
    EXPECT_EQ (r.peakNeedle[1], p.needleRest);
    EXPECT_EQ (r.heldPeakNeedle[0], p.needleRest);
    EXPECT_EQ (r.peakMarker[0], -180.0f);
}

INSTANTIATE_TEST_SUITE_P (ScaleTypesAndShifts, VuNeedleFloorTest,
                          ::testing::Values (FloorCase { 0, 0.0f, -22.5f }, FloorCase { 1, 0.0f, -22.0f },
                                             FloorCase { 2, 0.0f, -22.0f }, FloorCase { 3, 0.0f, -40.0f },
                                             FloorCase { 0, 6.0f, -28.5f }, FloorCase { 3, -4.0f, -36.0f }));

TEST_F (VuNeedleMeterTest, ScaleAndShiftChangesResetOnTheWorkerAndUnknownTypesAreRefused)
{
    burstThenSilence (2);

    EXPECT_FALSE (pipeline.engine().setScaleType (4));
    EXPECT_FALSE (pipeline.engine().setScaleType (-1));
    EXPECT_EQ (pipeline.engine().getScaleType(), 0);

    ASSERT_TRUE (pipeline.engine().setScaleType (3));
    EXPECT_NEAR (published().peakMarker[0], 0.0f, 1.0e-4f); // nothing happens before the worker's next step

    driver.idlePass (vuNeedleMeterTick);
    auto r = published();
    EXPECT_EQ (r.peakNeedle[0], -40.0f);
    EXPECT_EQ (r.peakMarker[0], -181.0f);

    pipeline.engine().setReferenceShift (10.0f);
    driver.idlePass (vuNeedleMeterTick);
    r = published();
    EXPECT_EQ (r.rmsNeedle[1], -50.0f);
    EXPECT_EQ (pipeline.engine().getNeedleResponse().getShiftedFloor(), -50.0f);
}

TEST_F (VuNeedleMeterTest, ResetRestartsARegisteredReaderAtTheFloor)
{
    ASSERT_TRUE (pipeline.engine().registerReaderThread());
    burstThenSilence (3);

    VuDbfsRecord out;
    pipeline.readForCallingThread (out);
    ASSERT_GT (out.heldPeakNeedle[0], -1.0f);

    pipeline.engine().reset();
    driver.idlePass (vuNeedleMeterTick);
    pipeline.readForCallingThread (out); // no glide from the old values

    EXPECT_EQ (out.heldPeakNeedle[0], -22.5f);
    EXPECT_EQ (out.peakNeedle[1], -22.5f);
    EXPECT_EQ (out.rmsMarker[0], -181.0f);
    pipeline.engine().unregisterReaderThread();
}

TEST_F (VuNeedleMeterTest, WithMarkersOffTheMarkersKeepTheirValues)
{
    burstThenSilence (1);
    pipeline.engine().getNeedleResponse().setMarkersOff (true);
    driver.feedSilence (2, 180 * vuNeedleMeterHop);

    auto r = published();
    EXPECT_EQ (r.peakMarker[0], burst.peakMarker[0]);
    EXPECT_EQ (r.rmsMarker[1], burst.rmsMarker[1]);
    EXPECT_EQ (r.peakNeedle[0], -22.5f);

    pipeline.engine().getNeedleResponse().setMarkersOff (false);
    driver.feedSilence (2, 600 * vuNeedleMeterHop);
    r = published();
    EXPECT_EQ (r.peakMarker[0], -180.0f);
    EXPECT_EQ (r.rmsMarker[1], -180.0f);
}

TEST_F (VuNeedleMeterTest, AOneChannelLayoutMetersChannelZeroAndLeavesChannelOneAtTheFloor)
{
    pipeline.prepare (vuNeedleMeterRate, Driver::maxBlockSize, 1);
    burstThenSilence (2, 1);

    EXPECT_NEAR (burst.peakNeedle[0], 0.0f, 1.0e-4f);
    EXPECT_EQ (burst.peakNeedle[1], -22.5f);
    EXPECT_EQ (burst.rmsNeedle[1], -22.5f);
    EXPECT_EQ (burst.peakMarker[1], -181.0f);

    // A hop with fewer channels than the record, handed straight to the engine, reads as silence.
    LevelHop mono;
    mono.numChannels = 1;
    mono.numSamples = vuNeedleMeterHop;
    mono.peak[0] = 0.5f;
    mono.energy[0] = 0.25;
    pipeline.engine().processHop (mono);
    EXPECT_NEAR (pipeline.engine().getCurrentRecord().peakNeedle[0], -6.0206f, 1.0e-3f);
    EXPECT_EQ (pipeline.engine().getCurrentRecord().peakNeedle[1], -180.0f);
}

TEST (VuNeedleResponse, AZeroStepMovesNothingAndTinyDistancesSnapToTheTarget)
{
    VuDbfsResponse response;
    VuDbfsRecord acc;
    acc.peakNeedle = { -10.0f, -22.5f + 0.0005f };
    acc.heldPeakNeedle = { -10.0f, -10.0f };
    response.expireHolds();

    auto before = acc;
    response.advance (acc, 0.0);
    EXPECT_EQ (acc, before);

    response.advance (acc, vuNeedleMeterTick); // 0.0005 dB × 1 tick is below the 0.001 dB step: lands on the floor
    EXPECT_EQ (acc.peakNeedle[1], -22.5f);
    EXPECT_NEAR (acc.peakNeedle[0], -10.0f - 12.5f / 150.0f, 1.0e-4f);
}

TEST (VuNeedleMeterThreaded, SettingsAndResetsFromAnotherThreadNeverOverlapTheWorker)
{
    qs::platform::ManualEngineClock clock { 1000.0 };
    VuDbfsPipeline pipeline { clock };
    pipeline.prepare (vuNeedleMeterRate, 1024, 2);
    qs::test::PipelineDriver<VuDbfsPipeline> driver { pipeline, clock, vuNeedleMeterRate };

    std::atomic<bool> stop { false };
    std::thread owner ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            pipeline.engine().setScaleType (i % 4);
            pipeline.engine().setReferenceShift (static_cast<float> (i % 7) - 3.0f);
            pipeline.engine().getNeedleResponse().setMarkersOff (i % 3 == 0);

            if (i % 5 == 0)
                pipeline.engine().reset();

            std::this_thread::yield();
        }
    });

    VuDbfsRecord out;

    for (int k = 0; k < 40; ++k)
    {
        driver.feed (2, 4 * vuNeedleMeterHop, fullScaleSine);
        pipeline.readForCallingThread (out);

        for (size_t c = 0; c < 2; ++c)
        {
            EXPECT_TRUE (std::isfinite (out.peakNeedle[c]));
            EXPECT_GE (out.peakNeedle[c], -181.0f);
            EXPECT_LE (out.peakNeedle[c], 0.001f);
        }
    }

    stop = true;
    owner.join();
}

} // namespace
