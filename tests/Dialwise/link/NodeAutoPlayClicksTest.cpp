// A click of AUTO on a screen that shows a real node reaches the node once, whatever auto play this
// main plug-in asked of the node before: the main, the segment and the node as they run. The button
// shows the node's auto play as the node publishes it, not the click. A choice of integration time
// that this main made before reaches a node whose time another main changed since.

#include "DialwiseNode/DwisNodeNa.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/link/NodeAutoPlaySteps.h"
#include "tests/Dialwise/screens/LufsLiveScreenRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using AutoClickRig = qs::test::LufsLiveScreenRig;
using AutoClickPlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

double autoClickMeasuredMs (AutoClickRig& rig)
{
    juce::qs::dsp_meter::MData_LUFS measured;
    rig.node->getLufsPipeline().engine().readNewest ([&measured] (const auto& newest, double) { measured = newest; });
    return measured.measuredTime;
}

struct AutoClickCase
{
    const char* name;
    bool reopened; // the host project was opened again after the node's user turned AUTO off
};

class NodeAutoPlayClick : public ::testing::TestWithParam<AutoClickCase>
{
};

} // namespace

// The node's user turned its AUTO off on a main plug-in that is gone; this main's left screen (own
// AUTO on, as every side starts, which it offers the node when it first shows it) shows the node.
TEST_P (NodeAutoPlayClick, ReachesANodeWhoseUserTurnedItOffAndTheButtonShowsTheNodes)
{
    const auto& c = GetParam();
    qs::test::FakePlayHead nodeHost;
    AutoClickRig rig (std::string ("NodeAutoPlayClick") + c.name, false);
    qs::test::anotherMainsUserTurnsNodeAutoPlayOff (rig);

    if (HasFatalFailure())
        return;

    if (c.reopened)
    {
        juce::MemoryBlock saved;
        rig.node->getStateInformation (saved);
        qs::test::reopenNodeFromState (rig, saved);
    }

    rig.node->setPlayHead (&nodeHost);
    rig.everyFrame.push_back ([&rig] (double) { rig.node->takeOverPlayState(); });
    rig.routeToNode (DwisNa::lufsEntryALeft);
    ASSERT_TRUE (rig.silenceUntil ([&rig] { return AutoClickRig::nodeAnswered (*rig.main, DwisNa::lufsEntryALeft, 0x0010); }));
    rig.silence (2.0 / 60.0); // the screen takes the report in a posted call

    auto& button = rig.screen->getAutoButton();
    ASSERT_FALSE (qs::test::nodeAutoPlayOf (rig));
    ASSERT_FALSE (button.getToggleState()) << "the screen shows the node's AUTO";

    AutoClickRig::click (button);
    EXPECT_FALSE (button.getToggleState()) << "the node has not taken the click yet";
    EXPECT_TRUE (rig.silenceUntil ([&] { return qs::test::nodeAutoPlayOf (rig) && button.getToggleState(); }))
        << "node " << qs::test::nodeAutoPlayOf (rig) << ", button " << button.getToggleState();

    // The node follows its host from then on.
    nodeHost.isPlaying = true;
    rig.tones ({ { -12.0, 2.0 } });
    EXPECT_EQ (rig.node->getLufsPlayState(), static_cast<int> (AutoClickPlayState::PLAYING));
    EXPECT_GT (autoClickMeasuredMs (rig), 1900.0);
    nodeHost.isPlaying = false;
    rig.silence (0.2);

    // A user who clicks twice before the node publishes: each click asks for what the button shows
    // the other way, off.
    AutoClickRig::click (button);
    AutoClickRig::click (button);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE (rig.silenceUntil ([&] { return ! qs::test::nodeAutoPlayOf (rig) && ! button.getToggleState(); }))
        << "node " << qs::test::nodeAutoPlayOf (rig) << ", button " << button.getToggleState();

    EXPECT_TRUE (static_cast<bool> (rig.params().getNaValue (370))) << "the own input's AUTO";

    rig.everyFrame.clear();
    rig.node->setPlayHead (nullptr);
}

INSTANTIATE_TEST_SUITE_P (Nodes, NodeAutoPlayClick,
                          ::testing::Values (AutoClickCase { "TurnedOffOnAMainThatIsGone", false },
                                             AutoClickCase { "ReopenedFromItsState", true }),
                          [] (const auto& info) { return std::string (info.param.name); });

