// A node's play state changes only when a user asks: a real node dropped onto a loudness screen in
// any state, shown by a second main, or shown by a main destroyed and made again from its saved
// state goes on measuring as it was, and the screen takes the node's state, time and values.

#include "Dialwise/screens/QSDW_LufsScr.h"
#include "DialwiseNode/DwisNodeNa.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "tests/Dialwise/link/LiveSecondMain.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

namespace
{

using qs::test::LiveNodeRig;
using qs::test::LiveSecondMain;
using AdoptPlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

constexpr int adoptReady = static_cast<int> (AdoptPlayState::READY);
constexpr int adoptStopped = static_cast<int> (AdoptPlayState::STOPPED);
constexpr int adoptPlaying = static_cast<int> (AdoptPlayState::PLAYING);
constexpr int adoptPaused = static_cast<int> (AdoptPlayState::PAUSED);

/** A loudness screen of a main plug-in, its posted calls stepped with the rig's frames. */
struct AdoptScreen
{
    AdoptScreen (LiveNodeRig& r, Dwis_PluginInstance& main, Dwis_ScreenAnimator& animator, int side) : rig (r)
    {
        auto ownCalls = std::make_unique<qs::test::ManualDelayedCalls>();
        calls = ownCalls.get();
        screen = std::make_unique<QSDW_LufsScr> (main, animator, 7, side, std::move (ownCalls));
        screen->setBounds (0, 0, 800, 480);
        screen->setVisible (true);
        hook = rig.everyFrame.size();
        rig.everyFrame.push_back ([c = calls] (double) { c->advance (17); });
    }

    ~AdoptScreen()
    {
        rig.everyFrame[hook] = [] (double) {};
        screen.reset();
    }

    void click (juce::Button& button)
    {
        button.triggerClick();
        qs::test::pumpPendingMessages();
    }

    LiveNodeRig& rig;
    qs::test::ManualDelayedCalls* calls = nullptr;
    std::unique_ptr<QSDW_LufsScr> screen;
    std::size_t hook = 0;
};

/** The node's writer ticks right after the main plug-in's reader wrote what a routing placed, before
    any screen could take the node's state: what the routing sent reaches the node as it is. */
void adoptNodeReadsAtOnce (LiveNodeRig& rig, Dwis_PluginInstance& main)
{
    main.getNodesManager().getWorker().runPass (0.0);
    rig.tickNode();
}

/** What the node measures, as its own engine and processor hold it. */
struct AdoptMeasurement
{
    int playState = -1;
    int number = -1;
    double timeMs = 0.0;
    float integrated = 0.0f;
    bool timerReached = false;
};

AdoptMeasurement adoptNodeMeasurement (LiveNodeRig& rig)
{
    juce::qs::dsp_meter::MData_LUFS r;
    rig.node->getLufsPipeline().engine().readNewest ([&r] (const auto& newest, double) { r = newest; });
    return { rig.node->getLufsPlayState(), r.measurementNumber, r.measuredTime, r.integrated, r.timerReached != 0 };
}

/** The node went on as it was: the same state and measurement, its time on by about `seconds` while
    it plays, its integrated value kept (but for the last blocks of the tone that still come in; a new
    measurement of the silence that follows would have none). */
void expectWentOn (const AdoptMeasurement& before, const AdoptMeasurement& after, double seconds)
{
    EXPECT_EQ (after.playState, before.playState);
    EXPECT_EQ (after.number, before.number);
    EXPECT_NEAR (after.integrated, before.integrated, 0.3f);

    if (before.playState == adoptPlaying)
    {
        EXPECT_NEAR (after.timeMs, before.timeMs + 1000.0 * seconds, 150.0);
    }
    else
    {
        EXPECT_GE (after.timeMs, before.timeMs);
    }
}

/** The screen shows the node's state, time and integrated value. */
void expectShows (QSDW_LufsScr& screen, const AdoptMeasurement& node)
{
    EXPECT_EQ (screen.getAppliedPlayState(), node.playState);
    EXPECT_NEAR (static_cast<double> (screen.getDisplay().getTimerTenths()), node.timeMs / 100.0, 1.0);

    if (node.timerReached)
    {
        EXPECT_EQ (screen.getIntegratedReadout().valueText, juce::String (node.integrated, 1));
    }
}

struct AdoptDrop
{
    const char* name;
    int screenState;  // the state of the screen the node is dropped onto
    bool nodePlays;   // the node measures (PLAYING), or it waits (READY)
};

class NodePlayStateDrops : public ::testing::TestWithParam<AdoptDrop>
{
};

} // namespace

