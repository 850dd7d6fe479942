// A node measures each kind by the settings of a screen that shows that kind of it now, whatever else
// changed at the same moment: a screen that lets go hands it none of its own, a main's state that
// changes several settings at once brings them all, the node's own state load brings back none that
// a screen does not show, a second main's settings hold only while it shows the node (a K scale is
// read on each screen's own), a setting of a screen that no longer shows the node asks it nothing,
// and settings asked again as they were asked before reach the node.
// A real main (or two), the segment and a real node; the main's one-second tick runs every 60 frames.

#include "DialwiseNode/DwisNodeNa.h"
#include "DialwiseNode/DwisNodeParamsManager.h"
#include "tests/Dialwise/link/LiveSecondMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace
{

using qs::test::LiveNodeRig;
using qs::test::LiveSecondMain;
using SettingsKinds = juce::qs::dsp_meter::MeterKindBits;
namespace NodeNa = DwisNodeNa;

constexpr int kmeterType = 3, levelsType = 4, loudnessType = 7, dorroughType = 15;
constexpr int kmeterEntry[2] = { 398, 399 };
constexpr int loudnessEntry[2] = { 416, 418 };
constexpr int kmeterScaleParam[2] = { 24, 30 };
constexpr int loudnessTargetParam[2] = { 372, 379 };
constexpr int shortTermMinParam[2] = { 373, 380 };
constexpr int shortTermMaxParam[2] = { 374, 381 };
constexpr int k12 = 0, k20 = 2;

/** A main whose screens show the rig's node; its one-second tick runs with the frames. */
struct SettingsRig : LiveNodeRig
{
    explicit SettingsRig (const std::string& testName) : LiveNodeRig (testName)
    {
        everyFrame.push_back ([this] (double seconds)
        {
            calls.advance (static_cast<int> (std::lround (seconds * 1000.0)));

            if (++frameNumber % 60 == 0)
                manager().timerCallback();
        });
    }

    void set (int naId, const juce::var& value) { params().setNaParam (nullptr, naId, value); }

    /** The loudness settings of a side: target, short-term minimum and maximum (LU / LUFS). */
    void setLoudness (int side, double target, double shortMin, double shortMax)
    {
        set (loudnessTargetParam[side], target);
        set (shortTermMinParam[side], shortMin);
        set (shortTermMaxParam[side], shortMax);
    }

    double nodeLevel (int id) const { return static_cast<double> (nodeNa (id)); }
    int nodeInt (int id) const { return juce::QsParamsManager::naValueAsInt (nodeNa (id)); }

    /** A -12 dBFS tone for 2 s (two of the main's ticks and many of the node's). */
    void settle() { tones ({ { -12.0, 2.0 } }); }

    int frameNumber = 0;
};

/** The K-meter RMS of the left channel that a main's screen of `side` shows (dB on its scale). */
float kmeterReading (Dwis_PluginInstance& main, int side)
{
    float value = -200.0f;

    if (auto* kmeter = dynamic_cast<ShmPipeline_KMTR*> (main.getNodesManager().getPipeline (kmeterEntry[side])))
        kmeter->getKindUpdater().readNewest ([&value] (const auto& r, double) { value = r.rms[0]; });

    return value;
}

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// The RMS of a -12 dBFS sine is -15 dBFS: -3 on K-12, +5 on K-20.
constexpr float onK12 = -3.0f, onK20 = 5.0f;

} // namespace

