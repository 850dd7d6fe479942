// Every click on a screen that shows a real node acts on the node exactly once, and nothing else does:
// the first clicks on a main plug-in made again whose load routes two screens to the node, the first
// RESET after the node loaded its state or attached again while the other side shows another kind of
// it, the settings panel of a side routed to a node that measures already, and a seeded sequence of
// routings, mains, loads, attaches and clicks of every kind.

#include "Dialwise/screens/QSDW_DorrScr.h"
#include "Dialwise/screens/QSDW_LevelsScr.h"
#include "Dialwise/screens/QSDW_LufsScr.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "DialwiseNode/DwisNodeNa.h"
#include "tests/Dialwise/link/ClickMain.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{

using qs::test::LiveNodeRig;
using qs::test::ClickMain;
using qs::test::clickButton;
namespace NodeNa = DwisNodeNa;

constexpr int clickReady = 0, clickStopped = 1, clickPlaying = 2, clickPaused = 3;

int clickNodeNa (LiveNodeRig& rig, int id)
{
    return juce::QsParamsManager::naValueAsInt (rig.nodeNa (id));
}

/** What the node measures: its play state, its measurement's number and time. */
struct ClickMeasurement
{
    int playState = -1;
    int number = -1;
    double timeMs = 0.0;
};

ClickMeasurement clickNodeMeasurement (LiveNodeRig& rig)
{
    juce::qs::dsp_meter::MData_LUFS r;
    rig.node->getLufsPipeline().engine().readNewest ([&r] (const auto& newest, double) { r = newest; });
    return { rig.node->getLufsPlayState(), r.measurementNumber, r.measuredTime };
}

void clickPress (juce::Component& c, juce::Point<float> at)
{
    c.mouseDown (qs::test::makeMouseEvent (c, at));
    c.mouseUp (qs::test::makeMouseEvent (c, at));
    qs::test::pumpPendingMessages();
}

/** The node (re)loads its own state, as undo or a track preset does. */
void clickLoadNodeState (LiveNodeRig& rig)
{
    juce::MemoryBlock state;
    rig.node->getStateInformation (state);
    rig.node->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    qs::test::pumpPendingMessages();
}

/** The node's host stalls for longer than a node may stay silent: a main releases its slot as dead,
    and the node, ticking again, claims one afresh. */
void clickStallNode (LiveNodeRig& rig, const std::vector<Dwis_PluginInstance*>& mains)
{
    rig.segmentClock.advanceSeconds (11);

    for (auto* main : mains)
        main->getNodesManager().timerCallback();

    rig.tickNode();
}

/** The segment asks every node to let go: the node releases its slot and attaches again at its next
    tick, its subscribers back in their entries, whose requests it reads at the tick after, before
    the main plug-ins wrote them again. */
void clickReattachNode (LiveNodeRig& rig)
{
    rig.nodeSide.access().setClosing (true);

    for (int tick = 0; tick < 3; ++tick)
        rig.tickNode();
}

//==============================================================================
// The first clicks of a main plug-in made again

struct FirstClick
{
    const char* name;
    bool nodePlays; // the measurement runs when the main is made again
    std::function<void (QSDW_LufsScr&)> click;
    std::function<void (LiveNodeRig&, const ClickMeasurement& before)> expectActed;
};

const FirstClick firstClicks[] {
    { "Reset", true,
      [] (QSDW_LufsScr& screen) { clickButton (screen.getResetButton()); },
      [] (LiveNodeRig& rig, const ClickMeasurement& before)
      {
          const auto after = clickNodeMeasurement (rig);
          EXPECT_EQ (after.playState, clickPlaying);
          EXPECT_LT (after.timeMs, 1500.0) << "the measurement went on from " << before.timeMs << " ms";
      } },

    { "Play", false,
      [] (QSDW_LufsScr& screen) { clickButton (screen.getPlayButton()); },
      [] (LiveNodeRig& rig, const ClickMeasurement&) { EXPECT_EQ (clickNodeMeasurement (rig).playState, clickPlaying); } },

    { "IntegrationTime", true,
      [] (QSDW_LufsScr& screen)
      {
          screen.getPanel().integrationTime.setSelectedIndex (3, true);
          qs::test::pumpPendingMessages();
      },
      [] (LiveNodeRig& rig, const ClickMeasurement&)
      {
          EXPECT_EQ (clickNodeNa (rig, NodeNa::lufsIntegrationTime), 3);
          EXPECT_EQ (clickNodeMeasurement (rig).playState, clickStopped);
      } },
};

class NodeFirstClickOfAMainMadeAgain : public ::testing::TestWithParam<FirstClick>
{
};

