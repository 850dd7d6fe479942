// The reset controls of the main plug-in's screens reach a real node through the segment: each click
// flips a trigger, the nodes manager copies it into the node's request, and the node resets on every
// change of it, raised or released.

#include "Dialwise/link/Shm_Pipeline.h"
#include "Dialwise/screens/QSDW_DorrScr.h"
#include "Dialwise/screens/QSDW_LevelsScr.h"
#include "Dialwise/screens/QSDW_LufsScr.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "tests/Dialwise/link/LiveNodeRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

using qs::test::LiveNodeRig;
using LufsRecord = juce::qs::dsp_meter::MData_LUFS;

/** The main plug-in's view of the node's loudness (the nodes manager's reader of entry 416). */
LufsRecord nodeResetLoudnessSeenByMain (LiveNodeRig& rig)
{
    LufsRecord r;
    dynamic_cast<ShmPipeline_LUFS&> (*rig.manager().getPipeline (416)).getKindUpdater().readNewest ([&r] (const LufsRecord& newest, double)
    {
        r = newest;
    });
    return r;
}

/** What the node's own level and Dorrough readers get (its engines' responses hold there). */
template <typename Pipeline>
auto nodeResetNewestOf (Pipeline& pipeline)
{
    typename Pipeline::Engine::Record r;
    pipeline.engine().readNewest ([&r] (const auto& newest, double) { r = newest; });
    return r;
}

void nodeResetPress (juce::Component& c, juce::Point<float> at)
{
    c.mouseDown (qs::test::makeMouseEvent (c, at));
    c.mouseUp (qs::test::makeMouseEvent (c, at));
}

struct NodeResetCase
{
    const char* name;
    int screenType;
    int entryId; // the node entry of the screen's meter
    std::function<std::unique_ptr<juce::Component> (LiveNodeRig&, Dwis_ScreenAnimator&)> makeScreen;
    std::function<void (juce::Component&)> click;
    std::function<void (LiveNodeRig&)> prepare;  // settings before the first click
    std::function<void (LiveNodeRig&)> measure;  // audio that leaves something to reset
    std::function<bool (LiveNodeRig&)> isReset;  // read after a while of silence
};

std::unique_ptr<juce::Component> nodeResetLoudnessScreen (LiveNodeRig& rig, Dwis_ScreenAnimator& animator)
{
    auto calls = std::make_unique<qs::test::ManualDelayedCalls>();
    rig.screenCalls = calls.get();
    return std::make_unique<QSDW_LufsScr> (*rig.main, animator, 7, 0, std::move (calls));
}

QSDW_LufsComponent& nodeResetLoudnessDisplay (juce::Component& screen)
{
    return dynamic_cast<QSDW_LufsScr&> (screen).getDisplay();
}

const NodeResetCase nodeResetCases[] {
    { "Loudness", 7, 416, nodeResetLoudnessScreen,
      [] (juce::Component& s) { dynamic_cast<QSDW_LufsScr&> (s).getResetButton().triggerClick(); },
      {},
      [] (LiveNodeRig& rig) { rig.tones ({ { -12.0, 1.0 } }); },
      [] (LiveNodeRig& rig) { return nodeResetLoudnessSeenByMain (rig).integrated == -120.0f; } },

    { "TruePeak", 7, 416, nodeResetLoudnessScreen,
      [] (juce::Component& s)
      {
          auto& display = nodeResetLoudnessDisplay (s);
          nodeResetPress (display, display.getTruePeakMaxArea().getCentre().toFloat());
      },
      {},
      [] (LiveNodeRig& rig) { rig.tones ({ { -6.0, 1.0 } }); },
      [] (LiveNodeRig& rig) { return nodeResetLoudnessSeenByMain (rig).truePeakMax == -120.0f; } },

    { "Momentary", 7, 416, nodeResetLoudnessScreen,
      [] (juce::Component& s)
      {
          auto& display = nodeResetLoudnessDisplay (s);
          nodeResetPress (display, display.getMomentaryMaxArea().getCentre().toFloat());
      },
      {},
      [] (LiveNodeRig& rig) { rig.tones ({ { -6.0, 1.0 } }); },
      [] (LiveNodeRig& rig) { return nodeResetLoudnessSeenByMain (rig).momentaryMax == -120.0f; } },

    { "LevelClip", 4, 400,
      [] (LiveNodeRig& rig, Dwis_ScreenAnimator& animator) -> std::unique_ptr<juce::Component>
      {
          return std::make_unique<QSDW_LevelsScr> (QSDW_MeterContext::of (*rig.main, animator), 0);
      },
      [] (juce::Component& s) { nodeResetPress (dynamic_cast<QSDW_LevelsScr&> (s).getResetClipsButton(), { 95.0f, 20.0f }); },
      {},
      [] (LiveNodeRig& rig) { rig.tones ({ { 1.0, 0.5 } }); }, // a clip, which sticks
      [] (LiveNodeRig& rig) { return nodeResetNewestOf (rig.node->getLevelPipeline()).clip[0] == 0; } },

    { "DorroughHeldPeak", 15, 436,
      [] (LiveNodeRig& rig, Dwis_ScreenAnimator& animator) -> std::unique_ptr<juce::Component>
      {
          return std::make_unique<QSDW_DorrScr> (QSDW_MeterContext::of (*rig.main, animator), 0);
      },
      [] (juce::Component& s) { dynamic_cast<QSDW_DorrScr&> (s).getResetButton().triggerClick(); },
      [] (LiveNodeRig& rig) { rig.params().setNaParam (nullptr, 505, 2); }, // peaks held without end
      [] (LiveNodeRig& rig) { rig.tones ({ { -6.0, 0.5 } }); },
      [] (LiveNodeRig& rig) { return nodeResetNewestOf (rig.node->getDorrPipeline()).heldPeak[0] < -20.0f; } },
};

class NodeResetTriggers : public ::testing::TestWithParam<NodeResetCase>
{
};

} // namespace

TEST_P (NodeResetTriggers, EveryClickResetsTheNode)
{
    const auto& c = GetParam();
    LiveNodeRig rig (std::string ("NodeResetTriggers") + c.name);
    Dwis_ScreenAnimator animator (rig.frames, std::make_unique<qs::test::ManualDelayedCalls>());
    rig.show (0, c.screenType);
    auto screen = c.makeScreen (rig, animator);
    screen->setBounds (0, 0, 800, 480);
    screen->setVisible (true);
    rig.routeToNode (c.entryId);

    if (c.prepare)
        c.prepare (rig);

    // The loudness of a measurement that plays: the user starts it.
    if (auto* lufs = dynamic_cast<QSDW_LufsScr*> (screen.get()))
    {
        lufs->getPlayButton().triggerClick();
        qs::test::pumpPendingMessages();
    }

    rig.silence (0.5);

    for (int click = 1; click <= 3; ++click)
    {
        SCOPED_TRACE (click);
        c.measure (rig);
        rig.silence (1.5);
        ASSERT_FALSE (c.isReset (rig)) << "the audio left something to reset";

        c.click (*screen);
        qs::test::pumpPendingMessages();
        rig.silence (1.5);
        EXPECT_TRUE (c.isReset (rig));
    }

    screen.reset();
}

INSTANTIATE_TEST_SUITE_P (Triggers, NodeResetTriggers, ::testing::ValuesIn (nodeResetCases),
                          [] (const auto& info) { return std::string (info.param.name); });
