#include "framework/metering/MPipeline_LEVEL.h"
#include "tests/framework/metering/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

namespace
{

using namespace juce::qs::dsp_meter;
namespace sig = qs::test::signals;

constexpr double levelMeterRate = 48000.0;
constexpr int levelMeterHop = 800;           // 1000/60 ms
constexpr double levelMeterTick = 1.0 / 60.0;

/** The level engine driven directly, hop by hop, on a manual clock. */
class LevelEngineTest : public ::testing::Test
{
protected:
    /** Processes the record of a hop that holds `newSamples (i)` on each of `channels` channels. */
    void processHop (const std::function<float (int)>& newSamples, int channels = 2)
    {
        LevelHop hop;
        hop.numChannels = static_cast<std::uint8_t> (channels);
        hop.numSamples = levelMeterHop;

        for (int c = 0; c < channels; ++c)
        {
            const auto index = static_cast<size_t> (c);

            for (int i = 0; i < levelMeterHop; ++i)
            {
                const auto v = newSamples (i);
                hop.peak[index] = std::max (hop.peak[index], std::abs (v));
                hop.energy[index] += static_cast<double> (v) * v;
            }
        }

        engine.processHop (hop);
    }

    void processSilence() { processHop ([] (int) { return 0.0f; }); }

    void publish (double dt = levelMeterTick)
    {
        clock.advance (dt);
        engine.publish (dt);
    }

    /** The newest published record, as a thread without ballistics of its own sees it. */
    MData_LEVEL published()
    {
        MData_LEVEL out;
        std::thread ([&] { engine.readForCallingThread (out); }).join();
        return out;
    }

