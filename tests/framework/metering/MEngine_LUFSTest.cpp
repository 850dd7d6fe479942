#include "tests/framework/metering/LufsTestHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace
{

using qs::test::LufsHarness;
using PlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

const char* nameOf (PlayState s)
{
    switch (s)
    {
        case PlayState::READY: return "READY";
        case PlayState::STOPPED: return "STOPPED";
        case PlayState::PLAYING: return "PLAYING";
        case PlayState::PAUSED: return "PAUSED";
    }

    return "?";
}

/** Brings a fresh harness into `state` with a measurement under way (tones at -20 dBFS). */
void enterWithAudio (LufsHarness& h, PlayState state)
{
    h.tones ({ { -20.0, 1.0 } });

    if (state == PlayState::READY)
        return;

    h.requestPlayState (PlayState::PLAYING);
    h.tones ({ { -20.0, 2.0 } });

    if (state != PlayState::PLAYING)
    {
        h.requestPlayState (state);
        h.tones ({ { -20.0, 1.0 } });
    }
}

/** Applies a new timer (a timer change stops and restarts the measurement, so do it first). */
void setTimer (LufsHarness& h, int ms)
{
    h.engine().setRequestedTimer (ms);
    h.driver.idlePublish (0.0);
}

//==================================================================================================
// Play-state transitions: what each one does to the measurement.

struct Transition
{
    PlayState from, to;
    bool resets;            // histograms, statistics and records start afresh
    int numberIncrement;    // added to the measurement number
    bool timeRestarts;      // the measured time starts again from 0 (every fresh start does)
};

class LufsPlayStateTransition : public ::testing::TestWithParam<Transition>
{
};

TEST_P (LufsPlayStateTransition, ChangesTheMeasurementAsTabled)
{
    const auto t = GetParam();
    LufsHarness h;
    enterWithAudio (h, t.from);
    ASSERT_EQ (h.engine().getPlayState(), t.from);

    const auto before = h.read();
    ASSERT_GT (before.integrated, -21.0f);

    h.requestPlayState (t.to, 0.01);
    const auto after = h.read();
    EXPECT_EQ (h.engine().getPlayState(), t.to);

    const auto runs = t.to == PlayState::PLAYING;
    EXPECT_EQ (after.measurementNumber, before.measurementNumber + t.numberIncrement);
    EXPECT_EQ (after.measuredTime, t.timeRestarts ? 0.0 : before.measuredTime) << "no audio, no time";

    if (t.resets)
    {
        EXPECT_EQ (after.integrated, -120.0f);
        EXPECT_EQ (after.momentaryMax, -120.0f);
        EXPECT_EQ (after.truePeakMax, -120.0f);
    }
    else
    {
        EXPECT_EQ (after.integrated, before.integrated);
        EXPECT_EQ (after.momentaryMax, before.momentaryMax);
    }

    // The measured time runs in PLAYING only.
    h.tones ({ { -20.0, 1.0 } });
    EXPECT_NEAR (h.read().measuredTime - after.measuredTime, runs ? 1000.0 : 0.0, 1.0e-6);
}

INSTANTIATE_TEST_SUITE_P (
    Table, LufsPlayStateTransition,
    ::testing::Values (Transition { PlayState::READY, PlayState::PLAYING, true, 1, true },
                       Transition { PlayState::READY, PlayState::PAUSED, false, 0, false },
                       Transition { PlayState::READY, PlayState::STOPPED, false, 0, false },
                       Transition { PlayState::PLAYING, PlayState::PAUSED, false, 0, false },
                       Transition { PlayState::PLAYING, PlayState::STOPPED, false, 0, false },
                       Transition { PlayState::PLAYING, PlayState::READY, true, 0, true },
                       Transition { PlayState::PAUSED, PlayState::PLAYING, false, 0, false },
                       Transition { PlayState::PAUSED, PlayState::STOPPED, false, 0, false },
                       Transition { PlayState::PAUSED, PlayState::READY, true, 0, true },
                       Transition { PlayState::STOPPED, PlayState::PLAYING, true, 1, true },
                       Transition { PlayState::STOPPED, PlayState::PAUSED, false, 0, false },
                       Transition { PlayState::STOPPED, PlayState::READY, true, 0, true }),
    [] (const auto& info) { return std::string (nameOf (info.param.from)) + "_to_" + nameOf (info.param.to); });

//==================================================================================================

TEST (LufsEngine, ATimerChangeStopsARunningOrPausedMeasurementAndStartsANewOne)
{
    for (const auto state : { PlayState::PLAYING, PlayState::PAUSED })
    {
        LufsHarness h;
        enterWithAudio (h, state);
        const auto before = h.read();

        h.engine().setRequestedTimer (10000);
        h.driver.idlePublish (0.01);

        const auto after = h.read();
        EXPECT_EQ (h.engine().getPlayState(), PlayState::STOPPED) << nameOf (state);
        EXPECT_EQ (h.engine().getRequestedPlayState(), PlayState::STOPPED) << nameOf (state);
        EXPECT_EQ (h.engine().getTimer(), 10000);
        EXPECT_EQ (after.measurementNumber, before.measurementNumber + 1);
        EXPECT_EQ (after.measuredTime, 0.0);
        EXPECT_EQ (after.integrated, -120.0f);

        // Playing again starts the next measurement.
        h.requestPlayState (PlayState::PLAYING);
        EXPECT_EQ (h.read().measurementNumber, before.measurementNumber + 2);
    }
}

TEST (LufsEngine, APlayRequestedWithANewTimerStartsTheMeasurementWithThatTimer)
{
    // A screen that becomes this engine's own hands over its timer and then PLAYING, both before the
    // worker's next publish.
    LufsHarness h;
    h.engine().setRequestedTimer (20000);
    h.engine().setRequestedPlayState (PlayState::PLAYING);
    h.driver.idlePublish (0.01);

    EXPECT_EQ (h.engine().getPlayState(), PlayState::PLAYING);
    EXPECT_EQ (h.engine().getRequestedPlayState(), PlayState::PLAYING);
    EXPECT_EQ (h.engine().getTimer(), 20000);
}

TEST (LufsEngine, TheStatisticsStartOnceTheTimerIsReached)
{
    LufsHarness h;
    setTimer (h, 2000);
    h.requestPlayState (PlayState::PLAYING, 0.0);

    h.tones ({ { -20.0, 1.9 } });
    auto r = h.read();
    EXPECT_EQ (r.timerReached, 0);
    EXPECT_EQ (r.lastIntegrated, -120.0f);
    EXPECT_EQ (r.integratedMin, 120.0f);
    EXPECT_GT (r.integrated, -21.0f);

    h.tones ({ { -20.0, 0.2 }, { -10.0, 3.0 } });
    r = h.read();
    EXPECT_EQ (r.timerReached, 1);
    EXPECT_EQ (r.lastIntegrated, r.integrated);
    EXPECT_NEAR (r.integratedMin, -20.0f, 0.1f);
    EXPECT_EQ (r.integratedMax, r.integrated);
    EXPECT_GT (r.integratedMax, r.integratedMin + 3.0f);
}

TEST (LufsEngine, TheWarningFollowsTheTargetAndIsHeldForThreeSeconds)
{
    LufsHarness h;
    setTimer (h, 1000);
    h.requestPlayState (PlayState::PLAYING, 0.0);

    // -20 LUFS against the default target of -23: off target once the timer is reached.
    h.tones ({ { -20.0, 0.9 } });
    EXPECT_EQ (h.read().warning, 0);
    h.tones ({ { -20.0, 1.1 } });
    EXPECT_EQ (h.read().warning, 1);
    EXPECT_EQ (h.read().warningHeld, 1);

    // On target: the warning goes at once, the held warning 3 s after the last off-target pass.
    h.engine().setTarget (-20.5f);
    h.driver.idlePublish (0.01);
    EXPECT_EQ (h.read().warning, 0);
    EXPECT_EQ (h.read().warningHeld, 1);

    h.tones ({ { -20.0, 2.9 } });
    EXPECT_EQ (h.read().warningHeld, 1);
    h.tones ({ { -20.0, 0.2 } });
    EXPECT_EQ (h.read().warningHeld, 0);
}

TEST (LufsEngine, WithHoldWarningARaisedWarningStaysUntilTheNextReset)
{
    LufsHarness h;
    setTimer (h, 1000);
    h.engine().setHoldWarning (true);
    h.requestPlayState (PlayState::PLAYING, 0.0);

    h.tones ({ { -20.0, 2.0 } });
    ASSERT_EQ (h.read().warning, 1);

    h.engine().setTarget (-20.0f);
    h.tones ({ { -20.0, 5.0 } });
    EXPECT_EQ (h.read().warning, 1);
    EXPECT_EQ (h.read().warningHeld, 1);

    h.requestPlayState (PlayState::READY);
    EXPECT_EQ (h.read().warning, 0);
    EXPECT_EQ (h.read().warningHeld, 0);
}

TEST (LufsEngine, ShortTermValuesOutsideTheLimitsAreCountedPerFrame)
{
    LufsHarness h;
    auto& engine = h.engine();

    // Silence reads below the lower limit but never above the integrated relative gate.
    h.driver.silence (5.0);
    EXPECT_EQ (h.read().shortTermBelowMin, 0);

    // 5 s of tone are 50 hops; the first 30 fill the short-term window, so 21 complete values.
    engine.resetMeasurement();
    engine.setShortTermMax (-25.0);
    h.driver.run (240000, [] (juce::AudioBuffer<float>& b, std::int64_t first)
    {
        qs::test::ToneSequence { 1000.0, { { -20.0, 100.0 } } }.fill (b, first, 48000.0);
    });
    auto r = h.read();
    EXPECT_EQ (r.shortTermAboveMax, 50 - 29);
    EXPECT_EQ (r.shortTermBelowMin, 0);

    // A limit change restarts its count; the other count is left alone.
    engine.setShortTermMax (-15.0);
    engine.setShortTermMin (-18.0);
    h.tones ({ { -20.0, 1.0 } });
    r = h.read();
    EXPECT_EQ (r.shortTermAboveMax, 0);
    EXPECT_EQ (r.shortTermBelowMin, 10);
}

TEST (LufsEngine, TheMaximaOfABurstReadTheSameAtAnyBlockSizeAndPosition)
{
    // A -3 dBFS burst of 8192 samples in a -30 dBFS tone: a worker pass that processes several frames
    // (large blocks) must still count whichever of them holds the burst.
    constexpr int length = 245760; // 5.12 s: whole blocks of every size below
    constexpr double rate = 48000.0;

    for (const auto offset : { 0, 1234, 4321 })
    {
        std::vector<juce::qs::dsp_meter::MData_LUFS> readings;

        for (const auto blockSize : { 480, 8192, 16384 })
        {
            qs::platform::ManualEngineClock clock;
            LufsHarness::Pipeline pipeline { clock };
            qs::test::MeterPipelineDriver<LufsHarness::Pipeline> driver (pipeline, clock, rate, 2, { blockSize });
            const auto burstStart = static_cast<std::int64_t> (rate) + offset;

            driver.run (length, [burstStart] (juce::AudioBuffer<float>& b, std::int64_t first)
                        {
                            for (int i = 0; i < b.getNumSamples(); ++i)
                            {
                                const auto n = first + i;
                                const auto amplitude = n >= burstStart && n < burstStart + 8192 ? 0.70794578 : 0.031622777;
                                const auto v = static_cast<float> (amplitude * std::sin (qs::test::signals::twoPi * 997.0 * static_cast<double> (n) / rate));
                                b.setSample (0, i, v);
                                b.setSample (1, i, v);
                            }
                        });

            readings.push_back (driver.read());
        }

        const auto& first = readings.front();
        // At least the burst's sample peak; the burst switches on with a step, which overshoots.
        EXPECT_GE (first.truePeakMax, -3.05f) << offset;
        EXPECT_LT (first.truePeakMax, -1.5f) << offset;
        EXPECT_GT (first.momentaryMax, -10.0f) << offset;

        for (size_t k = 1; k < readings.size(); ++k)
        {
            EXPECT_NEAR (readings[k].truePeakMax, first.truePeakMax, 1.0e-4) << offset << ", run " << k;
            EXPECT_NEAR (readings[k].momentaryMax, first.momentaryMax, 1.0e-4) << offset << ", run " << k;
        }
    }
}

TEST (LufsEngine, ResetsRequestedByOwnersTakeEffectOnTheWorker)
{
    LufsHarness h;
    h.requestPlayState (PlayState::PLAYING);
    h.tones ({ { -6.0, 2.0 } });
    h.driver.silence (1.0);

    auto r = h.read();
    const auto integrated = r.integrated;
    ASSERT_NEAR (r.truePeakMax, -6.0f, 0.2f);
    ASSERT_NEAR (r.momentaryMax, -6.0f, 0.1f);
    ASSERT_LT (r.momentary, r.momentaryMax - 5.0f);

    // Nothing changes until the worker's next step with the engine.
    auto& engine = h.engine();
    engine.resetTruePeakMax();
    engine.resetMomentaryMax();
    EXPECT_EQ (engine.getCurrentRecord().momentaryMax, r.momentaryMax);

    h.driver.idlePublish (0.01);
    r = h.read();
    EXPECT_EQ (r.truePeakMax, -120.0f);
    EXPECT_EQ (r.truePeak, -120.0);
    EXPECT_EQ (r.momentaryMax, -120.0f);
    EXPECT_EQ (r.momentary, -120.0f);
    EXPECT_EQ (r.integrated, integrated); // the measurement goes on

    h.tones ({ { -12.0, 1.0 } });
    EXPECT_NEAR (h.read().truePeakMax, -12.0f, 0.2f);

    // The measurement starts afresh with its time; its number stays.
    const auto number = h.read().measurementNumber;
    ASSERT_GT (h.read().measuredTime, 1000.0);
    engine.resetMeasurement();
    h.driver.idlePublish (0.01);
    r = h.read();
    EXPECT_EQ (r.integrated, -120.0f);
    EXPECT_EQ (r.truePeakMax, -120.0f);
    EXPECT_EQ (r.measurementNumber, number);
    EXPECT_EQ (r.measuredTime, 0.0);
}

TEST (LufsEngine, APrepareKeepsEveryFigureOfTheMeasurement)
{
    LufsHarness h;
    h.requestPlayState (PlayState::PLAYING);
    h.engine().setShortTermMax (-25.0);
    h.tones ({ { -20.0, 5.0 } });
    const auto before = h.read();
    ASSERT_EQ (before.measuredTime, 5000.0);
    ASSERT_GT (before.shortTermAboveMax, 10);

    // Another rate: the figures stay at once, and the time goes on with the audio at the new rate.
    h.pipeline.prepare (44100.0, 512, 2);
    const auto after = h.read();
    EXPECT_EQ (after.integrated, before.integrated);
    EXPECT_EQ (after.loudnessRange, before.loudnessRange);
    EXPECT_EQ (after.momentaryMax, before.momentaryMax);
    EXPECT_EQ (after.truePeakMax, before.truePeakMax);
    EXPECT_EQ (after.shortTermAboveMax, before.shortTermAboveMax);
    EXPECT_EQ (after.measuredTime, before.measuredTime);
    EXPECT_EQ (after.measurementNumber, before.measurementNumber);

    h.driver.run (44100, [] (juce::AudioBuffer<float>& b, std::int64_t) { b.clear(); });
    EXPECT_EQ (h.read().measuredTime, before.measuredTime + 1000.0);
}

// A host's prepare in the middle of the programme: at the same rate (a new block size) the windows and
// the hops in progress go on, so a steady tone reads steady and every short-term value counts as
// before; at another rate the counts stay, and no value of the windows refilling after it counts.
TEST (LufsEngine, APrepareKeepsTheLimitCountsAndAtTheSameRateTheWindows)
{
    LufsHarness h;
    h.requestPlayState (PlayState::PLAYING);
    h.engine().setShortTermMax (-25.0); // the -20 dBFS tone counts above
    h.tones ({ { -20.0, 5.0 } });
    const auto before = h.read();
    ASSERT_GT (before.shortTermAboveMax, 10);

    // A new block size mid-tone: not one reading dips.
    h.pipeline.prepare (48000.0, 333, 2);
    auto lowest = 0.0f;
    h.tones ({ { -20.0, 1.0 } }, 1000.0, 0.0, 0.0, [&]
    {
        const auto& current = h.engine().getCurrentRecord();
        lowest = std::min ({ lowest, current.momentary, current.shortTerm });
    });

    auto r = h.read();
    EXPECT_GT (lowest, -20.02f);
    EXPECT_EQ (r.shortTermAboveMax, before.shortTermAboveMax + 10);
    EXPECT_EQ (r.measuredTime, 6000.0);
    EXPECT_EQ (r.integrated, before.integrated);

    // Another rate: the counts stay; the windows refill for 3 s before a value counts again.
    h.pipeline.prepare (44100.0, 512, 2);
    const auto tone44k = [] (juce::AudioBuffer<float>& b, std::int64_t first) { qs::test::ToneSequence { 1000.0, { { -20.0, 100.0 } } }.fill (b, first, 44100.0); };
    h.driver.run (2 * 44100, tone44k);
    EXPECT_EQ (h.read().shortTermAboveMax, before.shortTermAboveMax + 10);

    h.driver.run (44100 + 22050, tone44k);
    r = h.read();
    EXPECT_EQ (r.shortTermAboveMax, before.shortTermAboveMax + 10 + 35 - 29);
    EXPECT_DOUBLE_EQ (r.measuredTime, 9500.0);
}

//==================================================================================================
// The measured time is the duration of the audio measured while PLAYING, whatever the worker's clock
// does: a render faster than real time counts the programme's duration and reaches the timer with
// it; a host that stops calling the plug-in stops the time, although the worker goes on publishing.
TEST (LufsEngine, TheMeasuredTimeAndTheTimerCountTheAudioNotTheClock)
{
    LufsHarness h;
    setTimer (h, 45000);
    h.requestPlayState (PlayState::PLAYING, 0.0);
    const auto start = h.clock.nowSeconds();

    // 60 s of audio while the clock moves 3 s.
    h.driver.clockRate = 0.05;
    h.tones ({ { -20.0, 44.9 } });
    EXPECT_EQ (h.read().timerReached, 0);
    EXPECT_EQ (h.read().lastIntegrated, -120.0f) << "the statistics wait for the timer";

    h.tones ({ { -20.0, 0.1 } });
    EXPECT_EQ (h.read().timerReached, 1);
    EXPECT_NEAR (h.read().lastIntegrated, -20.0f, 0.05f);

    h.tones ({ { -20.0, 15.0 } });
    ASSERT_NEAR (h.clock.nowSeconds() - start, 3.0, 1.0e-9);
    EXPECT_EQ (h.read().measuredTime, 60000.0);

    // 2 s of clock without audio: the time stands.
    for (int i = 0; i < 100; ++i)
        h.driver.idlePublish (0.02);

    EXPECT_EQ (h.read().measuredTime, 60000.0);
    EXPECT_EQ (h.engine().getPlayState(), PlayState::PLAYING);

    // The audio comes back: the time goes on from there.
    h.driver.clockRate = 1.0;
    h.tones ({ { -20.0, 1.0 } });
    EXPECT_EQ (h.read().measuredTime, 61000.0);
}

// The time is counted in samples: at any rate and block size it is the duration of all of the audio
// played, the hop still in progress included, with no rounding per block or hop.
TEST (LufsEngine, TheMeasuredTimeIsTheAudiosDurationAtAnyRateAndBlockSize)
{
    for (const auto rate : { 8000.0, 44100.0, 123456.78, 384000.0 })
    {
        for (const auto& sizes : { std::vector<int> { 1, 7, 441, 1013, 67 }, std::vector<int> { 16384 } })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, " + std::to_string (sizes.size()) + " block sizes");
            qs::platform::ManualEngineClock clock;
            LufsHarness::Pipeline pipeline { clock };
            qs::test::MeterPipelineDriver<LufsHarness::Pipeline> driver (pipeline, clock, rate, 2, sizes);
            driver.clockRate = 0.05;
            pipeline.engine().setRequestedPlayState (PlayState::PLAYING);
            driver.idlePublish (0.0);

            driver.run (driver.samplesFor (6.05), [rate] (juce::AudioBuffer<float>& b, std::int64_t first)
            {
                qs::test::ToneSequence { 997.0, { { -20.0, 100.0 } } }.fill (b, first, rate);
            });

            EXPECT_DOUBLE_EQ (driver.read().measuredTime, static_cast<double> (driver.position) * 1000.0 / rate);
        }
    }
}

