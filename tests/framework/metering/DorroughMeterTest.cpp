/*
 * Drives the Dorrough metering pipeline with bursts and silence on a hand-moved clock and checks
 * its RMS, peak and held-peak values in dB. Most tests share a fixture that plays one loud hop,
 * then records the readout after each silent hop; the DorroughResponse tests call merge and
 * advance directly, so they need neither audio nor clock. Setting changes and resets are requested
 * on the engine and take effect in a later worker pass, so a test runs a pass before it looks for
 * them. The last test makes such requests from a second thread while audio is fed.
 */
#include "framework/metering/MPipeline_Dorr.h"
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

using DorrPipeline = MPipeline_Dorr<2, 2>;
using DorrRecord = MData_Dorr<2>;
using DorrResponse = MResponse_Dorr<2, 2>;

constexpr double dorrRate = 48000.0;
constexpr int dorrHop = 800;
// One hop lasts exactly one tick: 800 / 48000 s = 1/60 s. Hop counts and tick counts are therefore
// interchangeable below.
constexpr double dorrTick = 1.0 / 60.0;

/** A full-scale 1200 Hz sine: 20 whole periods per hop, peaks exactly 1.0. */
float dorrFullScaleSine (int, int i) { return static_cast<float> (std::sin (sig::twoPi * 1200.0 * i / dorrRate)); }

class DorroughMeterTest : public ::testing::Test
{
protected:
    // Prepares for two channels; a test that needs another layout or changed settings calls
    // prepare again.
    void SetUp() override { pipeline.prepare (dorrRate, Driver::maxBlockSize, 2); }

    /** The newest record as readers get it (reference shift added). */
    DorrRecord readout()
    {
        DorrRecord out;
        pipeline.readForCallingThread (out);
        return out;
    }

    /** The newest record as the engine published it (dBFS). */
    DorrRecord raw()
    {
        DorrRecord out;
        // Reads past the pipeline's readout, so the reference shift is not in these values. The
        // record is copied out inside the callback.
        pipeline.engine().readNewest ([&out] (const DorrRecord& r, double) { out = r; });
        return out;
    }

    /** One hop of a full-scale sine after silence, then `hops` hops of silence, keeping the readout and
        its time after every hop. */
    void burstThenSilence (int hops, int channels = 2)
    {
        driver.feedSilence (channels, 3 * dorrHop);
        driver.feed (channels, dorrHop, dorrFullScaleSine);
        // The burst's time and readout are taken before the per-hop callback is set, so history
        // begins with the first silent hop and its times count from the end of the burst.
        burstTime = clock.nowSeconds();
        burst = readout();
        driver.afterEachHop = [this] { history.push_back ({ clock.nowSeconds() - burstTime, readout() }); };
        driver.feedSilence (channels, hops * dorrHop);
        // Cleared so that later feeds in the same test add nothing to history.
        driver.afterEachHop = nullptr;
    }

    // Seconds from the burst to the first readout whose channel 0 held peak lies below the
    // burst's, or -1 if it never fell. Real times are positive, so the two cannot be confused.
    // Needs burstThenSilence first.
    double firstHeldPeakDrop() const
    {
        for (const auto& [t, r] : history)
            if (r.heldPeak[0] < burst.heldPeak[0])
                return t;

        return -1.0;
    }

    struct Sample
    {
        double t;
        DorrRecord record;
    };

    using Driver = qs::test::PipelineDriver<DorrPipeline>;

    // Order matters: the pipeline is built on the clock and the driver on both, and members are
    // constructed in the order they are declared.
    qs::platform::ManualEngineClock clock { 1000.0 };
    DorrPipeline pipeline { clock };
    Driver driver { pipeline, clock, dorrRate };
    DorrRecord burst;
    double burstTime = 0.0;
    std::vector<Sample> history;
};

struct HoldCase
{
    int mode;
    double holdSeconds; // < 0: holds until a hold reset
};

class DorroughHoldTest : public DorroughMeterTest, public ::testing::WithParamInterface<HoldCase>
{
};