TEST_P (NodePlayStateDrops, TheNodeGoesOnAndTheScreenTakesItsState)
{
    const auto& c = GetParam();
    LiveNodeRig rig (std::string ("AdoptDrop") + c.name);
    Dwis_ScreenAnimator animator (rig.frames, std::make_unique<qs::test::ManualDelayedCalls>());
    rig.show (0, 7);
    rig.show (1, 7);
    AdoptScreen left (rig, *rig.main, animator, 0);
    AdoptScreen right (rig, *rig.main, animator, 1);

    // The node on the left screen, started there or left waiting.
    rig.routeToNode (416);

    if (c.nodePlays)
        left.click (left.screen->getPlayButton());

    rig.tones ({ { -12.0, 4.0 } });

    // The right screen measures the own input, in the state its user left it.
    rig.routeToOwnInput (418);
    auto& play = right.screen->getPlayButton();

    if (c.screenState != adoptReady)
    {
        right.click (play);
        rig.tones ({ { -12.0, 0.3 } });
    }

    if (c.screenState == adoptPaused)
        right.click (right.screen->getPauseButton());
    else if (c.screenState == adoptStopped)
        right.click (play);

    rig.tones ({ { -12.0, 0.5 } });
    ASSERT_EQ (right.screen->getAppliedPlayState(), c.screenState);

    // The last blocks that hold some of the tone are in the integrated value.
    rig.silence (0.5);

    const auto before = adoptNodeMeasurement (rig);
    ASSERT_EQ (before.playState, c.nodePlays ? adoptPlaying : adoptReady);

    // The drop, and a while of silence: a new measurement would read no integrated value.
    rig.route (418, rig.nodeId());
    adoptNodeReadsAtOnce (rig, *rig.main);
    rig.silence (1.0);

    const auto after = adoptNodeMeasurement (rig);
    expectWentOn (before, after, 1.0);
    expectShows (*right.screen, after);
    expectShows (*left.screen, after);
}

INSTANTIATE_TEST_SUITE_P (Screens, NodePlayStateDrops,
                          ::testing::Values (AdoptDrop { "PlayingNodeOnReady", adoptReady, true },
                                             AdoptDrop { "PlayingNodeOnPlaying", adoptPlaying, true },
                                             AdoptDrop { "PlayingNodeOnPaused", adoptPaused, true },
                                             AdoptDrop { "PlayingNodeOnStopped", adoptStopped, true },
                                             AdoptDrop { "ReadyNodeOnReady", adoptReady, false },
                                             AdoptDrop { "ReadyNodeOnPlaying", adoptPlaying, false },
                                             AdoptDrop { "ReadyNodeOnPaused", adoptPaused, false },
                                             AdoptDrop { "ReadyNodeOnStopped", adoptStopped, false }),
                          [] (const auto& info) { return std::string (info.param.name); });

// The main's other side, set to another integration time, shows the node as well: the node keeps its
// timer and its measurement. What changes the node's timer (and so ends its measurement) is a user's
// choice on a side that shows it.
TEST (NodePlayStateDrops, TheOtherSideWithAnotherIntegrationTimeChangesNothingUntilItsUserChoosesOne)
{
    LiveNodeRig rig ("AdoptOtherTimer");
    Dwis_ScreenAnimator animator (rig.frames, std::make_unique<qs::test::ManualDelayedCalls>());
    rig.show (0, 7);
    rig.show (1, 7);
    rig.params().setNaParam (nullptr, 385, 1); // right: 5 s
    AdoptScreen left (rig, *rig.main, animator, 0);
    AdoptScreen right (rig, *rig.main, animator, 1);
    const auto nodeTimer = [&rig] { return juce::QsParamsManager::naValueAsInt (rig.node->getNodeParamsManager().getNaValue (DwisNodeNa::lufsIntegrationTime)); };

    rig.routeToNode (416);
    left.screen->getPanel().integrationTime.setSelectedIndex (2, true); // the node's user: 20 s
    rig.silence (0.2);
    left.click (left.screen->getPlayButton());
    rig.tones ({ { -12.0, 4.0 } });
    rig.silence (0.5);

    const auto before = adoptNodeMeasurement (rig);
    ASSERT_EQ (before.playState, adoptPlaying);
    ASSERT_EQ (nodeTimer(), 2);

    rig.route (418, rig.nodeId());
    adoptNodeReadsAtOnce (rig, *rig.main);
    rig.silence (1.0);

    const auto after = adoptNodeMeasurement (rig);
    expectWentOn (before, after, 1.0);
    EXPECT_EQ (nodeTimer(), 2);
    expectShows (*right.screen, after);

    // A setting of either side that is no timer goes to the node and changes nothing in it either.
    rig.params().setNaParam (nullptr, 379, -16.0);
    rig.silence (0.5);
    EXPECT_EQ (adoptNodeMeasurement (rig).number, before.number);
    EXPECT_EQ (nodeTimer(), 2);

    // The right side's user chooses 45 s.
    right.screen->getPanel().integrationTime.setSelectedIndex (3, true);
    qs::test::pumpPendingMessages();
    rig.tones ({ { -12.0, 1.0 } });
    EXPECT_EQ (nodeTimer(), 3);
    EXPECT_EQ (rig.node->getLufsPlayState(), adoptStopped);
    EXPECT_EQ (left.screen->getAppliedPlayState(), adoptStopped);
}