//==================================================================================================
// A reset of the measurement starts its time from 0: the timer is reached again only after its time,
// and the warning waits for it.
TEST (LufsEngine, AResetStartsTheMeasuredTimeAndTheTimerAfresh)
{
    LufsHarness h;
    setTimer (h, 5000);
    h.requestPlayState (PlayState::PLAYING, 0.0);
    h.tones ({ { -20.0, 6.0 } });
    ASSERT_EQ (h.read().timerReached, 1);
    ASSERT_EQ (h.read().warning, 1); // -20 against the target of -23

    // Reset while paused, then playing on.
    h.requestPlayState (PlayState::PAUSED);
    h.engine().resetMeasurement();
    h.driver.idlePublish (0.01);
    auto r = h.read();
    EXPECT_EQ (r.measuredTime, 0.0);
    EXPECT_EQ (r.timerReached, 0);

    h.requestPlayState (PlayState::PLAYING, 0.0);
    h.tones ({ { -20.0, 4.0 } });
    r = h.read();
    EXPECT_NEAR (r.measuredTime, 4000.0, 20.0);
    EXPECT_EQ (r.timerReached, 0);
    EXPECT_EQ (r.warningHeld, 0);

    h.tones ({ { -20.0, 4.0 } });
    r = h.read();
    EXPECT_NEAR (r.measuredTime, 8000.0, 20.0);
    EXPECT_EQ (r.timerReached, 1);
    EXPECT_EQ (r.warning, 1);

    // Reset while playing.
    h.engine().resetMeasurement();
    h.tones ({ { -20.0, 1.0 } });
    r = h.read();
    EXPECT_NEAR (r.measuredTime, 1000.0, 20.0);
    EXPECT_EQ (r.timerReached, 0);
    EXPECT_EQ (r.warningHeld, 0);
}

