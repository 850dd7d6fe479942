// Whose readings a loudness screen shows, in the editor and on a simulated unit, through the real
// main plug-in and real nodes that publish and take requests at their own pace (a click reaches a
// node at its writer's next tick, up to 100 ms later): after RESET nothing of the old measurement
// comes back and no blend of the old and the new one shows; a screen switched to another source, or
// whose node has gone, shows none of the readings it showed before.

#include "Dialwise/DwisNa.h"
#include "tests/Dialwise/hid/SimulatedUnitLink.h"
#include "tests/Dialwise/screens/LufsLiveScreenRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace
{

using LufsSourceRig = qs::test::LufsLiveScreenRig;

constexpr int lufsSourcePlayId = 369;
constexpr int lufsSourceIntegrationId = 383;
constexpr int lufsSourceEntryId = 416;
constexpr int lufsSourceReady = 0, lufsSourcePlaying = 2;

/** The unit gets a side's block at every other status report, with what the link had published by
    the report before: it shows a change in the link's values up to three frames later. */
constexpr int lufsSourceUnitLagFrames = 3;

/** A unit on the rig's main plug-in, connected. */
std::unique_ptr<qs::test::SimulatedUnitLink> lufsSourceUnit (LufsSourceRig& rig)
{
    rig.params().setNaParam (nullptr, DwisNa::preparedToPlay, true);
    auto unit = std::make_unique<qs::test::SimulatedUnitLink> (*rig.main, rig.engineClock);
    EXPECT_TRUE (unit->connect());
    return unit;
}

/** The time of a message "hh:mm:ss.t" in tenths of a second (-1: no time). */
int lufsSourceTenths (const std::string& message)
{
    const auto parts = juce::StringArray::fromTokens (juce::String (message), ":.", "");

    if (parts.size() != 4)
        return -1;

    return ((parts[0].getIntValue() * 60 + parts[1].getIntValue()) * 60 + parts[2].getIntValue()) * 10 + parts[3].getIntValue();
}

/** A loudness value the unit shows is its rest (-120), or lies within [low, high]. */
bool lufsSourceRestOrWithin (float value, float low, float high)
{
    return value <= -119.9f || (value >= low && value <= high);
}

/** A reading of a readout: "---", or a number. */
bool lufsSourceIsNumber (const juce::String& text)
{
    return text != "---" && text.containsOnly ("-+.0123456789") && text.isNotEmpty();
}

/** The readouts hold no reading: "---" for the loudness values, 0 for the counts, nothing red. */
void lufsSourceExpectNoReading (QSDW_LufsScr& s, const std::string& when)
{
    const auto& integrated = s.getIntegratedReadout();
    EXPECT_EQ (integrated.valueText, "---") << when;
    EXPECT_EQ (integrated.topLeftText, "---") << when;
    EXPECT_EQ (integrated.bottomLeftText, "---") << when;
    EXPECT_FALSE (integrated.isHighlighted()) << when;
    EXPECT_EQ (s.getRangeReadout().valueText, "---") << when;
    EXPECT_EQ (s.getShortReadout().valueText, "---") << when;
    EXPECT_EQ (s.getShortReadout().topLeftText, "0") << when;
    EXPECT_EQ (s.getShortReadout().bottomLeftText, "0") << when;
}

/** `seconds` of a 1 kHz tone at `dBFS` frame by frame; after each display frame the unit, when there
    is one, makes its status report, and `check (frame)` runs, when given. The tone's phase goes on from the audio before, so that it has
    no jump from frame to frame. */
void lufsSourceToneFrames (LufsSourceRig& rig, qs::test::SimulatedUnitLink* unit, double dBFS, double seconds,
                           const std::function<void (int)>& check = {})
{
    const qs::test::ToneSequence tone { 1000.0, { { dBFS, 3600.0 } } };
    const auto frames = static_cast<int> (seconds * 60.0 + 0.5);

    for (int f = 1; f <= frames; ++f)
    {
        const auto position = rig.ownDriver.position;
        rig.play (1.0 / 60.0, [&tone, position] (juce::AudioBuffer<float>& b, std::int64_t offset)
        {
            tone.fill (b, position + offset, LufsSourceRig::sampleRate);
        });

        if (unit != nullptr)
        {
            unit->statusReport();
            qs::test::pumpPendingMessages();
        }

        if (check)
            check (f);
    }
}

struct LufsSourceResetCase
{
    const char* name;
    bool node;
    int integrationChoice; // 0: the timer is reached at once (1 ms); 1: after 5 s
};

class QSDW_LufsScrReset : public ::testing::TestWithParam<LufsSourceResetCase>
{
};

} // namespace