TEST_P (DorroughHoldTest, TheHeldPeakHoldsForTheModesTime)
{
    const auto& p = GetParam();
    pipeline.engine().setHoldMode (p.mode);
    // Five seconds of silence cover the longest finite hold, 3 s, and leave 2 s for the held peak
    // to reach the floor.
    burstThenSilence (static_cast<int> (5.0 / dorrTick));

    EXPECT_NEAR (burst.peak[0], 0.0f, 1.0e-4f);
    EXPECT_NEAR (burst.heldPeak[1], 0.0f, 1.0e-4f);
    EXPECT_LT (history.front().record.peak[0], 0.0f); // the peak falls at once in every mode

    const auto drop = firstHeldPeakDrop();

    if (p.holdSeconds >= 0.0)
    {
        // A publish shows the record before its pass's advance: a fall shows one tick after the hold.
        EXPECT_GT (drop, p.holdSeconds);
        // For mode 1 the fall must show between 3.0 s and about 3.042 s, for mode 0 within the
        // first 42 ms.
        EXPECT_LT (drop, p.holdSeconds + 2.5 * dorrTick);
        EXPECT_EQ (history.back().record.heldPeak[0], -25.0f);
    }
    else
    {
        // The -1 of firstHeldPeakDrop: nothing fell in the whole five seconds.
        EXPECT_LT (drop, 0.0);
        pipeline.engine().resetHolds();
        // Two passes, because a fall made by the first pass's advance is not published until the
        // second.
        driver.idlePass (dorrTick);
        driver.idlePass (dorrTick);
        EXPECT_LT (readout().heldPeak[0], burst.heldPeak[0]);
    }
}

INSTANTIATE_TEST_SUITE_P (HoldModes, DorroughHoldTest,
                          ::testing::Values (HoldCase { 0, 0.0 }, HoldCase { 1, 3.0 }, HoldCase { 2, -1.0 }));

TEST (DorroughResponse, EachValueFallsWithItsOwnDivisorAndStopsAtTheFloor)
{
    DorrResponse response;
    DorrRecord acc; // all at -180
    DorrRecord loud;
    loud.rms = { -5.0f, -5.0f };
    loud.peak = loud.heldPeak = { 0.0f, 0.0f };
    response.merge (loud, acc);

    response.advance (acc, dorrTick);
    // Distances to the -25 dB floor: 20 and 25 dB; first steps 1/100, 1/50 and 1/70 of them.
    EXPECT_NEAR (acc.rms[0], -5.0f - 20.0f / 100.0f, 1.0e-4f);
    EXPECT_NEAR (acc.peak[1], -25.0f / 50.0f, 1.0e-4f);
    EXPECT_NEAR (acc.heldPeak[0], -25.0f / 70.0f, 1.0e-4f);

    // Ten seconds of ticks. The exact comparisons below demand that each value ends on the floor
    // itself, not just close to it.
    for (int i = 0; i < 600; ++i)
        response.advance (acc, dorrTick);

    EXPECT_EQ (acc.rms[0], -25.0f);
    EXPECT_EQ (acc.peak[1], -25.0f);
    EXPECT_EQ (acc.heldPeak[0], -25.0f);
}

TEST (DorroughResponse, ALatePassAfterTheFallHasSpedUpStopsAtTheFloor)
{
    DorrResponse response;
    DorrRecord acc, loud;
    loud.rms = loud.peak = loud.heldPeak = { 0.0f, 0.0f };
    response.merge (loud, acc);

    for (int i = 0; i < 30; ++i)
        response.advance (acc, dorrTick);

    // Makes sure the peak is still above the floor, so that the single half-second step, worth 30
    // ticks, is what carries it there and has to be stopped.
    ASSERT_GT (acc.peak[0], -24.0f);
    response.advance (acc, 0.5);
    EXPECT_EQ (acc.peak[0], -25.0f);
    // These two fall more slowly and may still be on their way, so only the lower bound is
    // checked.
    EXPECT_GE (acc.rms[0], -25.0f);
    EXPECT_GE (acc.heldPeak[0], -25.0f);

    const auto before = acc;
    // A pass in which no time went by must leave the record unchanged.
    response.advance (acc, 0.0);
    EXPECT_EQ (acc, before);
}