/** What the node does (or is) meanwhile another event comes between the user and the node. */
struct FirstResetEvent
{
    const char* name;
    std::function<void (LiveNodeRig&)> run;
};

struct FirstResetCase
{
    const char* otherKind;
    int otherType;
    int otherEntry; // of the right side
    const FirstResetEvent* event;
};

const FirstResetEvent firstResetEvents[] {
    { "NodeStateLoad", [] (LiveNodeRig& rig) { clickLoadNodeState (rig); } },
    { "NodeAttachesAgain", [] (LiveNodeRig& rig) { clickReattachNode (rig); } },
};

std::vector<FirstResetCase> firstResetCases()
{
    struct Other
    {
        const char* name;
        int type, entry;
    };

    const Other others[] { { "Dorrough", 15, 437 },
                           { "Vu", 13, Dwis_NodesManager::quadVuEntryParamId (1, 0) },
                           { "Spectrum", 9, 421 },
                           { "Correlation", 10, 423 } };
    std::vector<FirstResetCase> cases;

    for (const auto& other : others)
        for (const auto& event : firstResetEvents)
            cases.push_back ({ other.name, other.type, other.entry, &event });

    return cases;
}

class NodeFirstResetAfterTheNodeCameBack : public ::testing::TestWithParam<FirstResetCase>
{
};

//==============================================================================
// The sequence

/** Every action of the node that a user's click may cause, as its parameters show it: each change
    of a reset trigger, and each new value of its play state and integration time. */
class NodeActionLog final : public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    explicit NodeActionLog (DwisNodeParamsManager& p) : params (p)
    {
        for (const auto id : watched)
        {
            last[id] = params.getNaValue (id);
            params.addNaListener (this, id, true);
        }
    }

    ~NodeActionLog() override
    {
        for (const auto id : watched)
            params.removeNaListener (this, id);
    }

    void paramChanged (int id, juce::var value) override
    {
        const auto isState = id == NodeNa::lufsPlay || id == NodeNa::lufsIntegrationTime;

        if (isState && value == last[id])
            return;

        last[id] = value;
        actions.push_back (id);
    }

    /** The ids acted on since the last call, in order of their numbers. */
    std::vector<int> take()
    {
        auto taken = std::exchange (actions, {});
        std::sort (taken.begin(), taken.end());
        return taken;
    }

    static constexpr int watched[] { NodeNa::lufsPlay, NodeNa::lufsIntegrationTime, NodeNa::resetLufs, NodeNa::resetLufsTruePeak,
                                     NodeNa::resetLufsMomentary, NodeNa::resetLevel, NodeNa::dorrResetPeakHold };

private:
    DwisNodeParamsManager& params;
    std::map<int, juce::var> last;
    std::vector<int> actions;
};

/** A meter kind a side can show the node as: its screen type and the side's entry for it. */
struct SequenceKind
{
    int type;
    int entry[2];
};

const SequenceKind sequenceKinds[] {
    { 3, { 398, 399 } },                 // K-meter
    { 4, { 400, 408 } },                 // levels, first meter
    { 7, { 416, 418 } },                 // loudness
    { 9, { 420, 421 } },                 // spectrum
    { 10, { 422, 423 } },                // correlation, 30 bands
    { 13, { 428, 432 } },                // VU, first cell
    { 15, { 436, 437 } },                // Dorrough
};

int sequenceEntryOf (int type, int side)
{
    for (const auto& kind : sequenceKinds)
        if (kind.type == type || (type >= 5 && type <= 8 && kind.type == 7))
            return kind.entry[side];

    return -1;
}

} // namespace

//==============================================================================
// A main plug-in whose load routes its left loudness screen and its right levels screen to the same
// node in one pass: its user's first click acts on the node.
TEST_P (NodeFirstClickOfAMainMadeAgain, ActsOnTheNode)
{
    const auto& c = GetParam();
    LiveNodeRig rig (std::string ("FirstClick") + c.name);
    Dwis_ScreenAnimator animator (rig.frames, std::make_unique<qs::test::ManualDelayedCalls>());
    ClickMain main (rig, animator);

    main.show (0, 7);
    main.show (1, 4);
    main.route (416, rig.nodeId());
    main.route (408, rig.nodeId());
    rig.silence (0.5);

    // The node's user measures with 20 s.
    main.loudness (0)->getPanel().integrationTime.setSelectedIndex (2, true);
    rig.silence (0.2);

    if (c.nodePlays)
        clickButton (main.loudness (0)->getPlayButton());

    rig.tones ({ { -12.0, 3.0 } });
    ASSERT_EQ (clickNodeMeasurement (rig).playState, c.nodePlays ? clickPlaying : clickReady);
    ASSERT_EQ (clickNodeNa (rig, NodeNa::lufsIntegrationTime), 2);

    // Made again without its editor, the main's last request for the node before the node reads any
    // is a levels one (the right side's level mode set after the load); then the editor opens and
    // the user clicks at once.
    main.madeAgain (false);
    main.params().setNaParam (nullptr, 120, 1);
    rig.tones ({ { -12.0, 0.5 } });
    main.buildScreens();
    ASSERT_NE (main.loudness (0), nullptr);
    ASSERT_NE (main.levels (1), nullptr);

    const auto before = clickNodeMeasurement (rig);
    c.click (*main.loudness (0));
    rig.tones ({ { -12.0, 1.0 } });
    c.expectActed (rig, before);
}