//==============================================================================
// RESET while a -12 dBFS tone has been measured for 11 s, the tone going on. Until the source has
// taken the reset the screen shows no reading and nothing red, and its time never goes back to the
// old measurement's; afterwards it shows the new measurement only: an integrated value that a
// -12 dBFS tone can give since a reset (its first gated block reads -18.0 at the lowest), never one
// blended from the old value towards the rest value, and a short-term value that still rises.
TEST_P (QSDW_LufsScrReset, ShowsNothingOfTheOldMeasurementAndNoBlendWithIt)
{
    const auto c = GetParam();
    LufsSourceRig rig (std::string ("LufsScrSourceReset") + c.name, c.node);
    rig.pace = LufsSourceRig::nodesOwnPace;
    auto& s = *rig.screen;
    s.getPanel().integrationTime.setSelectedIndex (c.integrationChoice, true);
    const auto unit = lufsSourceUnit (rig);

    LufsSourceRig::click (s.getPlayButton());
    lufsSourceToneFrames (rig, unit.get(), -12.0, 11.0);
    ASSERT_EQ (rig.integrated(), "-12.0");
    ASSERT_EQ (s.getShortReadout().valueText, "-12.0");
    ASSERT_GT (rig.display().getTimerTenths(), 100);

    LufsSourceRig::click (s.getResetButton());
    auto sawReading = false;

    lufsSourceToneFrames (rig, unit.get(), -12.0, 1.5, [&] (int frame)
    {
        const auto when = "frame " + std::to_string (frame) + " after RESET";
        const auto& integrated = s.getIntegratedReadout();
        EXPECT_LE (rig.display().getTimerTenths(), frame / 6 + 1) << when;

        if (integrated.valueText == "---")
        {
            EXPECT_FALSE (sawReading) << when << ": a reading went away again";
            EXPECT_FALSE (integrated.isHighlighted()) << when;
            EXPECT_EQ (integrated.topLeftText, "---") << when;
            EXPECT_EQ (integrated.bottomLeftText, "---") << when;
            EXPECT_EQ (s.getRangeReadout().valueText, "---") << when;
        }
        else
        {
            sawReading = true;
            const auto value = integrated.valueText.getFloatValue();
            EXPECT_TRUE (lufsSourceIsNumber (integrated.valueText)) << when;
            EXPECT_GE (value, -18.1f) << when << ": " << integrated.valueText;
            EXPECT_LE (value, -11.9f) << when << ": " << integrated.valueText;
        }

        if (const auto& shortTerm = s.getShortReadout().valueText; shortTerm != "---")
        {
            EXPECT_LT (shortTerm.getFloatValue(), -13.0f) << when << ": the old short-term value " << shortTerm;
        }

        // The unit likewise (it shows the statistics once the timer is reached), from the frame on
        // at which the link had taken the click.
        const auto& l = unit->display.sides[0].loudness;

        if (frame <= lufsSourceUnitLagFrames)
            return;

        EXPECT_LE (lufsSourceTenths (l.messageA), frame / 6 + 1) << when << ": the unit's time " << l.messageA;

        if (l.showLra)
        {
            EXPECT_TRUE (lufsSourceRestOrWithin (l.integrated, -18.1f, -11.9f)) << when << ": the unit's " << l.integrated;
            EXPECT_TRUE (lufsSourceRestOrWithin (l.shortTerm, -120.0f, -13.0f)) << when << ": the unit's " << l.shortTerm;
        }
    });

    // The timer of 1 ms is reached at once: the first gated block shows within the 1.5 s. The time
    // of the new measurement runs on the unit too.
    EXPECT_EQ (sawReading, c.integrationChoice == 0);
    EXPECT_GE (lufsSourceTenths (unit->display.sides[0].loudness.messageA), 13);
}

