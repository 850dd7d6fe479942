// The side's loudness settings (play state 369, auto play 370, integration time 383) are the main
// plug-in's own input's: a loudness screen routed to a real node shows the node's and acts on the
// node, and routing it there and back, the user's clicks on it, and what the node does meanwhile
// leave the own input's settings, its measurement and what the unit shows of it as they were.

#include "DialwiseNode/DwisNodeNa.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/hid/SimulatedUnitLink.h"
#include "tests/Dialwise/screens/LufsLiveScreenRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace
{

using OwnSettingsRig = qs::test::LufsLiveScreenRig;
using OwnSettingsPlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

constexpr int ownSettingsEntryId = 416;
constexpr int ownSettingsPlayId = 369;
constexpr int ownSettingsAutoPlayId = 370;
constexpr int ownSettingsIntegrationId = 383;
constexpr int ownSettingsReady = 0, ownSettingsStopped = 1, ownSettingsPlaying = 2, ownSettingsPaused = 3;

int ownSettingsNa (OwnSettingsRig& rig, int id)
{
    return juce::QsParamsManager::naValueAsInt (rig.params().getNaValue (id));
}

int ownSettingsNodeNa (OwnSettingsRig& rig, int id)
{
    return juce::QsParamsManager::naValueAsInt (rig.nodeNa (id));
}

/** A choice in the screen's settings panel, as a user's click makes it. */
void ownSettingsChooseTime (OwnSettingsRig& rig, int choice)
{
    rig.screen->getPanel().integrationTime.setSelectedIndex (choice, true);
    qs::test::pumpPendingMessages();
}

/** What the node's user does elsewhere (on another main plug-in, or its host with AUTO). */
void ownSettingsSetNodeNa (OwnSettingsRig& rig, int id, int value)
{
    rig.node->getNodeParamsManager().setNaParam (nullptr, id, value);
    qs::test::pumpPendingMessages();
}

/** A unit on the rig's main plug-in, connected; it reports with every frame of the rig. */
std::unique_ptr<qs::test::SimulatedUnitLink> ownSettingsUnit (OwnSettingsRig& rig)
{
    rig.params().setNaParam (nullptr, DwisNa::preparedToPlay, true);
    auto unit = std::make_unique<qs::test::SimulatedUnitLink> (*rig.main, rig.engineClock);
    EXPECT_TRUE (unit->connect());
    rig.everyFrame.push_back ([u = unit.get()] (double)
    {
        u->statusReport();
        qs::test::pumpPendingMessages();
    });
    return unit;
}

struct OwnSettingsNodeStop
{
    const char* name;
    std::function<void (OwnSettingsRig&)> stop; // what stops the node the screen shows
    int nodeState;                              // the state the node ends in
};

class OwnSettingsAfterANodeStops : public ::testing::TestWithParam<OwnSettingsNodeStop>
{
};

} // namespace