// A second main plug-in that shows the node takes its measurement as it is; so does a main plug-in
// destroyed and made again from its saved state (a project or the program opened again), whose
// screen had started the measurement.
TEST (NodePlayStateMains, ASecondMainAndAMainMadeAgainTakeTheNodeAsItIs)
{
    LiveNodeRig rig ("AdoptMains");
    Dwis_ScreenAnimator animator (rig.frames, std::make_unique<qs::test::ManualDelayedCalls>());

    // The user of one main starts the node's measurement.
    auto first = std::make_unique<LiveSecondMain> (rig);
    first->params().selectScreenMeterType (0, 7);
    auto firstScreen = std::make_unique<AdoptScreen> (rig, *first->main, animator, 0);
    first->params().setNaParam (nullptr, 416, LiveNodeRig::entryFor (rig.nodeId()));
    rig.silence (0.5);
    firstScreen->click (firstScreen->screen->getPlayButton());
    rig.tones ({ { -12.0, 4.0 } });
    rig.silence (0.5);

    auto before = adoptNodeMeasurement (rig);
    ASSERT_EQ (before.playState, adoptPlaying);
    ASSERT_GT (before.integrated, -20.0f);

    {
        SCOPED_TRACE ("a second main");
        LiveSecondMain second (rig);
        second.params().selectScreenMeterType (0, 7);
        AdoptScreen screen (rig, *second.main, animator, 0);
        second.params().setNaParam (nullptr, 416, LiveNodeRig::entryFor (rig.nodeId()));
        adoptNodeReadsAtOnce (rig, *second.main);
        rig.silence (1.0);

        const auto after = adoptNodeMeasurement (rig);
        expectWentOn (before, after, 1.0);
        expectShows (*screen.screen, after);
    }

    {
        SCOPED_TRACE ("the first main made again");
        before = adoptNodeMeasurement (rig);
        juce::MemoryBlock state;
        first->main->getStateInformation (state);
        firstScreen.reset();
        first->main.reset();

        first->make();
        first->main->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        rig.calls.advance (0);
        qs::test::pumpPendingMessages();
        ASSERT_EQ (juce::NodeEntry::fromNaValue (first->params().getNaValue (416)).instanceId, rig.nodeId());

        adoptNodeReadsAtOnce (rig, *first->main);
        AdoptScreen screen (rig, *first->main, animator, 0);
        rig.silence (1.0);

        const auto after = adoptNodeMeasurement (rig);
        expectWentOn (before, after, 1.0);
        expectShows (*screen.screen, after);
    }
}

// Two main plug-ins whose loudness screens show the node with other settings (another integration
// time, which is the own input's and reaches no node, target and auto play) take turns with their
// requests on every tick of the node: each main's settings reach the node once, when that main first
// shows it or changes them, and the node does not swing between them. Neither does a running measurement stop because a second main shows it.
TEST (NodePlayStateMains, ASecondMainWithOtherSettingsChangesNothingInTheNodesMeasurement)
{
    LiveNodeRig rig ("AdoptOtherSettings");
    Dwis_ScreenAnimator animator (rig.frames, std::make_unique<qs::test::ManualDelayedCalls>());

    auto first = std::make_unique<LiveSecondMain> (rig);
    first->params().selectScreenMeterType (0, 7);
    auto firstScreen = std::make_unique<AdoptScreen> (rig, *first->main, animator, 0);
    first->params().setNaParam (nullptr, 416, LiveNodeRig::entryFor (rig.nodeId()));
    rig.silence (0.5);
    firstScreen->screen->getPanel().integrationTime.setSelectedIndex (2, true); // the node's user: 20 s
    rig.silence (0.2);
    firstScreen->click (firstScreen->screen->getPlayButton());
    rig.tones ({ { -12.0, 3.0 } });
    rig.silence (0.3);

    auto& nodeParams = rig.node->getNodeParamsManager();
    ASSERT_EQ (juce::QsParamsManager::naValueAsInt (nodeParams.getNaValue (DwisNodeNa::lufsIntegrationTime)), 2);
    const auto before = adoptNodeMeasurement (rig);
    ASSERT_EQ (before.playState, adoptPlaying);

    LiveSecondMain second (rig);
    second.params().selectScreenMeterType (0, 7);
    second.params().setNaParam (nullptr, 383, 1); // 5 s
    second.params().setNaParam (nullptr, 372, -16.0);
    AdoptScreen screen (rig, *second.main, animator, 0);
    second.params().setNaParam (nullptr, 416, LiveNodeRig::entryFor (rig.nodeId()));
    adoptNodeReadsAtOnce (rig, *second.main);

    // Tick by tick the node's settings stay put.
    auto lastTarget = nodeParams.getNaValue (DwisNodeNa::lufsTarget);
    auto targetChanges = 0;

    for (int tick = 0; tick < 10; ++tick)
    {
        rig.silence (0.1);

        if (const auto target = nodeParams.getNaValue (DwisNodeNa::lufsTarget); target != lastTarget)
        {
            ++targetChanges;
            lastTarget = target;
        }
    }

    EXPECT_LE (targetChanges, 1) << "the node swings between the mains' settings";
    expectWentOn (before, adoptNodeMeasurement (rig), 1.0);
    expectShows (*screen.screen, adoptNodeMeasurement (rig));
}