INSTANTIATE_TEST_SUITE_P (Clicks, NodeFirstClickOfAMainMadeAgain, ::testing::ValuesIn (firstClicks),
                          [] (const auto& info) { return std::string (info.param.name); });

// The node loads its state or attaches again while the main's right side shows another kind of it
// (whose request the main places after the loudness one): the first RESET on the left acts.
TEST_P (NodeFirstResetAfterTheNodeCameBack, ResetsTheMeasurement)
{
    const auto& c = GetParam();
    LiveNodeRig rig (std::string ("FirstReset") + c.otherKind + c.event->name);
    Dwis_ScreenAnimator animator (rig.frames, std::make_unique<qs::test::ManualDelayedCalls>());
    rig.show (0, 7);
    rig.show (1, c.otherType);

    auto calls = std::make_unique<qs::test::ManualDelayedCalls>();
    rig.screenCalls = calls.get();
    QSDW_LufsScr screen (*rig.main, animator, 7, 0, std::move (calls));
    screen.setBounds (0, 0, 800, 480);
    screen.setVisible (true);

    rig.routeToNode (416);
    clickButton (screen.getPlayButton());
    rig.tones ({ { -12.0, 1.0 } });
    rig.routeToNode (c.otherEntry);
    rig.tones ({ { -12.0, 2.0 } });

    c.event->run (rig);
    rig.silence (0.5);
    rig.manager().timerCallback();
    rig.silence (0.5);

    const auto before = clickNodeMeasurement (rig);
    ASSERT_EQ (before.playState, clickPlaying);
    ASSERT_GT (before.timeMs, 3000.0);

    clickButton (screen.getResetButton());
    rig.silence (1.0);

    const auto after = clickNodeMeasurement (rig);
    EXPECT_EQ (after.playState, clickPlaying);
    EXPECT_LT (after.timeMs, 1500.0) << "the measurement went on from " << before.timeMs << " ms";
    rig.screenCalls = nullptr;
}

INSTANTIATE_TEST_SUITE_P (OtherSides, NodeFirstResetAfterTheNodeCameBack, ::testing::ValuesIn (firstResetCases()),
                          [] (const auto& info) { return std::string (info.param.otherKind) + info.param.event->name; });

// The right side is routed to a node that measures with another integration time than the right
// side's setting: the right settings panel shows the node's time, the setting stays the own input's,
// and the node goes on.
TEST (NodeIntegrationTimeShown, TheSettingsPanelOfASideRoutedToANodeShowsTheTimeTheNodeMeasuresWith)
{
    LiveNodeRig rig ("ClickPanelTime");
    Dwis_ScreenAnimator animator (rig.frames, std::make_unique<qs::test::ManualDelayedCalls>());
    ClickMain main (rig, animator);
    main.params().setNaParam (nullptr, 385, 1); // right: 5 s
    main.show (0, 7);
    main.show (1, 7);

    main.route (416, rig.nodeId());
    rig.silence (0.3);
    main.loudness (0)->getPanel().integrationTime.setSelectedIndex (2, true); // the node's user: 20 s
    rig.silence (0.2);
    clickButton (main.loudness (0)->getPlayButton());
    rig.tones ({ { -12.0, 2.0 } });
    ASSERT_EQ (clickNodeNa (rig, NodeNa::lufsIntegrationTime), 2);
    const auto before = clickNodeMeasurement (rig);

    main.route (418, rig.nodeId());
    rig.tones ({ { -12.0, 1.0 } });

    auto& right = *main.loudness (1);
    EXPECT_EQ (right.getPanel().integrationTime.getValue(), 2);
    EXPECT_EQ (juce::QsParamsManager::naValueAsInt (main.params().getNaValue (385)), 1);
    EXPECT_EQ (right.getAppliedPlayState(), clickPlaying);

    const auto after = clickNodeMeasurement (rig);
    EXPECT_EQ (clickNodeNa (rig, NodeNa::lufsIntegrationTime), 2);
    EXPECT_EQ (after.playState, clickPlaying);
    EXPECT_EQ (after.number, before.number);
    EXPECT_GT (after.timeMs, before.timeMs + 900.0);
}