INSTANTIATE_TEST_SUITE_P (Sources, QSDW_LufsScrReset,
                          ::testing::Values (LufsSourceResetCase { "OwnInputTimerAtOnce", false, 0 },
                                             LufsSourceResetCase { "OwnInputTimer5s", false, 1 },
                                             LufsSourceResetCase { "NodeTimerAtOnce", true, 0 },
                                             LufsSourceResetCase { "NodeTimer5s", true, 1 }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// RESET in READY: the maxima start from the reset. A -12 dBFS tone, half a second of a -30 dBFS tone
// (more than the 400 ms that the momentary loudness looks back), RESET, and the -30 dBFS tone goes
// on: from the click on, the maxima never show the loud tone before the reset.
TEST (QSDW_LufsScrResetInReady, TheMaximaStartFromTheReset)
{
    for (const auto node : { false, true })
    {
        LufsSourceRig rig (node ? "LufsScrSourceReadyNode" : "LufsScrSourceReadyOwn", node);
        rig.pace = LufsSourceRig::nodesOwnPace;
        auto& s = *rig.screen;
        lufsSourceToneFrames (rig, nullptr, -12.0, 2.0);
        lufsSourceToneFrames (rig, nullptr, -30.0, 0.5);
        ASSERT_EQ (s.getAppliedPlayState(), lufsSourceReady);
        ASSERT_GT (rig.display().getShownData().momentaryMax, -13.0f);

        LufsSourceRig::click (s.getResetButton());

        lufsSourceToneFrames (rig, nullptr, -30.0, 1.0, [&] (int frame)
        {
            const auto when = std::string (node ? "node" : "own input") + ", frame " + std::to_string (frame) + " after RESET";
            EXPECT_LT (rig.display().getShownData().momentaryMax, -29.0f) << when;
            EXPECT_LT (rig.display().getShownData().truePeakMax, -29.0f) << when;
        });

        EXPECT_GT (rig.display().getShownData().momentaryMax, -31.0f) << "the new tone's maximum shows";
    }
}

//==============================================================================
// A screen that shows a node's measurement (PLAYING, -12 dBFS, its timer of 5 s reached) switched to
// the own input or to another node: from the switch on it shows none of the first node's readings,
// its time or its maxima; what it shows is the new source's, which has not reached a timer.
TEST (QSDW_LufsScrSourceSwitch, ShowsNoneOfTheFormerSourcesReadings)
{
    for (const auto toOwnInput : { true, false })
    {
        LufsSourceRig rig (toOwnInput ? "LufsScrSourceToOwn" : "LufsScrSourceToNode", true);
        rig.addSecondNode (0.125f); // 18 dB below the first
        rig.pace = LufsSourceRig::nodesOwnPace;
        auto& s = *rig.screen;
        rig.params().setNaParam (nullptr, lufsSourceIntegrationId, 1); // the own input's and the second node's
        s.getPanel().integrationTime.setSelectedIndex (1, true);       // the node's
        const auto unit = lufsSourceUnit (rig);

        LufsSourceRig::click (s.getPlayButton());
        lufsSourceToneFrames (rig, unit.get(), -12.0, 7.0);
        ASSERT_EQ (rig.integrated(), "-12.0");
        ASSERT_EQ (s.getRangeReadout().valueText, "0.0");
        ASSERT_TRUE (unit->display.sides[0].loudness.showLra);

        if (toOwnInput)
            rig.routeToOwnInput (lufsSourceEntryId);
        else
            rig.route (lufsSourceEntryId, rig.secondNodeId());

        lufsSourceToneFrames (rig, unit.get(), -12.0, 1.5, [&] (int frame)
        {
            const auto when = std::string (toOwnInput ? "own input" : "second node") + ", frame " + std::to_string (frame);
            lufsSourceExpectNoReading (s, when);
            EXPECT_LE (rig.display().getTimerTenths(), frame / 6 + 1) << when << ": the time of the first node";

            // The second node plays the tone 18 dB lower.
            if (! toOwnInput)
            {
                EXPECT_LT (rig.display().getShownData().momentaryMax, -29.0f) << when;
            }

            // The unit likewise, from the frame on at which the link had taken the switch.
            const auto& l = unit->display.sides[0].loudness;

            if (frame <= lufsSourceUnitLagFrames)
                return;

            EXPECT_FALSE (l.showLra) << when;
            EXPECT_LE (l.integrated, -119.9f) << when;
            EXPECT_LE (lufsSourceTenths (l.messageA), frame / 6 + 1) << when << ": the unit's time " << l.messageA;

            if (! toOwnInput)
            {
                EXPECT_LT (l.momentaryPeak, -29.0f) << when;
            }
        });

        if (! toOwnInput)
        {
            EXPECT_GT (rig.display().getShownData().momentaryMax, -31.0f) << "the second node's maximum shows";
        }
    }
}

//==============================================================================
// A node that is gone (its host closed it; the main drops it from its node list): its screen leaves
// PLAYING for READY, and its readouts, time and maxima read no reading.
TEST (QSDW_LufsScrSourceGone, LeavesPlayingAndShowsNoReading)
{
    LufsSourceRig rig ("LufsScrSourceGone", true);
    rig.pace = LufsSourceRig::nodesOwnPace;
    auto& s = *rig.screen;
    const auto unit = lufsSourceUnit (rig);

    LufsSourceRig::click (s.getPlayButton());
    lufsSourceToneFrames (rig, unit.get(), -12.0, 7.0);
    ASSERT_EQ (rig.integrated(), "-12.0");
    ASSERT_EQ (s.getAppliedPlayState(), lufsSourcePlaying);
    ASSERT_TRUE (unit->display.sides[0].loudness.showLra);

    LufsSourceRig::removeNode (rig.node);
    rig.manager().timerCallback();

    for (int frame = 0; frame < 30; ++frame)
    {
        rig.idleFrames (1);
        unit->statusReport();
        qs::test::pumpPendingMessages();
    }

    EXPECT_EQ (s.getAppliedPlayState(), lufsSourceReady);
    EXPECT_EQ (juce::QsParamsManager::naValueAsInt (rig.params().getNaValue (lufsSourcePlayId)), lufsSourceReady);
    EXPECT_EQ (s.getPlayButton().getName(), "PLAY");
    EXPECT_FALSE (s.getPauseButton().isVisible());
    lufsSourceExpectNoReading (s, "after the node has gone");
    EXPECT_EQ (rig.display().getTimerTenths(), 0);
    EXPECT_EQ (rig.display().getShownData().momentaryMax, -120.0f);
    EXPECT_EQ (rig.display().getShownData().truePeakMax, -120.0f);
    EXPECT_TRUE (rig.display().getMomentaryBarFill().isEmpty());

    const auto& l = unit->display.sides[0].loudness;
    EXPECT_EQ (l.messageB, "READY");
    EXPECT_EQ (l.messageA, "00:00:00.0");
    EXPECT_FALSE (l.showLra);
    EXPECT_LE (l.integrated, -119.9f);
    EXPECT_LE (l.momentaryPeak, -119.9f);
    EXPECT_LE (l.dbtpPeak, -119.9f);
    EXPECT_LE (l.truePeak, -119.9f);
}

//==============================================================================
// The time under a screen's name is its source's. A screen that shows a node measuring (PLAYING, its
// timer of 5 s reached; the node plays the tone 18 dB lower than the own input) switched to the own
// input, which the user then starts and lets reach its timer, and back to the node: at the switch
// and on every frame after it the time text is 0 or a time the new source measured, never the
// former source's, while the text steps every 100 ms (as the display's timer steps it); the readouts
// and maxima hold the new source's readings or none; the unit likewise, from the frame on at which
// the link had taken the switch.
TEST (QSDW_LufsScrSourceSwitch, TheTimeTextAndTheReadoutsAreTheNewSourcesFromTheFirstFrame)
{
    LufsSourceRig rig ("LufsScrSourceTimeText", true);
    rig.addSecondNode (0.125f);
    rig.pace = LufsSourceRig::nodesOwnPace;
    rig.routeTo (lufsSourceEntryId, rig.secondNodeId());
    auto& s = *rig.screen;
    auto& display = rig.display();
    rig.params().setNaParam (nullptr, lufsSourceIntegrationId, 1); // the own input's
    s.getPanel().integrationTime.setSelectedIndex (1, true);       // the second node's
    const auto unit = lufsSourceUnit (rig);
    const auto timeText = [&s] { return s.getPropertySlider().getValueBox().getText().toStdString(); };

    LufsSourceRig::click (s.getPlayButton());
    lufsSourceToneFrames (rig, unit.get(), -12.0, 7.0);
    display.timerCallback();
    ASSERT_GE (lufsSourceTenths (timeText()), 60);
    ASSERT_NEAR (rig.integrated().getFloatValue(), -30.0f, 0.2f);

    // The frames after a switch to a source whose loudness is `low` .. `high`: its readouts read
    // that or nothing (nothing at all while it has not reached its timer), its maxima never more
    // (they rise from the rest as its measurement starts); the display's timer steps the text every
    // sixth frame.
    const auto checkFrames = [&] (const std::string& to, float low, float high, bool timerReached)
    {
        std::set<int> newTimes { 0 };
        const auto check = [&] (int frame)
        {
            const auto when = to + ", frame " + std::to_string (frame);
            newTimes.insert (static_cast<int> (display.getTimerTenths()));
            EXPECT_EQ (newTimes.count (lufsSourceTenths (timeText())), 1u) << when << ": the time text " << timeText();

            if (! timerReached)
                lufsSourceExpectNoReading (s, when);

            for (const auto* readout : { &s.getIntegratedReadout(), &s.getShortReadout() })
            {
                if (readout->valueText != "---")
                {
                    EXPECT_TRUE (lufsSourceRestOrWithin (readout->valueText.getFloatValue(), low, high)) << when << ": " << readout->valueText;
                }
            }

            EXPECT_LE (display.getShownData().momentaryMax, high) << when;
            EXPECT_LE (display.getShownData().truePeakMax, high) << when;

            if (frame <= lufsSourceUnitLagFrames)
                return;

            const auto& l = unit->display.sides[0].loudness;
            EXPECT_EQ (newTimes.count (lufsSourceTenths (l.messageA)), 1u) << when << ": the unit's time " << l.messageA;
            EXPECT_TRUE (lufsSourceRestOrWithin (l.integrated, low, high)) << when << ": the unit's " << l.integrated;
            EXPECT_LE (l.momentaryPeak, high) << when;
            EXPECT_LE (l.dbtpPeak, high) << when;
        };

        check (0);
        lufsSourceToneFrames (rig, unit.get(), -12.0, 1.0, [&] (int frame)
        {
            if (frame % 6 == 0)
                display.timerCallback();

            check (frame);
        });
    };

    rig.routeToOwnInput (lufsSourceEntryId);
    checkFrames ("to the own input", -13.0f, -11.0f, false);

    // The screen shows the own input's measurement as it is, never started (READY): the user starts
    // it, and it reaches its timer.
    LufsSourceRig::click (s.getPlayButton());
    lufsSourceToneFrames (rig, unit.get(), -12.0, 6.0);
    display.timerCallback();
    ASSERT_GE (lufsSourceTenths (timeText()), 55);
    ASSERT_EQ (rig.integrated(), "-12.0");

    rig.route (lufsSourceEntryId, rig.secondNodeId());
    checkFrames ("back to the node", -31.0f, -29.0f, true);

    // The node's measurement went on meanwhile: its time is longer than the own input's.
    EXPECT_NEAR (rig.integrated().getFloatValue(), -30.0f, 0.2f);
    EXPECT_GT (lufsSourceTenths (timeText()), 130);
}
