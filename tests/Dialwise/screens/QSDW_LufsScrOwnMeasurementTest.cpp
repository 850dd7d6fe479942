// The main plug-in's own input measured on a loudness screen belongs to its user: while the screen
// shows a node or another kind for a while the main hears its input all along, and the screen that
// shows the own input again finds the measurement as the user left it. The audio reaches the main
// plug-in as a host gives it (processBlock), and its loudness pipeline runs only while the main
// plug-in has it registered with its worker.

#include "tests/Dialwise/screens/LufsLiveScreenRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using OwnMeasurementRig = qs::test::LufsLiveScreenRig;
using OwnMeasurementPlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

constexpr int ownMeasurementEntryId = 416;
constexpr int ownMeasurementShortMaxId = 374;
constexpr int ownMeasurementLevels = 4;
constexpr int ownMeasurementLoudness = 7;

juce::qs::dsp_meter::MData_LUFS ownMeasurementNewest (OwnMeasurementRig& rig)
{
    juce::qs::dsp_meter::MData_LUFS r;
    rig.main->getLufsPipeline (rig.ownSide).engine().readNewest ([&r] (const auto& newest, double) { r = newest; });
    return r;
}

/** The left loudness screen is built again, as the screen view builds it when the side shows
    loudness again. */
void ownMeasurementRebuildScreen (OwnMeasurementRig& rig)
{
    rig.screenCalls = nullptr;
    rig.screen.reset();

    auto calls = std::make_unique<qs::test::ManualDelayedCalls>();
    rig.screenCalls = calls.get();
    rig.screen = std::make_unique<QSDW_LufsScr> (*rig.main, rig.animator, ownMeasurementLoudness, 0, std::move (calls));
    rig.screen->setBounds (0, 0, 800, 480);
    rig.screen->setVisible (true);
}

} // namespace

struct OwnMeasurementCase
{
    const char* name;
    bool showsNode; // a node dropped onto the screen and the own input dropped back, or levels and back
    bool ended;     // the user ended the measurement (END) before, or left it PLAYING
    bool late;      // the screen's posted calls wait while it shows the node: the node's state
                    // reaches it only once it shows the own input again
};

class QSDW_LufsScrOwnMeasurement : public ::testing::TestWithParam<OwnMeasurementCase>
{
};

// 6 s of a -12 dBFS tone measured (the upper short-term limit at -20 LUFS, so that the tone counts
// above it), then 3 s more of the tone while the screen shows a node or levels: the screen that
// shows the own input again finds the same measurement, its time on by the 3 s away (or standing
// where its user ended it), its integrated value the tone's and its count kept, on the screen as in
// the engine.
TEST_P (QSDW_LufsScrOwnMeasurement, GoesOnWhileTheScreenShowsANodeOrAnotherKind)
{
    const auto& c = GetParam();
    OwnMeasurementRig rig (std::string ("LufsScrOwnAway") + c.name, false);
    rig.ownInputThroughProcessor = true;
    rig.params().setNaParam (nullptr, ownMeasurementShortMaxId, -20.0);

    OwnMeasurementRig::click (rig.screen->getPlayButton());
    rig.tones ({ { -12.0, 6.0 } });

    if (c.ended)
        OwnMeasurementRig::click (rig.screen->getPlayButton());

    rig.tones ({ { -12.0, 0.1 } });

    const auto state = static_cast<int> (c.ended ? OwnMeasurementPlayState::STOPPED : OwnMeasurementPlayState::PLAYING);
    const auto before = ownMeasurementNewest (rig);
    ASSERT_EQ (rig.screen->getAppliedPlayState(), state);
    ASSERT_GT (before.measuredTime, 5500.0);
    ASSERT_GT (before.shortTermAboveMax, 0);
    ASSERT_EQ (rig.integrated(), "-12.0");

    auto* const screenCalls = rig.screenCalls;

    if (c.showsNode)
    {
        rig.route (ownMeasurementEntryId, rig.nodeId());
        rig.tickNode();

        if (c.late)
            rig.screenCalls = nullptr;
    }
    else
    {
        rig.screenCalls = nullptr;
        rig.screen.reset();
        rig.show (0, ownMeasurementLevels);
    }

    rig.tones ({ { -12.0, 3.0 } });

    if (c.showsNode)
    {
        if (! c.late)
        {
            ASSERT_EQ (rig.screen->getAppliedPlayState(), static_cast<int> (OwnMeasurementPlayState::READY)) << "the screen shows the node";
        }

        rig.routeToOwnInput (ownMeasurementEntryId);
        rig.screenCalls = screenCalls;
    }
    else
    {
        rig.show (0, ownMeasurementLoudness);
        ownMeasurementRebuildScreen (rig);
    }

    rig.tones ({ { -12.0, 0.5 } });

    const auto after = ownMeasurementNewest (rig);
    EXPECT_EQ (static_cast<int> (rig.main->getLufsPipeline (rig.ownSide).engine().getRequestedPlayState()), state);
    EXPECT_EQ (after.measurementNumber, before.measurementNumber);
    EXPECT_NEAR (after.integrated, -12.0f, 0.05f);
    EXPECT_GE (after.shortTermAboveMax, before.shortTermAboveMax);

    if (c.ended)
    {
        EXPECT_EQ (after.measuredTime, before.measuredTime);
    }
    else
    {
        EXPECT_GE (after.measuredTime, before.measuredTime + 3000.0);
    }

    EXPECT_EQ (rig.screen->getAppliedPlayState(), state);
    EXPECT_EQ (rig.integrated(), "-12.0");
    EXPECT_GE (rig.display().getTimerTenths(), static_cast<int> (before.measuredTime / 100.0) + (c.ended ? 0 : 30));
}

INSTANTIATE_TEST_SUITE_P (Sources, QSDW_LufsScrOwnMeasurement,
                          ::testing::Values (OwnMeasurementCase { "PlayingNodeShown", true, false, false },
                                             OwnMeasurementCase { "PlayingLevelsShown", false, false, false },
                                             OwnMeasurementCase { "EndedNodeShown", true, true, false },
                                             OwnMeasurementCase { "EndedLevelsShown", false, true, false },
                                             OwnMeasurementCase { "PlayingNodesStateLate", true, false, true }),
                          [] (const auto& info) { return std::string (info.param.name); });

// A screen that shows the own input under AUTO shows the start the host gave it and touches nothing:
// the measurement is exactly the blocks the host played, however soon after the start the message
// thread takes the state over (here after every block).
TEST (QSDW_LufsScrOwnMeasurementUnderAutoPlay, IsExactlyTheBlocksTheHostPlayed)
{
    qs::test::FakePlayHead host;
    OwnMeasurementRig rig ("LufsScrOwnAuto", false);
    rig.ownInputThroughProcessor = true;
    rig.main->setPlayHead (&host);
    rig.everyFrame.push_back ([&rig] (double) { rig.main->takeOverPlayStates(); });
    ASSERT_TRUE (static_cast<bool> (rig.params().getNaValue (370)));

    rig.tones ({ { -12.0, 0.5 } });
    host.isPlaying = true;
    rig.tones ({ { -12.0, 3.0 } });

    EXPECT_EQ (rig.screen->getAppliedPlayState(), static_cast<int> (OwnMeasurementPlayState::PLAYING));
    EXPECT_EQ (ownMeasurementNewest (rig).measuredTime, 3000.0);

    rig.everyFrame.clear();
    rig.main->setPlayHead (nullptr);
}