TEST (DorroughResponse, HoldModesOutsideTheTableKeepTheHoldTime)
{
    DorrResponse response;
    response.setHoldMode (1);
    EXPECT_EQ (response.getHoldTime(), 3.0f);
    response.setHoldMode (7);
    // The unknown mode number is stored although the time stays that of mode 1.
    EXPECT_EQ (response.getHoldMode(), 7);
    EXPECT_EQ (response.getHoldTime(), 3.0f);
    response.setHoldMode (2);
    // About 347 days, which is endless for a meter.
    EXPECT_EQ (response.getHoldTime(), 30000000.0f);
}

struct DorrFloorCase
{
    int scaleType;
    float shift;
    // The floor as displayed, shift included. With type 4 and a 6 dB shift the readout stops at
    // -57 while the engine's own value is -63.
    float floor;
};

class DorroughFloorTest : public DorroughMeterTest, public ::testing::WithParamInterface<DorrFloorCase>
{
};

TEST_P (DorroughFloorTest, ResetPutsEveryValueOnTheFloorAsDisplayed)
{
    const auto& p = GetParam();
    ASSERT_TRUE (pipeline.engine().setScaleType (p.scaleType));
    pipeline.engine().setReferenceShift (p.shift);
    pipeline.prepare (dorrRate, Driver::maxBlockSize, 2);
    driver.feedSilence (2, 10 * dorrHop);

    const auto shown = readout();
    const auto engineValues = raw();

    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ (shown.rms[c], p.floor);
        EXPECT_EQ (shown.peak[c], p.floor);
        EXPECT_EQ (shown.heldPeak[c], p.floor);
        EXPECT_EQ (engineValues.peak[c], p.floor - p.shift);
    }
}

INSTANTIATE_TEST_SUITE_P (ScaleTypesAndShifts, DorroughFloorTest,
                          ::testing::Values (DorrFloorCase { 0, 0.0f, -25.0f }, DorrFloorCase { 1, 0.0f, -36.0f },
                                             DorrFloorCase { 2, 0.0f, -20.0f }, DorrFloorCase { 3, 0.0f, -39.0f },
                                             DorrFloorCase { 4, 0.0f, -57.0f }, DorrFloorCase { 4, 6.0f, -57.0f },
                                             DorrFloorCase { 0, -3.0f, -25.0f }));

TEST_F (DorroughMeterTest, AReferenceShiftMovesEveryReadoutAndTheFloorWithoutAReset)
{
    pipeline.engine().setHoldMode (2);
    burstThenSilence (30);
    const auto heldBefore = raw().heldPeak[0];

    pipeline.engine().setReferenceShift (6.0f);
    driver.idlePass (dorrTick);

    // Plain readers and registered readers alike see the engine's dBFS values plus 6 dB.
    auto shown = readout();
    // No pass runs between the two reads, so both come from the same record and can be compared
    // exactly.
    auto engineValues = raw();
    EXPECT_EQ (engineValues.heldPeak[0], heldBefore); // no reset
    EXPECT_EQ (shown.heldPeak[0], engineValues.heldPeak[0] + 6.0f);
    EXPECT_EQ (shown.rms[1], engineValues.rms[1] + 6.0f);

    ASSERT_TRUE (pipeline.engine().registerReaderThread());
    DorrRecord registered;
    pipeline.readForCallingThread (registered);
    EXPECT_EQ (registered.heldPeak[0], engineValues.heldPeak[0] + 6.0f);
    pipeline.engine().unregisterReaderThread();

    // Values fall on to the floor of the scale as displayed: -25 dB shown, -31 dBFS inside.
    driver.feedSilence (2, 600 * dorrHop);
    shown = readout();
    EXPECT_EQ (shown.rms[0], -25.0f);
    EXPECT_EQ (shown.peak[1], -25.0f);
    EXPECT_EQ (raw().peak[1], -31.0f);
    EXPECT_GT (shown.heldPeak[0], -25.0f); // mode 2 still holds
}

