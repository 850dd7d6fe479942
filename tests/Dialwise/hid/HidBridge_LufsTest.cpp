#include "Dialwise/hid/HidBridge_Lufs.h"
#include "Dialwise/meters/LufsTexts.h"
#include "tests/Dialwise/hid/BridgeTestSupport.h"

#include <limits>

namespace
{

class LoudnessBridge : public qs::test::BridgeFixture
{
protected:
    // Left side: data id 244 + 2 × field.
    static constexpr int range = 244, truePeak = 246, momentary = 248, shortTerm = 250, integrated = 252, over = 258,
                         momentaryPeak = 262, dbtpPeak = 264, messageA = 266, warningColour = 272, showLra = 284;
    static constexpr int entry = 416, play = 369, property = 371, target = 372, integration = 383, relative = 280;
    static constexpr int reset = 446, truePeakReset = 448, momentaryReset = 450;

    juce::String message() const { return getNa (messageA).toString(); }

    qs::test::StandInLoudnessSource& node() { return nodes.loudnessSources[0]; }
};

} // namespace

TEST (LufsTexts, DurationsAndPropertyValues)
{
    const std::vector<std::pair<std::int64_t, const char*>> durations {
        { 0, "00:00:00.0" }, { -5, "00:00:00.0" }, { 36001, "01:00:00.1" }, { 754, "00:01:15.4" },
        { 3599999, "99:59:59.9" }, { 3600000, "t > 99 h" }, { std::numeric_limits<std::int64_t>::max(), "t > 99 h" },
    };

    for (const auto& [tenths, text] : durations)
        EXPECT_EQ (formatDuration (tenths), juce::String (text)) << tenths;

    EXPECT_EQ (formatDecimals (0, 5.0), "E_R_R_O_R");
    EXPECT_EQ (formatDecimals (5, 5.0), "E_R_R_O_R");
    EXPECT_EQ (formatDecimals (1, -23.0), "-23.0");
    EXPECT_EQ (formatDecimals (4, -1.26), "-1.3");

    // A zero has no sign, also where a small negative value rounds to it.
    for (const auto& [value, text] : { std::pair { -0.0, "0.0" }, std::pair { -0.04, "0.0" }, std::pair { 0.04, "0.0" },
                                       std::pair { -0.06, "-0.1" } })
        EXPECT_EQ (formatDecimals (4, value), juce::String (text)) << value;
}

TEST_F (LoudnessBridge, WithoutASourceTheTruePeakFallsTwelveDbPerSecondToTheFloor)
{
    HidBridge_Lufs bridge (processor, 0, &nodes);
    node().record.truePeak = -20.0;
    setNa (entry, nodeEntry());
    tickAndPump (bridge);
    EXPECT_DOUBLE_EQ (getDouble (truePeak), -20.0);

    setNa (entry, noEntry());
    tickAndPump (bridge, 0.5);
    EXPECT_DOUBLE_EQ (getDouble (truePeak), -26.0);

    for (int i = 0; i < 20; ++i)
        tickAndPump (bridge, 1.0);

    EXPECT_DOUBLE_EQ (getDouble (truePeak), -120.0);
}