//==============================================================================
// Both screens show the node's loudness with their own limits, the left's asked last. The right
// screen lets go (another meter, or its entry emptied): the node goes on measuring by the left's.
TEST (NodeSettingsFollowScreens, AScreenThatLetsGoHandsTheNodeNoneOfItsSettings)
{
    struct LettingGo
    {
        const char* what;
        std::function<void (SettingsRig&)> act;
    };

    const LettingGo ways[] {
        { "the right screen shows another meter", [] (SettingsRig& rig) { rig.show (1, levelsType); } },
        { "the right loudness entry is emptied", [] (SettingsRig& rig) { rig.clear (loudnessEntry[1]); } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.what);
        SettingsRig rig ("SettingsLetGo");
        rig.show (0, loudnessType);
        rig.show (1, loudnessType);
        rig.setLoudness (0, -24.0, -31.0, -13.0);
        rig.setLoudness (1, -18.0, -25.0, -10.0);
        rig.routeToNode (loudnessEntry[1]);
        rig.routeToNode (loudnessEntry[0]);
        rig.settle();
        ASSERT_DOUBLE_EQ (rig.nodeLevel (NodeNa::lufsTarget), -24.0) << "the left screen asked last";

        way.act (rig);
        rig.settle();

        EXPECT_DOUBLE_EQ (rig.nodeLevel (NodeNa::lufsTarget), -24.0);
        EXPECT_DOUBLE_EQ (rig.nodeLevel (NodeNa::lufsShortMin), -31.0);
        EXPECT_DOUBLE_EQ (rig.nodeLevel (NodeNa::lufsShortMax), -13.0);
        EXPECT_NE (rig.node->getRequestedMask() & SettingsKinds::loudness, 0) << "the left screen still shows it";
    }
}

// The node feeds the left K-meter and the right loudness screen. The user sets K-20 and another
// loudness target; the host then gives the main its earlier state (a project's state set anew, an
// undo) or the user loads a preset of it: the node measures by both settings of that state.
TEST (NodeSettingsFollowScreens, AMainsStateThatChangesSeveralSettingsBringsThemAllToTheNode)
{
    struct Load
    {
        const char* what;
        bool presetFile;
    };

    for (const auto load : { Load { "the host sets the state", false }, Load { "a preset file", true } })
    {
        SCOPED_TRACE (load.what);
        SettingsRig rig ("SettingsMainState");
        rig.show (0, kmeterType);
        rig.show (1, loudnessType);
        rig.routeToNode (kmeterEntry[0]);
        rig.routeToNode (loudnessEntry[1]);
        rig.settle();
        const auto earlier = stateOf (*rig.main);
        const auto earlierTarget = rig.nodeLevel (NodeNa::lufsTarget);
        ASSERT_NEAR (kmeterReading (*rig.main, 0), onK12, 0.5f);

        rig.set (kmeterScaleParam[0], k20);
        rig.settle();
        rig.set (loudnessTargetParam[1], -16.0);
        rig.settle();
        ASSERT_EQ (rig.nodeInt (NodeNa::kmtrMode), k20);
        ASSERT_DOUBLE_EQ (rig.nodeLevel (NodeNa::lufsTarget), -16.0);

        if (load.presetFile)
        {
            const juce::TemporaryFile preset (".qsrp");
            ASSERT_TRUE (preset.getFile().replaceWithData (earlier.getData(), earlier.getSize()));
            rig.main->loadPresetFile (preset.getFile());
        }
        else
        {
            rig.main->setStateInformation (earlier.getData(), static_cast<int> (earlier.getSize()));
        }

        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! rig.params().isRestoringState(); }));
        rig.settle();

        EXPECT_EQ (rig.nodeInt (NodeNa::kmtrMode), k12);
        EXPECT_DOUBLE_EQ (rig.nodeLevel (NodeNa::lufsTarget), earlierTarget);
        EXPECT_NEAR (kmeterReading (*rig.main, 0), onK12, 0.5f);
    }
}