// This main's user chose 20 s for the node; another main's user 5 s since; this main's user chooses
// 20 s again, which this main asked before: the node takes it.
TEST (NodeAutoPlayClick, AnIntegrationTimeThisMainChoseBeforeReachesANodeThatHasAnotherSince)
{
    AutoClickRig rig ("NodeIntegrationTimeAgain", true);
    auto& time = rig.screen->getPanel().integrationTime;
    const auto nodeTime = [&rig] { return juce::QsParamsManager::naValueAsInt (rig.nodeNa (DwisNodeNa::lufsIntegrationTime)); };

    time.setSelectedIndex (2, true);
    rig.silence (0.3);
    ASSERT_EQ (nodeTime(), 2);

    {
        qs::test::LiveSecondMain other (rig);
        other.params().selectScreenMeterType (0, 7);
        Dwis_ScreenAnimator animator (rig.frames, std::make_unique<qs::test::ManualDelayedCalls>());
        QSDW_LufsScr screen (*other.main, animator, 7, 0, std::make_unique<qs::test::ManualDelayedCalls>());
        other.params().setNaParam (nullptr, DwisNa::lufsEntryALeft, AutoClickRig::entryFor (rig.nodeId()));
        rig.silence (0.3);
        screen.getPanel().integrationTime.setSelectedIndex (1, true);
        rig.silence (0.3);
        ASSERT_EQ (nodeTime(), 1);
    }

    rig.silence (0.3);
    ASSERT_EQ (time.getValue(), 1) << "the screen shows the node's time";

    time.setSelectedIndex (2, true);
    rig.silence (0.3);
    EXPECT_EQ (nodeTime(), 2);
    EXPECT_EQ (time.getValue(), 2);
}

// A node whose AUTO no user set takes the AUTO of the screen that shows it now: this main's screen
// gave the node its own AUTO (on) when it first showed it; its user turned the own input's AUTO off
// since; the node came back from its state (its user never set its AUTO) and the screen shows it again.
TEST (NodeAutoPlayClick, ANodeWhoseUserNeverSetItTakesTheAutoOfTheScreenThatShowsItNow)
{
    AutoClickRig rig ("NodeAutoPlayShownNow", true);
    auto& button = rig.screen->getAutoButton();
    ASSERT_TRUE (qs::test::nodeAutoPlayOf (rig)) << "given by the screen";

    rig.routeToOwnInput (DwisNa::lufsEntryALeft);
    rig.silence (0.3);
    AutoClickRig::click (button);
    ASSERT_FALSE (static_cast<bool> (rig.params().getNaValue (370)));

    juce::MemoryBlock saved;
    rig.node->getStateInformation (saved);
    qs::test::reopenNodeFromState (rig, saved);
    ASSERT_FALSE (rig.node->getShmWriter().isAutoPlaySetByUser());

    rig.routeToNode (DwisNa::lufsEntryALeft);
    rig.silence (0.3);
    EXPECT_FALSE (qs::test::nodeAutoPlayOf (rig));
    EXPECT_FALSE (button.getToggleState());
}

// No screen shows the node's loudness (its side shows levels, its loudness entry still names the
// node): a node that comes back from a state whose user never set its AUTO keeps the state's until a
// screen shows it again, and then takes that screen's.
TEST (NodeAutoPlayClick, ANodeThatNoScreenShowsTakesNoAutoUntilOneDoes)
{
    AutoClickRig rig ("NodeAutoPlayUnshown", false);
    const auto untouched = [&rig]
    {
        juce::MemoryBlock state;
        rig.node->getStateInformation (state);
        return state;
    }();
    ASSERT_FALSE (qs::test::nodeAutoPlayOf (rig));

    rig.routeToNode (DwisNa::lufsEntryALeft);
    rig.silence (0.3);
    ASSERT_TRUE (qs::test::nodeAutoPlayOf (rig)) << "given by the screen";

    rig.show (0, 4);
    rig.silence (0.5);
    rig.node->setStateInformation (untouched.getData(), static_cast<int> (untouched.getSize()));
    qs::test::pumpPendingMessages();
    rig.silence (1.2);
    EXPECT_FALSE (qs::test::nodeAutoPlayOf (rig));

    rig.show (0, 7);
    rig.silence (0.3);
    EXPECT_TRUE (qs::test::nodeAutoPlayOf (rig));
}