// The own input of the left side measures with 5 s; its screen, routed to a node that measures with
// 20 s, shows 20 s, and its user's choice of 45 s there goes to the node; routed back, the setting,
// the screen, the unit and the own engine all say 5 s, and the own measurement ran on. A choice of
// 20 s on the own input's screen then reaches all of them, and ends the own measurement.
TEST (OwnSettingsIntegrationTime, StaysTheOwnInputsWhileTheScreenShowsANode)
{
    OwnSettingsRig rig ("LufsScrOwnSettingsTime", false);
    rig.ownInputThroughProcessor = true;
    auto& s = *rig.screen;
    auto& engine = rig.main->getLufsPipeline (rig.ownSide).engine();
    const auto unit = ownSettingsUnit (rig);
    const auto& shown = unit->display.sides[0].loudness;

    ownSettingsChooseTime (rig, 1);
    OwnSettingsRig::click (s.getPlayButton());
    rig.tones ({ { -12.0, 4.0 } });
    ASSERT_EQ (engine.getTimer(), 5000);
    ASSERT_EQ (ownSettingsNa (rig, ownSettingsPlayId), ownSettingsPlaying);

    ownSettingsSetNodeNa (rig, DwisNodeNa::lufsIntegrationTime, 2);
    ownSettingsSetNodeNa (rig, DwisNodeNa::lufsPlay, ownSettingsPlaying);
    rig.route (ownSettingsEntryId, rig.nodeId());
    rig.tones ({ { -12.0, 1.0 } });

    EXPECT_EQ (s.getPanel().integrationTime.getValue(), 2) << "the screen shows the node's time";
    EXPECT_EQ (s.getDisplay().integrationTimeMs, 20000);
    EXPECT_EQ (s.getAppliedPlayState(), ownSettingsPlaying);
    EXPECT_EQ (shown.messageB, "PLAYING");
    EXPECT_EQ (ownSettingsNa (rig, ownSettingsIntegrationId), 1);

    ownSettingsChooseTime (rig, 3);
    rig.tones ({ { -12.0, 1.0 } });
    EXPECT_EQ (ownSettingsNodeNa (rig, DwisNodeNa::lufsIntegrationTime), 3) << "the choice is the node's";
    EXPECT_EQ (s.getPanel().integrationTime.getValue(), 3);
    EXPECT_EQ (s.getAppliedPlayState(), ownSettingsStopped) << "the node's measurement ended on its new time";
    EXPECT_EQ (shown.messageB, "STOPPED");
    EXPECT_EQ (ownSettingsNa (rig, ownSettingsIntegrationId), 1);

    rig.routeToOwnInput (ownSettingsEntryId);
    rig.tones ({ { -12.0, 1.0 } });

    EXPECT_EQ (ownSettingsNa (rig, ownSettingsIntegrationId), 1);
    EXPECT_EQ (s.getPanel().integrationTime.getValue(), 1);
    EXPECT_EQ (s.getDisplay().integrationTimeMs, 5000);
    EXPECT_EQ (engine.getTimer(), 5000);
    EXPECT_EQ (engine.getRequestedPlayState(), OwnSettingsPlayState::PLAYING);
    EXPECT_EQ (ownSettingsNa (rig, ownSettingsPlayId), ownSettingsPlaying);
    EXPECT_EQ (s.getAppliedPlayState(), ownSettingsPlaying);
    EXPECT_EQ (shown.messageB, "PLAYING");
    EXPECT_TRUE (shown.showLra) << "the unit shows the own measurement, which reached its 5 s";

    ownSettingsChooseTime (rig, 2);
    rig.tones ({ { -12.0, 0.5 } });

    EXPECT_EQ (ownSettingsNa (rig, ownSettingsIntegrationId), 2);
    EXPECT_EQ (s.getDisplay().integrationTimeMs, 20000);
    EXPECT_EQ (engine.getTimer(), 20000);
    EXPECT_EQ (engine.getRequestedPlayState(), OwnSettingsPlayState::STOPPED);
    EXPECT_EQ (s.getAppliedPlayState(), ownSettingsStopped);
    EXPECT_EQ (shown.messageB, "STOPPED");
    EXPECT_FALSE (shown.showLra) << "the unit waits for the own input's next measurement";
    EXPECT_EQ (ownSettingsNodeNa (rig, DwisNodeNa::lufsIntegrationTime), 3) << "the node keeps its time";
}