// While a measurement is PAUSED or STOPPED its integrated loudness, range, limit counts and maxima
// hold, whatever plays; momentary, short-term and true peak follow the audio. Playing on after a
// pause measures only the audio played, as if the pause had been cut out.
TEST (LufsEngine, PausedOrStoppedTheMeasurementHoldsWhileTheLiveValuesGoOn)
{
    for (const auto state : { PlayState::PAUSED, PlayState::STOPPED })
    {
        SCOPED_TRACE (nameOf (state));
        LufsHarness h;
        h.requestPlayState (PlayState::PLAYING, 0.0);
        h.tones ({ { -20.0, 10.0 } });
        const auto before = h.read();
        ASSERT_NEAR (before.integrated, -20.0f, 0.05f);

        h.requestPlayState (state);
        h.tones ({ { -6.0, 5.0 }, { -40.0, 5.0 }, { -3.0, 4.0 } });
        const auto held = h.read();
        EXPECT_NEAR (held.integrated, before.integrated, 0.01f);
        EXPECT_NEAR (held.loudnessRange, before.loudnessRange, 0.01f);
        EXPECT_EQ (held.shortTermAboveMax, before.shortTermAboveMax);
        EXPECT_EQ (held.shortTermBelowMin, before.shortTermBelowMin);
        EXPECT_EQ (held.momentaryMax, before.momentaryMax);
        EXPECT_EQ (held.truePeakMax, before.truePeakMax);
        EXPECT_NEAR (held.momentary, -3.0f, 0.1f);
        EXPECT_NEAR (held.shortTerm, -3.0f, 0.1f);
        EXPECT_NEAR (held.truePeak, -3.0, 0.3);

        if (state == PlayState::PAUSED)
        {
            h.requestPlayState (PlayState::PLAYING);
            h.tones ({ { -20.0, 10.0 } });
            const auto after = h.read();
            EXPECT_NEAR (after.integrated, -20.0f, 0.05f);
            EXPECT_NEAR (after.loudnessRange, before.loudnessRange, 0.1f);
            EXPECT_EQ (after.shortTermAboveMax, 0);
            EXPECT_NEAR (after.momentaryMax, before.momentaryMax, 0.1f);
        }
    }
}

