// The loudness screen's readouts over a whole measurement, with the screen's own buttons, for the own
// input and for a real node on the test segment alike: RESET starts the time from 0 and shows no rest
// value as a reading; PAUSE and END hold the measurement while the bars go on; the time and the
// timer count the audio measured, not the clock.

#include "tests/Dialwise/screens/LufsLiveScreenRig.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using LufsMeasurementRig = qs::test::LufsLiveScreenRig;

class QSDW_LufsScrMeasurement : public ::testing::TestWithParam<bool>
{
};

} // namespace

TEST_P (QSDW_LufsScrMeasurement, ResetStartsTheTimeFromZeroAndShowsNoRestValue)
{
    LufsMeasurementRig rig ("LufsScrMeasurementReset" + std::to_string (GetParam()), GetParam());
    auto& s = *rig.screen;
    s.getPanel().integrationTime.setSelectedIndex (1, true); // a timer of 5 s

    LufsMeasurementRig::click (s.getPlayButton());
    rig.tones ({ { -20.0, 6.0 } });
    ASSERT_EQ (rig.integrated(), "-20.0");
    ASSERT_TRUE (s.getIntegratedReadout().isHighlighted()) << "-20 against the target of -23";

    // PLAY 6 s, PAUSE, RESET, PLAY 8 s: 8 s measured. Until the source has taken the reset, nothing
    // of the old measurement comes back.
    LufsMeasurementRig::click (s.getPauseButton());
    rig.tones ({ { -20.0, 0.5 } });
    LufsMeasurementRig::click (s.getResetButton());
    rig.idleFrames (1);
    EXPECT_EQ (rig.display().getTimerTenths(), 0);
    EXPECT_EQ (rig.integrated(), "---");

    rig.tones ({ { -20.0, 0.5 } });
    EXPECT_EQ (rig.display().getTimerTenths(), 0);
    LufsMeasurementRig::click (s.getPauseButton());
    rig.tones ({ { -20.0, 8.0 } });
    EXPECT_NEAR (static_cast<double> (rig.display().getTimerTenths()), 80.0, 1.0);
    EXPECT_EQ (rig.integrated(), "-20.0");

    // A reset in silence: once the timer is reached again there is still no gated block.
    rig.silence (0.5);
    LufsMeasurementRig::click (s.getResetButton());
    rig.silence (6.0);
    EXPECT_NEAR (static_cast<double> (rig.display().getTimerTenths()), 60.0, 1.0);
    ASSERT_NE (rig.display().getShownData().timerReached, 0);

    for (const auto& text : { s.getIntegratedReadout().valueText, s.getIntegratedReadout().topLeftText,
                              s.getIntegratedReadout().bottomLeftText, s.getRangeReadout().valueText })
        EXPECT_EQ (text, "---");

    EXPECT_FALSE (s.getIntegratedReadout().isHighlighted());
}

TEST_P (QSDW_LufsScrMeasurement, PauseAndEndHoldTheMeasurementWhileTheBarsGoOn)
{
    LufsMeasurementRig rig ("LufsScrMeasurementPause" + std::to_string (GetParam()), GetParam());
    auto& s = *rig.screen;

    LufsMeasurementRig::click (s.getPlayButton());
    rig.tones ({ { -20.0, 10.0 } });
    ASSERT_EQ (rig.integrated(), "-20.0");

    const auto texts = [&s]
    {
        return juce::StringArray { s.getIntegratedReadout().valueText, s.getRangeReadout().valueText,
                                   s.getShortReadout().topLeftText, s.getShortReadout().bottomLeftText }.joinIntoString (" | ");
    };
    const auto measured = texts();
    const auto momentaryMax = rig.display().getShownData().momentaryMax;

    // Louder and quieter audio while paused: the bars show it, the measurement holds. (A node takes
    // the pause at its writer's next tick: the tone goes on until then.)
    LufsMeasurementRig::click (s.getPauseButton());
    rig.tones ({ { -20.0, 0.5 }, { -6.0, 5.0 }, { -40.0, 5.0 }, { -3.0, 4.0 } });
    EXPECT_EQ (texts(), measured);
    EXPECT_EQ (rig.display().getShownData().momentaryMax, momentaryMax);
    EXPECT_NEAR (rig.display().getShownData().momentary, -3.0f, 0.2f);
    EXPECT_NEAR (rig.display().getShownData().truePeak, -3.0, 0.5);

    // Playing on measures only what plays.
    LufsMeasurementRig::click (s.getPauseButton());
    rig.tones ({ { -20.0, 10.0 } });
    EXPECT_EQ (texts(), measured);

    // END holds it as well.
    LufsMeasurementRig::click (s.getPlayButton());
    rig.tones ({ { -20.0, 0.5 }, { -6.0, 5.0 } });
    EXPECT_EQ (texts(), measured);
}

// The time is the audio measured: a render faster than real time shows the programme's duration and
// reaches the timer with it; a host that stops calling the plug-in stops the time, although its
// worker, the main plug-in and the screen go on.
TEST_P (QSDW_LufsScrMeasurement, TheTimeAndTheTimerCountTheAudioNotTheClock)
{
    LufsMeasurementRig rig ("LufsScrMeasurementAudioTime" + std::to_string (GetParam()), GetParam());
    auto& s = *rig.screen;
    auto& engine = GetParam() ? rig.node->getLufsPipeline().engine() : rig.main->getLufsPipeline (rig.ownSide).engine();
    s.getPanel().integrationTime.setSelectedIndex (3, true); // a timer of 45 s

    // The source takes PLAY (a node at its writer's next tick) before any audio comes.
    LufsMeasurementRig::click (s.getPlayButton());
    rig.hostsStall (0.2);
    ASSERT_EQ (engine.getTimer(), 45000);
    ASSERT_EQ (s.getAppliedPlayState(), static_cast<int> (juce::qs::dsp_meter::lufs::LufsPlayState::PLAYING));
    EXPECT_EQ (rig.display().getTimerTenths(), 0) << "no audio yet";

    // 60 s of audio while the clock moves 3 s.
    const auto start = rig.engineClock.nowSeconds();
    rig.clockRate = 0.05;
    rig.tones ({ { -20.0, 44.9 } });
    EXPECT_EQ (rig.display().getTimerTenths(), 449);
    EXPECT_EQ (rig.display().getShownData().timerReached, 0);
    EXPECT_EQ (rig.integrated(), "---");

    rig.tones ({ { -20.0, 0.1 } });
    EXPECT_EQ (rig.display().getTimerTenths(), 450);
    EXPECT_NE (rig.display().getShownData().timerReached, 0);
    EXPECT_EQ (rig.integrated(), "-20.0");

    rig.tones ({ { -20.0, 15.0 } });
    EXPECT_NEAR (rig.engineClock.nowSeconds() - start, 3.0, 1.0e-6);
    EXPECT_EQ (rig.display().getTimerTenths(), 600);

    // 2 s of clock without audio: the time stands.
    rig.hostsStall (2.0);
    EXPECT_EQ (rig.display().getTimerTenths(), 600);
    EXPECT_EQ (rig.display().getShownData().measuredTime, 60000.0);

    // The audio comes back: the time goes on from there.
    rig.clockRate = 1.0;
    rig.tones ({ { -20.0, 1.0 } });
    EXPECT_EQ (rig.display().getTimerTenths(), 610);
}

INSTANTIATE_TEST_SUITE_P (Sources, QSDW_LufsScrMeasurement, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? std::string ("Node") : std::string ("OwnInput"); });