// The own input of the left side measures with 5 s, the node with 20 s (its user chose them); one of
// them measures. The screen routed to the node and back, cleared (the main lets the node go) and
// routed to it again writes neither time: the node stays at 20 s and the own input at 5 s, and each
// goes on as it was.
TEST (OwnSettingsIntegrationTime, RoutingTheScreenToANodeWritesNeitherSourcesTime)
{
    struct Case
    {
        const char* name;
        bool ownPlays, nodePlays;
    };

    const Case cases[] { { "the own input measures", true, false }, { "the node measures", false, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OwnSettingsRig rig ("LufsScrOwnSettingsRouting", false);
        rig.ownInputThroughProcessor = true;
        rig.everyFrame.push_back ([&rig] (double seconds) { rig.calls.advance (static_cast<int> (std::lround (seconds * 1000.0))); });
        auto& s = *rig.screen;
        auto& engine = rig.main->getLufsPipeline (0).engine();

        ownSettingsChooseTime (rig, 1);

        if (c.ownPlays)
            OwnSettingsRig::click (s.getPlayButton());

        ownSettingsSetNodeNa (rig, DwisNodeNa::lufsIntegrationTime, 2);

        if (c.nodePlays)
            ownSettingsSetNodeNa (rig, DwisNodeNa::lufsPlay, ownSettingsPlaying);

        rig.tones ({ { -12.0, 1.0 } });
        const auto ownState = c.ownPlays ? ownSettingsPlaying : ownSettingsReady;
        const auto nodeState = c.nodePlays ? ownSettingsPlaying : ownSettingsReady;

        const std::pair<const char*, std::function<void()>> routings[] {
            { "routed to the node", [&rig] { rig.route (ownSettingsEntryId, rig.nodeId()); } },
            { "back on the own input", [&rig] { rig.routeToOwnInput (ownSettingsEntryId); } },
            { "routed to the node again", [&rig] { rig.route (ownSettingsEntryId, rig.nodeId()); } },
            { "cleared", [&rig] { rig.clear (ownSettingsEntryId); } },
            { "routed to the node once more", [&rig] { rig.route (ownSettingsEntryId, rig.nodeId()); } },
        };

        for (const auto& [what, route] : routings)
        {
            SCOPED_TRACE (what);
            route();
            rig.tones ({ { -12.0, 1.0 } });

            EXPECT_EQ (ownSettingsNodeNa (rig, DwisNodeNa::lufsIntegrationTime), 2) << "the node's time";
            EXPECT_EQ (rig.node->getLufsPlayState(), nodeState);
            EXPECT_EQ (ownSettingsNa (rig, ownSettingsIntegrationId), 1) << "the own input's time";
            EXPECT_EQ (engine.getTimer(), 5000);
            EXPECT_EQ (ownSettingsNa (rig, ownSettingsPlayId), ownState);
            EXPECT_EQ (static_cast<int> (engine.getRequestedPlayState()), ownState);

            if (rig.entryId (ownSettingsEntryId) == rig.nodeId())
            {
                EXPECT_EQ (s.getPanel().integrationTime.getValue(), 2) << "the screen shows the node's time";
            }
        }
    }
}

// The own input, never started, AUTO on; its screen shows a node that plays and then stops (the
// user's PAUSE there, or the node ended by its user elsewhere): the own input's AUTO and play state
// stay as they were, and routed back, the own input starts with its host.
TEST_P (OwnSettingsAfterANodeStops, TheOwnInputStillStartsWithItsHost)
{
    const auto& c = GetParam();
    qs::test::FakePlayHead host;
    OwnSettingsRig rig (std::string ("LufsScrOwnSettingsAuto") + c.name, false);
    rig.ownInputThroughProcessor = true;
    rig.everyFrame.push_back ([&rig] (double) { rig.main->takeOverPlayStates(); });
    auto& s = *rig.screen;

    rig.tones ({ { -12.0, 0.5 } });
    ASSERT_TRUE (static_cast<bool> (rig.params().getNaValue (ownSettingsAutoPlayId)));
    ASSERT_EQ (ownSettingsNa (rig, ownSettingsPlayId), ownSettingsReady);

    ownSettingsSetNodeNa (rig, DwisNodeNa::lufsPlay, ownSettingsPlaying);
    rig.route (ownSettingsEntryId, rig.nodeId());
    rig.tones ({ { -12.0, 1.0 } });
    ASSERT_EQ (s.getAppliedPlayState(), ownSettingsPlaying);

    c.stop (rig);
    rig.tones ({ { -12.0, 1.0 } });
    EXPECT_EQ (rig.node->getLufsPlayState(), c.nodeState);
    EXPECT_EQ (s.getAppliedPlayState(), c.nodeState) << "the screen shows the node's state";
    EXPECT_TRUE (static_cast<bool> (rig.params().getNaValue (ownSettingsAutoPlayId))) << "the own input's AUTO";
    EXPECT_EQ (ownSettingsNa (rig, ownSettingsPlayId), ownSettingsReady) << "the own input's state";

    rig.routeToOwnInput (ownSettingsEntryId);
    rig.main->setPlayHead (&host);
    rig.tones ({ { -12.0, 0.5 } });
    EXPECT_TRUE (s.getAutoButton().getToggleState());
    EXPECT_EQ (s.getAppliedPlayState(), ownSettingsReady);

    host.isPlaying = true;
    rig.tones ({ { -12.0, 1.0 } });
    EXPECT_EQ (ownSettingsNa (rig, ownSettingsPlayId), ownSettingsPlaying);
    EXPECT_EQ (rig.main->getLufsPipeline (rig.ownSide).engine().getRequestedPlayState(), OwnSettingsPlayState::PLAYING);
    EXPECT_EQ (s.getAppliedPlayState(), ownSettingsPlaying);

    rig.main->setPlayHead (nullptr);
}

INSTANTIATE_TEST_SUITE_P (Stops, OwnSettingsAfterANodeStops,
                          ::testing::Values (OwnSettingsNodeStop { "PauseOnTheScreen",
                                                                   [] (OwnSettingsRig& rig) { OwnSettingsRig::click (rig.screen->getPauseButton()); },
                                                                   ownSettingsPaused },
                                             OwnSettingsNodeStop { "NodeEnded",
                                                                   [] (OwnSettingsRig& rig) { ownSettingsSetNodeNa (rig, DwisNodeNa::lufsPlay, ownSettingsStopped); },
                                                                   ownSettingsStopped }),
                          [] (const auto& info) { return std::string (info.param.name); });