// The left screen shows the node's K-meter, the right its loudness. The node's host gives it a state
// saved while the left screen was on K-20 (an undo, a compare): it measures on K-12, as shown.
TEST (NodeSettingsFollowScreens, ANodesOwnStateLoadBringsBackNoSettingAScreenDoesNotShow)
{
    SettingsRig rig ("SettingsNodeState");
    rig.show (0, kmeterType);
    rig.show (1, loudnessType);
    rig.set (kmeterScaleParam[0], k20);
    rig.routeToNode (kmeterEntry[0]);
    rig.routeToNode (loudnessEntry[1]);
    rig.settle();
    ASSERT_EQ (rig.nodeInt (NodeNa::kmtrMode), k20);
    const auto onTwenty = stateOf (*rig.node);

    // K-12 again, and then a loudness setting: the main's last body is a loudness one.
    rig.set (kmeterScaleParam[0], k12);
    rig.set (loudnessTargetParam[1], -20.0);
    rig.settle();
    ASSERT_EQ (rig.nodeInt (NodeNa::kmtrMode), k12);

    rig.node->setStateInformation (onTwenty.getData(), static_cast<int> (onTwenty.getSize()));
    qs::test::pumpPendingMessages();
    rig.settle();

    EXPECT_EQ (rig.nodeInt (NodeNa::kmtrMode), k12);
    EXPECT_DOUBLE_EQ (rig.nodeLevel (NodeNa::lufsTarget), -20.0) << "the loudness screen's target too";
    EXPECT_NEAR (kmeterReading (*rig.main, 0), onK12, 0.5f);
}

// Main A shows the node on K-12, then main B on K-20: each screen reads the tone on its own scale.
// When B stops showing the node (closed, or its K-meter moved to its own input), the node measures by
// A's scale again.
TEST (NodeSettingsFollowScreens, TwoMainsReadAKmeterEachOnItsScaleAndTheOneLeftGetsItsSettingsBack)
{
    struct Leaving
    {
        const char* what;
        std::function<void (LiveSecondMain&)> act;
    };

    const Leaving ways[] {
        { "B is closed", [] (LiveSecondMain& b) { b.main.reset(); } },
        { "B's K-meter reads its own input",
          [] (LiveSecondMain& b) { b.params().setNaParam (nullptr, kmeterEntry[0], qs::test::ownEntry (*b.main)); } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.what);
        SettingsRig rig ("SettingsTwoMains");
        rig.show (0, kmeterType);
        rig.routeToNode (kmeterEntry[0]);
        rig.settle();

        LiveSecondMain b (rig);
        b.params().selectScreenMeterType (0, kmeterType);
        b.params().setNaParam (nullptr, kmeterScaleParam[0], k20);
        b.params().setNaParam (nullptr, kmeterEntry[0], qs::test::NodesManagerRig::entryFor (rig.nodeId()));
        rig.settle();

        EXPECT_EQ (rig.nodeInt (NodeNa::kmtrMode), k20) << "B asked last";
        EXPECT_NEAR (kmeterReading (*b.main, 0), onK20, 0.5f);
        EXPECT_NEAR (kmeterReading (*rig.main, 0), onK12, 0.5f) << "A reads on its own scale";

        way.act (b);
        rig.settle();

        EXPECT_EQ (rig.nodeInt (NodeNa::kmtrMode), k12);
        EXPECT_NEAR (kmeterReading (*rig.main, 0), onK12, 0.5f);
    }
}

// The left Dorrough screen showed the node, then its entry was routed to the main's own input: a
// change of the screen's scale type asks the node for nothing.
TEST (NodeSettingsFollowScreens, ADorroughScaleChangeAsksOnlyTheNodeItsEntryNames)
{
    constexpr int dorroughEntry = 436, dorroughTypeParam = 359;
    SettingsRig rig ("SettingsDorrough");
    rig.show (0, dorroughType);
    rig.routeToNode (dorroughEntry);
    rig.settle();
    ASSERT_NE (rig.node->getRequestedMask() & SettingsKinds::dorrough, 0);

    rig.routeToOwnInput (dorroughEntry);
    rig.settle();
    ASSERT_EQ (rig.node->getRequestedMask() & SettingsKinds::dorrough, 0);

    for (const auto type : { 1, 2, 0 })
    {
        rig.set (dorroughTypeParam, type);
        rig.settle();
        EXPECT_EQ (rig.node->getRequestedMask() & SettingsKinds::dorrough, 0) << "scale type " << type;
    }
}