TEST_F (LoudnessBridge, RelativeValuesAndTheStatisticsOnceTheTimerIsReached)
{
    HidBridge_Lufs bridge (processor, 0, &nodes);
    setNa (entry, nodeEntry());
    setNa (relative, true);

    auto& r = node().record;
    r.momentary = -23.0f;
    r.shortTerm = -20.0f;
    r.integrated = -21.0f;
    r.loudnessRange = 4.5f;
    r.shortTermAboveMax = 3;
    r.warningHeld = 1;
    tickAndPump (bridge);

    // Relative: -23 LUFS shows as 0 LU. Before the timer is reached the statistics keep the values
    // the cleared display showed.
    EXPECT_DOUBLE_EQ (getDouble (momentary), 0.0);
    EXPECT_DOUBLE_EQ (getDouble (shortTerm), -120.0);
    EXPECT_FALSE (static_cast<bool> (getNa (showLra)));

    r.timerReached = 1;
    tickAndPump (bridge);
    EXPECT_TRUE (static_cast<bool> (getNa (showLra)));
    EXPECT_DOUBLE_EQ (getDouble (shortTerm), -20.0);
    EXPECT_DOUBLE_EQ (getDouble (integrated), -21.0);
    EXPECT_DOUBLE_EQ (getDouble (range), 4.5);
    EXPECT_EQ (static_cast<int> (getNa (over)), 3);
    EXPECT_EQ (static_cast<int> (getNa (warningColour)), HidBridge_Lufs::warningColour);

    // Switching relative values off moves the momentary value back at once.
    setNa (relative, false);
    tickAndPump (bridge);
    EXPECT_DOUBLE_EQ (getDouble (momentary), -23.0);

    // A NaN from the node shows the floor.
    r.momentary = std::numeric_limits<float>::quiet_NaN();
    tickAndPump (bridge);
    EXPECT_DOUBLE_EQ (getDouble (momentary), -120.0);
}

TEST_F (LoudnessBridge, TheMessageShowsTheTimeOrTheChosenProperty)
{
    HidBridge_Lufs bridge (processor, 0, &nodes);
    setNa (entry, nodeEntry());

    node().record.measuredTime = 75432.0; // ms
    tickAndPump (bridge);
    EXPECT_EQ (message(), "00:01:15.4");

    setNa (target, -18.0);
    setNa (property, 1);
    tickAndPump (bridge);
    EXPECT_EQ (message(), "-18.0");

    // While a property is shown, the time does not overwrite it; a change of its value does.
    node().record.measuredTime = 80000.0;
    setNa (target, -16.5);
    tickAndPump (bridge);
    EXPECT_EQ (message(), "-16.5");

    setNa (property, 0);
    tickAndPump (bridge);
    EXPECT_EQ (message(), "00:01:20.0");
}

TEST_F (LoudnessBridge, ResetsAndANewIntegrationTimeWaitForTheNextMeasurement)
{
    HidBridge_Lufs bridge (processor, 0, &nodes);
    setNa (entry, nodeEntry());
    setNa (relative, false);

    auto& r = node().record;
    r.truePeak = -3.0;
    r.truePeakMax = -2.0f;
    r.momentary = -14.0f;
    r.momentaryMax = -12.0f;
    r.measuredTime = 5000.0;
    r.measurementNumber = 4;
    tickAndPump (bridge);

    // The true-peak reset clears its two values at the next frame.
    setNa (truePeakReset, true);
    r.truePeak = -120.0;
    r.truePeakMax = -120.0f;
    tickAndPump (bridge);
    EXPECT_DOUBLE_EQ (getDouble (dbtpPeak), -120.0);
    EXPECT_DOUBLE_EQ (getDouble (momentaryPeak), -12.0);

    // A full reset clears everything and then waits for a measurement with a new number.
    setNa (reset, false);
    tickAndPump (bridge);
    EXPECT_DOUBLE_EQ (getDouble (momentary), -120.0);
    EXPECT_EQ (message(), "00:00:00.0");

    tickAndPump (bridge);
    EXPECT_DOUBLE_EQ (getDouble (momentary), -120.0); // still the old measurement

    r.measurementNumber = 5;
    r.measuredTime = 300.0;
    tickAndPump (bridge);
    EXPECT_DOUBLE_EQ (getDouble (momentary), -14.0);
    EXPECT_EQ (message(), "00:00:00.3");

    // The node's new integration time ends its measurement: the display waits likewise.
    node().integrationTime = 1;
    tickAndPump (bridge);
    r.measurementNumber = 6;
    tickAndPump (bridge);
    node().integrationTime = 2;
    tickAndPump (bridge);
    EXPECT_DOUBLE_EQ (getDouble (momentary), -120.0);
    r.measurementNumber = 7;
    tickAndPump (bridge);
    EXPECT_DOUBLE_EQ (getDouble (momentary), -14.0);

    // A new integration time of the own input stops its running measurement.
    setNa (entry, ownEntry());
    setNa (play, 2);
    setNa (integration, 3);
    EXPECT_EQ (static_cast<int> (getNa (play)), 1);
}

