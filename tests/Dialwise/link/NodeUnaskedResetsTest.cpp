// A node's resets happen only when a user clicks: after one click of a reset control on a screen
// routed to a real node, the same main's other side routed to the node, a second main showing it and
// a state load of the node reset nothing, for every kind whose request bodies carry a reset.

#include "Dialwise/screens/QSDW_DorrScr.h"
#include "Dialwise/screens/QSDW_LevelsScr.h"
#include "Dialwise/screens/QSDW_LufsScr.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "tests/Dialwise/link/LiveSecondMain.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using qs::test::LiveNodeRig;

void unaskedPress (juce::Component& c, juce::Point<float> at)
{
    c.mouseDown (qs::test::makeMouseEvent (c, at));
    c.mouseUp (qs::test::makeMouseEvent (c, at));
    qs::test::pumpPendingMessages();
}

/** The node's newest result of a pipeline, as its own engine holds it. */
template <typename Pipeline>
auto unaskedNewestOf (Pipeline& pipeline)
{
    typename Pipeline::Engine::Record r;
    pipeline.engine().readNewest ([&r] (const auto& newest, double) { r = newest; });
    return r;
}

struct UnaskedKind
{
    const char* name;
    int screenType;
    int leftEntry, rightEntry;
    std::function<std::unique_ptr<juce::Component> (LiveNodeRig&, Dwis_ScreenAnimator&)> makeScreen;
    std::function<void (LiveNodeRig&, juce::Component&)> start;        // before the click: what measures
    std::function<void (juce::Component&)> clickReset;                  // the one click
    std::function<void (LiveNodeRig&)> measure;                         // after it: what the node keeps
    std::function<double (LiveNodeRig&)> kept;                          // the value that must stay
    double resetBelow;                                                  // what a reset (and silence) leaves
};

std::unique_ptr<juce::Component> unaskedLoudnessScreen (LiveNodeRig& rig, Dwis_ScreenAnimator& animator)
{
    auto calls = std::make_unique<qs::test::ManualDelayedCalls>();
    rig.screenCalls = calls.get();
    return std::make_unique<QSDW_LufsScr> (*rig.main, animator, 7, 0, std::move (calls));
}

void unaskedPlay (LiveNodeRig&, juce::Component& screen)
{
    dynamic_cast<QSDW_LufsScr&> (screen).getPlayButton().triggerClick();
    qs::test::pumpPendingMessages();
}

QSDW_LufsComponent& unaskedDisplay (juce::Component& screen)
{
    return dynamic_cast<QSDW_LufsScr&> (screen).getDisplay();
}

juce::qs::dsp_meter::MData_LUFS unaskedLoudness (LiveNodeRig& rig)
{
    return unaskedNewestOf (rig.node->getLufsPipeline());
}

const UnaskedKind unaskedKinds[] {
    { "Loudness", 7, 416, 418, unaskedLoudnessScreen, unaskedPlay,
      [] (juce::Component& s) { dynamic_cast<QSDW_LufsScr&> (s).getResetButton().triggerClick(); qs::test::pumpPendingMessages(); },
      [] (LiveNodeRig& rig) { rig.tones ({ { -12.0, 3.0 } }); },
      [] (LiveNodeRig& rig) { return static_cast<double> (unaskedLoudness (rig).integrated); }, -100.0 },

    { "TruePeak", 7, 416, 418, unaskedLoudnessScreen, unaskedPlay,
      [] (juce::Component& s) { auto& d = unaskedDisplay (s); unaskedPress (d, d.getTruePeakMaxArea().getCentre().toFloat()); },
      [] (LiveNodeRig& rig) { rig.tones ({ { -12.0, 1.0 } }); },
      [] (LiveNodeRig& rig) { return static_cast<double> (unaskedLoudness (rig).truePeakMax); }, -100.0 },

    { "Momentary", 7, 416, 418, unaskedLoudnessScreen, unaskedPlay,
      [] (juce::Component& s) { auto& d = unaskedDisplay (s); unaskedPress (d, d.getMomentaryMaxArea().getCentre().toFloat()); },
      [] (LiveNodeRig& rig) { rig.tones ({ { -12.0, 1.0 } }); },
      [] (LiveNodeRig& rig) { return static_cast<double> (unaskedLoudness (rig).momentaryMax); }, -100.0 },

    { "LevelClip", 4, 400, 408,
      [] (LiveNodeRig& rig, Dwis_ScreenAnimator& animator) -> std::unique_ptr<juce::Component>
      {
          return std::make_unique<QSDW_LevelsScr> (QSDW_MeterContext::of (*rig.main, animator), 0);
      },
      {},
      [] (juce::Component& s) { unaskedPress (dynamic_cast<QSDW_LevelsScr&> (s).getResetClipsButton(), { 95.0f, 20.0f }); },
      [] (LiveNodeRig& rig) { rig.tones ({ { 1.0, 0.5 } }); }, // a clip, which sticks
      [] (LiveNodeRig& rig) { return static_cast<double> (unaskedNewestOf (rig.node->getLevelPipeline()).clip[0]); }, 0.5 },

    { "DorroughHeldPeak", 15, 436, 437,
      [] (LiveNodeRig& rig, Dwis_ScreenAnimator& animator) -> std::unique_ptr<juce::Component>
      {
          rig.params().setNaParam (nullptr, 505, 2); // peaks held without end
          return std::make_unique<QSDW_DorrScr> (QSDW_MeterContext::of (*rig.main, animator), 0);
      },
      {},
      [] (juce::Component& s) { dynamic_cast<QSDW_DorrScr&> (s).getResetButton().triggerClick(); qs::test::pumpPendingMessages(); },
      [] (LiveNodeRig& rig) { rig.tones ({ { -6.0, 0.5 } }); },
      [] (LiveNodeRig& rig) { return static_cast<double> (unaskedNewestOf (rig.node->getDorrPipeline()).heldPeak[0]); }, -20.0 },
};