// The right correlation screen showed the node with its phase shown, then let go (the left level
// meter still names the node); main B showed the node's correlation without. The right screen shows
// the node again, with the settings it asked before, and the left meter's mode changes at the same
// moment: the node measures by the right screen's settings, which asked last, and by them alone once
// B is closed.
TEST (NodeSettingsFollowScreens, AKindAskedAgainWithTheSettingsAskedBeforeReachesTheNode)
{
    constexpr int correlationType = 10, correlationRight = 423, phaseShownRight = 328, levelLeft = 401, levelModeLeft = 81;
    SettingsRig rig ("SettingsAskedAgain");
    const auto phaseShown = [&rig] { return rig.nodeInt (NodeNa::corrShowPhase); };
    rig.show (0, levelsType);
    rig.show (1, correlationType);
    rig.set (phaseShownRight, 1);
    rig.routeToNode (levelLeft);
    rig.routeToNode (correlationRight);
    rig.settle();
    ASSERT_EQ (phaseShown(), 1);

    rig.routeToOwnInput (correlationRight);
    rig.settle();

    LiveSecondMain b (rig);
    b.params().selectScreenMeterType (1, correlationType);
    b.params().setNaParam (nullptr, phaseShownRight, 0);
    b.params().setNaParam (nullptr, correlationRight, qs::test::NodesManagerRig::entryFor (rig.nodeId()));
    rig.settle();
    ASSERT_EQ (phaseShown(), 0) << "B asked last";

    rig.route (correlationRight, rig.nodeId());
    rig.set (levelModeLeft, 1);
    rig.settle();
    EXPECT_EQ (phaseShown(), 1) << "the right screen asked last";

    b.main.reset();
    rig.settle();
    EXPECT_EQ (phaseShown(), 1) << "only the right screen shows it";
}

// Main B shows the node's K-meter on K-20; main A then shows it on K-12 and so asked last. A's screen
// shows another meter (its entry still names the node, which it keeps asking for the kind): the node
// measures by B's scale, the one of the only screen that shows it, and by A's again once A shows it.
TEST (NodeSettingsFollowScreens, SettingsOfAKindNoScreenOfAMainShowsGiveWayToAMainThatShowsIt)
{
    SettingsRig rig ("SettingsUnshown");
    LiveSecondMain b (rig);
    b.params().selectScreenMeterType (0, kmeterType);
    b.params().setNaParam (nullptr, kmeterScaleParam[0], k20);
    b.params().setNaParam (nullptr, kmeterEntry[0], qs::test::NodesManagerRig::entryFor (rig.nodeId()));
    rig.settle();
    ASSERT_EQ (rig.nodeInt (NodeNa::kmtrMode), k20);

    rig.show (0, kmeterType);
    rig.routeToNode (kmeterEntry[0]);
    rig.settle();
    ASSERT_EQ (rig.nodeInt (NodeNa::kmtrMode), k12) << "A asked last";

    rig.show (0, levelsType);
    rig.settle();
    EXPECT_EQ (rig.nodeInt (NodeNa::kmtrMode), k20);
    EXPECT_NEAR (kmeterReading (*b.main, 0), onK20, 0.5f);
    EXPECT_NE (rig.node->getRequestedMask() & SettingsKinds::kMeter, 0);

    rig.show (0, kmeterType);
    rig.settle();
    EXPECT_EQ (rig.nodeInt (NodeNa::kmtrMode), k12) << "showing it again asks for it";
    EXPECT_NEAR (kmeterReading (*rig.main, 0), onK12, 0.5f);
    EXPECT_NEAR (kmeterReading (*b.main, 0), onK20, 0.5f);
}