// The unit's second message line shows the play state of the side's source: a node's as the node
// publishes it (READY once it has gone), the own input's otherwise. The side's play parameter is the
// own input's: nothing of a node reaches it.
TEST_F (LoudnessBridge, TheMessageShowsTheSourcesPlayStateAndTheParameterStaysTheOwnInputs)
{
    static constexpr int messageB = 268;
    HidBridge_Lufs bridge (processor, 0, &nodes);
    setNa (entry, nodeEntry());

    node().playState = 2;
    tickAndPump (bridge);
    EXPECT_EQ (getNa (messageB).toString(), "PLAYING");
    EXPECT_EQ (static_cast<int> (getNa (play)), 0);

    node().playState = 3;
    tickAndPump (bridge);
    EXPECT_EQ (getNa (messageB).toString(), "PAUSED");

    // The own input, never started: its state, whatever the node does.
    setNa (entry, ownEntry());
    node().playState = 1;
    tickAndPump (bridge);
    EXPECT_EQ (getNa (messageB).toString(), "READY");
    EXPECT_EQ (static_cast<int> (getNa (play)), 0);
    EXPECT_EQ (bridge.getSourceKind(), HidSourceKind::local);

    // Back on the node, its state again.
    setNa (entry, nodeEntry());
    tickAndPump (bridge);
    EXPECT_EQ (getNa (messageB).toString(), "STOPPED");
}

// The unit shows a node's measurement as the node runs it: its pauses and the own input's settings
// restart nothing. The node's own start from STOPPED and its new integration time end the measurement
// shown, and the display waits for the next one.
TEST_F (LoudnessBridge, ANodesMeasurementRestartsOnlyWhenTheNodeStartsAfresh)
{
    HidBridge_Lufs bridge (processor, 0, &nodes);
    setNa (relative, false);
    auto& r = node().record;
    r.momentary = -14.0f;
    r.measuredTime = 5000.0;
    r.measurementNumber = 4;
    node().playState = 2;
    node().integrationTime = 1;

    setNa (entry, nodeEntry());
    tickAndPump (bridge);
    tickAndPump (bridge);
    EXPECT_DOUBLE_EQ (getDouble (momentary), -14.0);
    EXPECT_EQ (message(), "00:00:05.0");

    // The node pauses and plays on; the side's own settings change.
    for (const auto state : { 3, 2 })
    {
        node().playState = state;
        r.measuredTime += 1000.0;
        tickAndPump (bridge);
        EXPECT_DOUBLE_EQ (getDouble (momentary), -14.0);
    }

    setNa (integration, 2);
    setNa (play, 2);
    r.measuredTime += 1000.0;
    tickAndPump (bridge);
    EXPECT_DOUBLE_EQ (getDouble (momentary), -14.0);
    EXPECT_EQ (message(), "00:00:08.0");
    EXPECT_EQ (static_cast<int> (getNa (play)), 2) << "the own input's state";

    // END, then the node's PLAY: the old measurement goes until the node publishes its new one.
    node().playState = 1;
    tickAndPump (bridge);
    node().playState = 2;
    tickAndPump (bridge);
    EXPECT_DOUBLE_EQ (getDouble (momentary), -120.0);
    EXPECT_EQ (message(), "00:00:00.0");

    r.measurementNumber = 5;
    r.measuredTime = 200.0;
    tickAndPump (bridge);
    EXPECT_DOUBLE_EQ (getDouble (momentary), -14.0);
}