struct UnaskedEvent
{
    const char* name;
    std::function<void (LiveNodeRig&, const UnaskedKind&, std::unique_ptr<qs::test::LiveSecondMain>&)> run;
};

const UnaskedEvent unaskedEvents[] {
    { "OtherSide",
      [] (LiveNodeRig& rig, const UnaskedKind& kind, std::unique_ptr<qs::test::LiveSecondMain>&)
      {
          rig.show (1, kind.screenType);
          rig.route (kind.rightEntry, rig.nodeId());
      } },

    { "SecondMain",
      [] (LiveNodeRig& rig, const UnaskedKind& kind, std::unique_ptr<qs::test::LiveSecondMain>& second)
      {
          second = std::make_unique<qs::test::LiveSecondMain> (rig);
          auto& params = second->params();

          if (kind.screenType == 15)
              params.setNaParam (nullptr, 505, 2); // its settings as the first main's

          params.selectScreenMeterType (0, kind.screenType);
          params.setNaParam (nullptr, kind.leftEntry, LiveNodeRig::entryFor (rig.nodeId()));
      } },

    { "NodeStateLoad",
      [] (LiveNodeRig& rig, const UnaskedKind&, std::unique_ptr<qs::test::LiveSecondMain>&)
      {
          // Undo or a track preset: the node's own state set again; the main follows the node at
          // its next tick.
          juce::MemoryBlock state;
          rig.node->getStateInformation (state);
          rig.node->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
          qs::test::pumpPendingMessages();
          rig.silence (0.5);
          rig.manager().timerCallback();
      } },
};

struct UnaskedCase
{
    const UnaskedKind* kind;
    const UnaskedEvent* event;
};

std::vector<UnaskedCase> unaskedCases()
{
    std::vector<UnaskedCase> cases;

    for (const auto& kind : unaskedKinds)
        for (const auto& event : unaskedEvents)
            cases.push_back ({ &kind, &event });

    return cases;
}

class NodeUnaskedResets : public ::testing::TestWithParam<UnaskedCase>
{
};

} // namespace

TEST_P (NodeUnaskedResets, OnlyTheClickResets)
{
    const auto& kind = *GetParam().kind;
    const auto& event = *GetParam().event;
    LiveNodeRig rig (std::string ("Unasked") + kind.name + event.name);
    Dwis_ScreenAnimator animator (rig.frames, std::make_unique<qs::test::ManualDelayedCalls>());
    rig.show (0, kind.screenType);
    auto screen = kind.makeScreen (rig, animator);
    screen->setBounds (0, 0, 800, 480);
    screen->setVisible (true);
    rig.routeToNode (kind.leftEntry);
    std::unique_ptr<qs::test::LiveSecondMain> second;

    if (kind.start)
        kind.start (rig, *screen);

    // One click: the screen's trigger is raised now, and stays so.
    rig.silence (0.5);
    kind.clickReset (*screen);
    rig.silence (0.5);

    kind.measure (rig);
    rig.silence (0.5);
    const auto measured = kind.kept (rig);
    ASSERT_GT (measured, kind.resetBelow) << "the audio left something to keep";

    event.run (rig, kind, second);
    rig.silence (2.0);
    EXPECT_NEAR (kind.kept (rig), measured, 0.3) << "nobody clicked";

    // The click still works: the node resets on the next one.
    kind.clickReset (*screen);
    rig.silence (1.0);
    EXPECT_LT (kind.kept (rig), kind.resetBelow);

    second.reset();
    screen.reset();
}

INSTANTIATE_TEST_SUITE_P (Kinds, NodeUnaskedResets, ::testing::ValuesIn (unaskedCases()),
                          [] (const auto& info) { return std::string (info.param.kind->name) + info.param.event->name; });
