// A node's loudness auto play is its user's: a real node whose state was saved before any main plug-in
// showed it takes, when it comes back from that state, the AUTO of the first loudness screen that
// shows it, as a node inserted afresh does, and follows its host; one whose user turned AUTO off
// keeps it off. The screen and the unit show what the node has.

#include "Dialwise/screens/QSDW_LufsScr.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "DialwiseNode/DwisNodeNa.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/hid/SimulatedUnitLink.h"
#include "tests/Dialwise/link/NodeAutoPlaySteps.h"
#include "tests/Dialwise/screens/LufsLiveScreenRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using LoadedAutoRig = qs::test::LufsLiveScreenRig;
using LoadedAutoPlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

constexpr int loadedAutoEntryId = 416;

struct LoadedAutoCase
{
    const char* name;
    bool userTurnedAutoOff; // before the state was saved
};

class NodeLoadedAutoPlay : public ::testing::TestWithParam<LoadedAutoCase>
{
};

} // namespace

// The main's left loudness screen (AUTO on, as every side starts) shows the node for the first time
// after the node came back from its state, and the node's host plays.
TEST_P (NodeLoadedAutoPlay, TakesTheScreensAutoUnlessItsUserSetIt)
{
    const auto& c = GetParam();
    qs::test::FakePlayHead nodeHost;
    LoadedAutoRig rig (std::string ("NodeLoadedAuto") + c.name, false);
    ASSERT_TRUE (static_cast<bool> (rig.params().getNaValue (370)));

    if (c.userTurnedAutoOff)
        qs::test::anotherMainsUserTurnsNodeAutoPlayOff (rig);

    if (HasFatalFailure())
        return;

    juce::MemoryBlock saved;
    rig.node->getStateInformation (saved);
    qs::test::reopenNodeFromState (rig, saved);
    rig.node->setPlayHead (&nodeHost);
    rig.everyFrame.push_back ([&rig] (double) { rig.node->takeOverPlayState(); });

    rig.params().setNaParam (nullptr, DwisNa::preparedToPlay, true);
    qs::test::SimulatedUnitLink unit (*rig.main, rig.engineClock);
    ASSERT_TRUE (unit.connect());
    rig.everyFrame.push_back ([&unit] (double)
    {
        unit.statusReport();
        qs::test::pumpPendingMessages();
    });

    nodeHost.isPlaying = true;
    rig.route (loadedAutoEntryId, rig.nodeId());
    rig.tones ({ { -12.0, 2.0 } });

    const auto follows = ! c.userTurnedAutoOff;
    const auto state = follows ? LoadedAutoPlayState::PLAYING : LoadedAutoPlayState::READY;
    juce::qs::dsp_meter::MData_LUFS measured;
    rig.node->getLufsPipeline().engine().readNewest ([&measured] (const auto& newest, double) { measured = newest; });

    EXPECT_EQ (qs::test::nodeAutoPlayOf (rig), follows);
    EXPECT_EQ (rig.node->getLufsPlayState(), static_cast<int> (state));

    if (follows)
    {
        EXPECT_GT (measured.measuredTime, 1500.0);
    }
    else
    {
        EXPECT_EQ (measured.measuredTime, 0.0);
    }

    auto& s = *rig.screen;
    EXPECT_EQ (s.getAutoButton().getToggleState(), follows) << "the screen shows the node's AUTO";
    EXPECT_EQ (s.getAppliedPlayState(), static_cast<int> (state));
    EXPECT_EQ (unit.display.sides[0].loudness.messageB, follows ? "PLAYING" : "READY");
    EXPECT_TRUE (static_cast<bool> (rig.params().getNaValue (370))) << "the own input's AUTO";

    rig.everyFrame.clear();
    rig.node->setPlayHead (nullptr);
}

INSTANTIATE_TEST_SUITE_P (States, NodeLoadedAutoPlay,
                          ::testing::Values (LoadedAutoCase { "NeverShown", false },
                                             LoadedAutoCase { "UserTurnedAutoOff", true }),
                          [] (const auto& info) { return std::string (info.param.name); });