// Both Dorrough screens of a main plug-in share one reset trigger: a click on either, while both show
// the same node, asks that node for one reset, not one per screen.
TEST (NodeClicks, OneDorroughClickAsksANodeBothSidesShowForOneReset)
{
    LiveNodeRig rig ("ClickDorroughBothSides");
    rig.show (0, 15);
    rig.show (1, 15);
    rig.routeToNode (436);
    rig.routeToNode (437);
    const auto before = rig.manager().getUserRequests (rig.nodeId()).dorroughHoldResets;

    rig.params().setNaParam (nullptr, 507, ! static_cast<bool> (rig.params().getNaValue (507)));
    EXPECT_EQ (rig.manager().getUserRequests (rig.nodeId()).dorroughHoldResets, static_cast<std::uint8_t> (before + 1));
}

// A seeded sequence of a few hundred steps: either side of two main plug-ins routed to any kind of
// the node (or to nothing), a second main plug-in that comes and goes, a main made again from its
// state, the node loading its state or attaching again, and clicks of every kind on the screens
// that show the node. After each click the node did what the click asked, once; after every other
// step it did nothing.
TEST (NodeClickSequence, EveryClickActsOnceAndNothingElseActs)
{
    LiveNodeRig rig ("ClickSequence");
    Dwis_ScreenAnimator animator (rig.frames, std::make_unique<qs::test::ManualDelayedCalls>());
    NodeActionLog log (rig.node->getNodeParamsManager());
    std::array<std::unique_ptr<ClickMain>, 2> mains;
    mains[0] = std::make_unique<ClickMain> (rig, animator);

    std::mt19937 random (5601);
    const auto pick = [&random] (int n) { return static_cast<int> (random() % static_cast<std::uint32_t> (n)); };
    const auto node = [&rig] { return rig.nodeId(); };
    const auto livingMains = [&mains]
    {
        std::vector<Dwis_PluginInstance*> living;

        for (auto& m : mains)
            if (m != nullptr)
                living.push_back (&m->plugin());

        return living;
    };

    // What the nodes managers' timers and delayed calls do between the user's steps: routed nodes
    // are followed, released pipelines go.
    const auto settle = [&]
    {
        rig.silence (0.2);
        rig.calls.advance (400);

        for (auto* m : livingMains())
            m->getNodesManager().timerCallback();

        rig.silence (0.3);
    };

    const auto routeAny = [&] (ClickMain& m)
    {
        // Loudness, whose screen offers most kinds of click, every other time.
        const auto side = pick (2);
        const auto& kind = sequenceKinds[pick (2) == 0 ? 2 : pick (static_cast<int> (std::size (sequenceKinds)))];
        m.show (side, kind.type);
        m.route (kind.entry[side], pick (8) == 0 ? 0u : node());
    };

    /** A click the screens offer now: its kind, its name, the click, and the ids the node is to act on. */
    struct Click
    {
        std::string kind, name;
        std::function<void()> run;
        std::vector<int> acts;
    };

    const auto clicksOffered = [&]
    {
        std::vector<Click> clicks;
        const auto state = rig.node->getLufsPlayState();
        const auto measures = state == clickPlaying || state == clickPaused;

        for (auto& m : mains)
        {
            if (m == nullptr)
                continue;

            for (int side = 0; side < 2; ++side)
            {
                const auto entry = sequenceEntryOf (m->typeOf (side), side);

                if (entry < 0 || juce::NodeEntry::fromNaValue (m->params().getNaValue (entry)).instanceId != node())
                    continue;

                const auto where = std::string (side == 0 ? " left" : " right");

                if (auto* lufs = m->loudness (side))
                {
                    EXPECT_EQ (lufs->getAppliedPlayState(), state) << "the screen shows the node's state";
                    const auto shown = lufs->getAppliedPlayState();
                    auto& display = lufs->getDisplay();

                    clicks.push_back ({ "RESET", "RESET" + where, [lufs] { clickButton (lufs->getResetButton()); }, { NodeNa::resetLufs } });
                    clicks.push_back ({ "true-peak reset", "true-peak reset" + where,
                                        [&display] { clickPress (display, display.getTruePeakMaxArea().getCentre().toFloat()); },
                                        { NodeNa::resetLufsTruePeak } });
                    clicks.push_back ({ "momentary reset", "momentary reset" + where,
                                        [&display] { clickPress (display, display.getMomentaryMaxArea().getCentre().toFloat()); },
                                        { NodeNa::resetLufsMomentary } });

                    if (shown == clickReady || shown == clickStopped)
                    {
                        std::vector<int> acts { NodeNa::resetLufs };

                        if (state != clickPlaying)
                            acts.push_back (NodeNa::lufsPlay);

                        clicks.push_back ({ "PLAY", "PLAY" + where, [lufs] { clickButton (lufs->getPlayButton()); }, acts });
                    }
                    else
                    {
                        clicks.push_back ({ "END", "END" + where, [lufs] { clickButton (lufs->getPlayButton()); }, { NodeNa::lufsPlay } });
                        clicks.push_back ({ "PAUSE", shown == clickPlaying ? "PAUSE" + where : "PAUSE off" + where,
                                            [lufs] { clickButton (lufs->getPauseButton()); }, { NodeNa::lufsPlay } });
                    }

                    const auto time = (clickNodeNa (rig, NodeNa::lufsIntegrationTime) + 1 + pick (3)) % 4;
                    std::vector<int> acts { NodeNa::lufsIntegrationTime };

                    if (measures)
                        acts.push_back (NodeNa::lufsPlay);

                    clicks.push_back ({ "integration time", "integration time " + std::to_string (time) + where,
                                        [lufs, time]
                                        {
                                            lufs->getPanel().integrationTime.setSelectedIndex (time, true);
                                            qs::test::pumpPendingMessages();
                                        },
                                        acts });
                }
                else if (auto* levels = m->levels (side))
                {
                    clicks.push_back ({ "clip reset", "clip reset" + where, [levels] { clickPress (levels->getResetClipsButton(), { 95.0f, 20.0f }); },
                                        { NodeNa::resetLevel } });
                }
                else if (auto* dorrough = m->dorrough (side))
                {
                    // Both Dorrough screens of a main share the trigger: one click, one reset of a
                    // node that both show.
                    clicks.push_back ({ "held-peak reset", "held-peak reset" + where, [dorrough] { clickButton (dorrough->getResetButton()); },
                                        { NodeNa::dorrResetPeakHold } });
                }
            }
        }

        for (auto& c : clicks)
            std::sort (c.acts.begin(), c.acts.end());

        return clicks;
    };

    for (int step = 0; step < 300; ++step)
    {
        std::string what;
        std::vector<int> expected;
        auto clicked = false;
        const auto roll = pick (100);

        if (roll < 45)
        {
            auto clicks = clicksOffered();

            if (! clicks.empty())
            {
                // Every kind of click as often as another, wherever the screens offer it.
                std::vector<std::string> kinds;

                for (const auto& c : clicks)
                    if (std::find (kinds.begin(), kinds.end(), c.kind) == kinds.end())
                        kinds.push_back (c.kind);

                const auto kind = kinds[static_cast<std::size_t> (pick (static_cast<int> (kinds.size())))];
                std::vector<Click*> ofKind;

                for (auto& c : clicks)
                    if (c.kind == kind)
                        ofKind.push_back (&c);

                auto& click = *ofKind[static_cast<std::size_t> (pick (static_cast<int> (ofKind.size())))];
                what = click.name;
                expected = click.acts;
                clicked = true;
                click.run();
            }
        }

        if (! clicked)
        {
            if (roll < 75)
            {
                auto& m = mains[static_cast<std::size_t> (mains[1] != nullptr ? pick (2) : 0)];
                what = "routing";
                routeAny (*m);
            }
            else if (roll < 80)
            {
                if (mains[1] == nullptr)
                {
                    what = "a second main";
                    mains[1] = std::make_unique<ClickMain> (rig, animator);
                    routeAny (*mains[1]);
                }
                else
                {
                    what = "the second main goes";
                    mains[1].reset();
                }
            }
            else if (roll < 87)
            {
                auto& m = mains[static_cast<std::size_t> (mains[1] != nullptr ? pick (2) : 0)];
                what = "a main made again";
                m->madeAgain();
            }
            else if (roll < 93)
            {
                what = "a node state load";
                clickLoadNodeState (rig);
            }
            else if (roll < 97)
            {
                what = "the node attaches again";
                clickStallNode (rig, livingMains());
            }
            else
            {
                what = "the segment closes";
                clickReattachNode (rig);
            }
        }

        settle();
        ASSERT_EQ (log.take(), expected) << "step " << step << ": " << what;
    }

    for (auto& m : mains)
        m.reset();
}