TEST_F (DorroughMeterTest, ScaleChangesAndResetsRunOnTheWorker)
{
    pipeline.engine().setHoldMode (2);
    burstThenSilence (2);

    EXPECT_FALSE (pipeline.engine().setScaleType (5));
    ASSERT_TRUE (pipeline.engine().setScaleType (4));
    EXPECT_NEAR (readout().heldPeak[0], 0.0f, 1.0e-4f); // not before the worker's next step

    // One pass is enough here, unlike after a hold reset: the new floor is already in the record
    // this pass publishes.
    driver.idlePass (dorrTick);
    auto r = readout();
    EXPECT_EQ (r.heldPeak[0], -57.0f);
    EXPECT_EQ (r.rms[1], -57.0f);

    // In mode 2 a held peak stays until a hold reset or a reset.
    driver.feed (2, dorrHop, dorrFullScaleSine);
    driver.feedSilence (2, 60 * dorrHop);
    EXPECT_NEAR (readout().heldPeak[0], 0.0f, 1.0e-4f);
    pipeline.engine().reset();
    driver.idlePass (dorrTick);
    EXPECT_EQ (readout().heldPeak[0], -57.0f);
}

TEST_F (DorroughMeterTest, AOneChannelLayoutMetersChannelZeroAndLeavesChannelOneAtTheFloor)
{
    pipeline.prepare (dorrRate, Driver::maxBlockSize, 1);
    burstThenSilence (2, 1);

    EXPECT_NEAR (burst.peak[0], 0.0f, 1.0e-4f);
    EXPECT_EQ (burst.peak[1], -25.0f);
    EXPECT_EQ (burst.rms[1], -25.0f);
    EXPECT_EQ (burst.heldPeak[1], -25.0f);
}

TEST (DorroughMeterThreaded, SettingsAndResetsFromAnotherThreadNeverOverlapTheWorker)
{
    qs::platform::ManualEngineClock clock { 1000.0 };
    DorrPipeline pipeline { clock };
    pipeline.prepare (dorrRate, 1024, 2);
    qs::test::PipelineDriver<DorrPipeline> driver { pipeline, clock, dorrRate };

    std::atomic<bool> stop { false };
    std::thread owner ([&]
    {
        // The different divisors keep mixing the settings and resets into new combinations; scale
        // type and shift both use i % 5 and so move together.
        for (int i = 0; ! stop.load(); ++i)
        {
            pipeline.engine().setScaleType (i % 5);
            pipeline.engine().setHoldMode (i % 3);
            pipeline.engine().setReferenceShift (static_cast<float> (i % 5));

            if (i % 4 == 0)
                pipeline.engine().resetHolds();

            if (i % 7 == 0)
                pipeline.engine().reset();

            std::this_thread::yield();
        }
    });

    DorrRecord out;

    for (int k = 0; k < 40; ++k)
    {
        driver.feed (2, 4 * dorrHop, dorrFullScaleSine);
        pipeline.readForCallingThread (out);

        for (size_t c = 0; c < 2; ++c)
        {
            EXPECT_TRUE (std::isfinite (out.heldPeak[c]));
            // The lowest inner floor is -57 - 4 = -61 dBFS, and it can be read with a shift of 0.
            // The loudest readout is 0 dBFS plus 4 dB. Both limits leave some room.
            EXPECT_GE (out.rms[c], -70.0f);
            EXPECT_LE (out.peak[c], 5.001f);
        }
    }

    // The owner loops until it sees this flag, so it must be set before the join. The checks above
    // are EXPECTs because an ASSERT would return early and destroy a thread that is still
    // joinable, which ends the program.
    stop = true;
    owner.join();
}

} // namespace