    qs::platform::ManualEngineClock clock { 1000.0 };
    MEngine_LEVEL<2> engine { clock };
};

TEST_F (LevelEngineTest, PeakModeReadsTheLargestNewSampleAndClipsFromFullScale)
{
    processHop ([] (int i) { return i == 400 ? -1.0f : 0.25f; });
    publish();
    auto r = published();
    EXPECT_EQ (r.level[0], 0.0f);
    EXPECT_EQ (r.peak[1], 0.0f);
    EXPECT_EQ (r.max[0], 0.0f);
    EXPECT_EQ (r.clip[0], 1);
    EXPECT_EQ (r.clip[1], 1);

    engine.reset();
    processHop ([] (int i) { return i == 3 ? 0.5f : 0.0f; });
    publish();
    r = published();
    EXPECT_NEAR (r.level[0], -6.0206, 1.0e-4);
    EXPECT_EQ (r.clip[0], 0);
}

TEST_F (LevelEngineTest, RmsModeOfAFullScaleSineReadsMinus301dB)
{
    engine.setMode (MEngine_LEVEL<2>::rmsMode);
    const auto s = sig::sine (1200.0, levelMeterRate, levelMeterHop); // 20 whole periods in one hop
    processHop ([&s] (int i) { return s[static_cast<size_t> (i)]; });
    publish();

    const auto r = published();
    EXPECT_NEAR (r.level[0], -3.0103, 0.001);
    EXPECT_NEAR (r.level[1], -3.0103, 0.001);
    EXPECT_EQ (r.clip[0], 0);
}

TEST_F (LevelEngineTest, AnUnknownModeLeavesTheCurrentRecordAlone)
{
    processHop ([] (int) { return 0.5f; });
    const auto before = engine.getCurrentRecord();
    engine.setMode (7);
    processHop ([] (int) { return 1.0f; });
    EXPECT_EQ (engine.getCurrentRecord(), before);
}

TEST_F (LevelEngineTest, PeakHoldsOneSecondThenEverythingFallsAt32dBPerSecondWhileMaxAndClipStay)
{
    processHop ([] (int i) { return i == 0 ? 1.0f : 0.0f; });
    publish();

    // Silence at the display rate for six seconds; sample the published record on the way. A publish
    // shows the record as it was before its own advance, so the display lags one tick.
    struct Expected
    {
        double time;
        float level, peak;
    };
    const auto fallen = [] (double secondsOfFall) { return std::max (-120.0f, static_cast<float> (-32.0 * (secondsOfFall - levelMeterTick))); };
    const Expected timeline[] = {
        { 0.5, fallen (0.5), 0.0f },        // the level falls at once, the peak holds
        { 0.95, fallen (0.95), 0.0f },
        { 1.5, fallen (1.5), fallen (0.5) }, // the peak is released after its second
        { 3.0, -96.0f + 32.0f * static_cast<float> (levelMeterTick), fallen (2.0) },
        { 4.0, -120.0f, fallen (3.0) },
        { 4.9, -120.0f, -120.0f },          // 1 s hold + 3.75 s from 0 dBFS to the floor
    };

    auto t = levelMeterTick;

    for (const auto& e : timeline)
    {
        while (t < e.time - 1.0e-9)
        {
            processSilence();
            publish();
            t += levelMeterTick;
        }

        const auto r = published();
        const auto slack = 32.0f * static_cast<float> (levelMeterTick) + 0.01f; // one display tick
        EXPECT_NEAR (r.level[0], e.level, slack) << "at " << e.time << " s";
        EXPECT_NEAR (r.peak[0], e.peak, slack) << "at " << e.time << " s";
        EXPECT_EQ (r.max[0], 0.0f) << "at " << e.time << " s";
        EXPECT_EQ (r.clip[0], 1) << "at " << e.time << " s";
    }

    // The holds go: the maximum falls from the next publish on, the clip clears.
    engine.resetHolds();
    publish();
    publish();
    auto r = published();
    EXPECT_EQ (r.clip[0], 0);
    EXPECT_NEAR (r.max[0], -32.0f * static_cast<float> (levelMeterTick), 0.01f);

    for (int i = 0; i < 60; ++i)
        publish();
    r = published(); // a publish shows the record as it was before that publish's own advance
    EXPECT_NEAR (r.max[0], -32.0f * static_cast<float> (61 * levelMeterTick), 0.01f);
}

TEST_F (LevelEngineTest, ResetSetsEverythingToTheFloorAndRegisteredReadersShowItAtOnce)
{
    ASSERT_TRUE (engine.registerReaderThread());
    processHop ([] (int) { return 1.0f; });
    publish();
    clock.advance (1.0);
    MData_LEVEL mine;
    engine.readForCallingThread (mine);
    ASSERT_EQ (mine.max[1], 0.0f);

    std::thread ([this] { engine.reset(); }).join(); // an owner on another thread
    publish();
    engine.readForCallingThread (mine);
    EXPECT_EQ (mine, MData_LEVEL {});
}

TEST_F (LevelEngineTest, AMonoHopUpdatesChannelZeroOnlyAndChannelOneFalls)
{
    processHop ([] (int) { return 0.5f; });
    publish();
    processHop ([] (int) { return 0.25f; }, 1);
    publish (0.5);
    processHop ([] (int) { return 0.25f; }, 1);
    publish();

    // A publish shows the record as it was before that publish's own advance.
    const auto r = published();
    EXPECT_NEAR (r.peak[0], -6.0206, 1.0e-3); // the higher earlier peak still holds
    EXPECT_NEAR (r.level[0], -12.0412, 1.0e-3);
    EXPECT_NEAR (r.level[1], -6.0206f - 32.0f * static_cast<float> (levelMeterTick) - 16.0f, 1.0e-3);
    EXPECT_NEAR (r.peak[1], -6.0206, 1.0e-3); // held, like channel 0's
}

TEST (MResponse_LEVEL, InterpolationBlendsTheValuesAndTakesTheClipFromTheNewRecord)
{
    MResponse_LEVEL<2> response;
    MData_LEVEL prev, next, out;
    prev.level = { -20.0f, -40.0f };
    next.level = { -10.0f, -20.0f };
    next.clip = { 1, 0 };
    double tPrev = 10.0;

    response.interpolate (prev, tPrev, next, 10.02, out, 10.011 + 0.01); // half way
    EXPECT_FLOAT_EQ (out.level[0], -15.0f);
    EXPECT_FLOAT_EQ (out.level[1], -30.0f);
    EXPECT_EQ (out.clip[0], 1);
    EXPECT_EQ (prev, out);
    EXPECT_EQ (tPrev, 10.02);
}

TEST (MPipeline_LEVEL, AFullScaleSineThroughThePipelineReadsMinus301dBRms)
{
    qs::platform::ManualEngineClock clock;
    MPipeline_LEVEL<2> pipeline (clock);
    pipeline.engine().setMode (MEngine_LEVEL<2>::rmsMode);
    pipeline.prepare (levelMeterRate, 441, 2);
    EXPECT_EQ (pipeline.capture().getHopLength(), levelMeterHop);

    const auto signal = sig::toBuffer (sig::sine (1200.0, levelMeterRate, 48000), 2);

    for (int start = 0; start < signal.getNumSamples(); start += 441)
    {
        const auto n = std::min (441, signal.getNumSamples() - start);
        juce::AudioBuffer<float> block (2, n);
        block.copyFrom (0, 0, signal, 0, start, n);
        block.copyFrom (1, 0, signal, 1, start, n);
        pipeline.capture().push (block);

        for (auto waiting = pipeline.hopsWaiting(); waiting > 0 && pipeline.frameReady(); --waiting)
            pipeline.processFrame();

        clock.advance (n / levelMeterRate);
        pipeline.publish (n / levelMeterRate);
    }

    MData_LEVEL out;
    pipeline.readForCallingThread (out);
    EXPECT_NEAR (out.level[0], -3.0103, 0.001);
    EXPECT_NEAR (out.level[1], -3.0103, 0.001);
    EXPECT_NEAR (out.max[0], -3.0103, 0.001);
    EXPECT_EQ (out.clip[0], 0);
}

} // namespace