//==================================================================================================

TEST (LufsRequestsThreaded, OwnerRequestsNeverOverlapTheWorker)
{
    // One thread plays audio thread and worker; this one hammers the owner operations. Under the
    // thread sanitizer any request that touched the worker's data directly would show.
    LufsHarness h;
    auto& engine = h.engine();
    std::atomic<bool> done { false };

    std::thread worker ([&]
    {
        h.tones ({ { -20.0, 4.0 }, { -30.0, 4.0 } });
        done.store (true);
    });

    for (int i = 0; ! done.load(); ++i)
    {
        switch (i % 8)
        {
            case 0: engine.resetMeasurement(); break;
            case 1: engine.resetTruePeakMax(); break;
            case 2: engine.resetMomentaryMax(); break;
            case 3: engine.setShortTermMin (-40.0 - i % 5); break;
            case 4: engine.setShortTermMax (-10.0 - i % 5); break;
            case 5: engine.setRequestedPlayState (i % 16 < 8 ? PlayState::PLAYING : PlayState::PAUSED); break;
            case 6: engine.setTarget (-23.0f + static_cast<float> (i % 3)); break;
            default:
            {
                juce::qs::dsp_meter::MData_LUFS r;
                h.pipeline.readForCallingThread (r);
                EXPECT_TRUE (std::isfinite (r.integrated));
                break;
            }
        }

        std::this_thread::yield();
    }

    worker.join();

    // The last requests are still honoured (in PLAYING: a pause would hold the measurement).
    engine.setRequestedPlayState (PlayState::PLAYING);
    h.tones ({ { -20.0, 1.0 } });
    engine.resetMeasurement();
    engine.setShortTermMax (-100.0);
    h.tones ({ { -20.0, 4.0 } });
    const auto r = h.read();
    EXPECT_NEAR (r.integrated, -20.0f, 0.1f);
    EXPECT_EQ (r.shortTermAboveMax, 40 - 29);
}

} // namespace
