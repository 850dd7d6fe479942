// What a main plug-in asks of a node holds until that main's user changes it: a real node whose host
// sets its state again (its own, or the one a clone was made from) keeps every request in its slot
// and measures on, and a main whose request is taken from the node's slot by any other means asks
// again within its next one-second tick. A real main (screen of loudness, levels or K-meter on the
// left side), segment and node; the main's tick runs every 60 frames of 1/60 s, as its timer does.

#include "Dialwise/DwisNa.h"
#include "Dialwise/screens/QSDW_LufsScr.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "DialwiseNode/DwisNodeParamsManager.h"
#include "tests/Dialwise/link/LiveNodeRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using qs::test::LiveNodeRig;
using HoldKinds = juce::qs::dsp_meter::MeterKindBits;

/** A kind a screen shows of the node, and what the main shows of it. */
struct HoldKind
{
    const char* name;
    int screenType;
    int entry; // of the left side
    std::uint16_t kind;
    float loud; // what the screen shows of the -12 dBFS tone (dB)
};

const HoldKind holdKinds[] {
    { "Loudness", 7, DwisNa::lufsEntryALeft, HoldKinds::loudness, -12.0f },
    { "Levels", 4, 400, HoldKinds::levels, -12.0f },
    { "Kmeter", 3, 398, HoldKinds::kMeter, -3.0f }, // RMS on the K-12 scale
};

/** The main's left screen shows `kind` of a node of the rig (the first unless told). Every frame
    runs the nodes manager's delayed calls, and every 60th its one-second tick; frames note whether
    the node that is shown was asked for the kind at each of them. */
struct HoldRig : LiveNodeRig
{
    /** `beforeShown` runs once the nodes are there, before the screen shows one. */
    HoldRig (const std::string& testName, const HoldKind& k, bool showSecondNode = false,
             const std::function<void (HoldRig&)>& beforeShown = {})
        : LiveNodeRig (testName), kind (k)
    {
        show (0, kind.screenType);

        if (kind.kind == HoldKinds::loudness)
        {
            auto calls = std::make_unique<qs::test::ManualDelayedCalls>();
            screenCalls = calls.get();
            screen = std::make_unique<QSDW_LufsScr> (*main, animator, 7, 0, std::move (calls));
            screen->setBounds (0, 0, 800, 480);
            screen->setVisible (true);
        }

        if (showSecondNode)
            addSecondNode (1.0f);

        everyFrame.push_back ([this] (double seconds)
        {
            calls.advance (static_cast<int> (std::lround (seconds * 1000.0)));

            if (++frameNumber % 60 == 0)
                manager().timerCallback();

            if (watching && (shownNode().getRequestedMask() & kind.kind) == 0)
                ++framesUnasked;
        });

        if (beforeShown)
            beforeShown (*this);

        routeTo (kind.entry, shownNode().getShmWriter().getCurrentId());
    }

    ~HoldRig() { screen.reset(); }

    DwisNodePluginInstance& shownNode() { return secondNode != nullptr ? *secondNode : *node; }

    /** What the screen shows of the node: the momentary loudness, the level or the K-meter's RMS
        of the left channel (dB). */
    float shown()
    {
        if (kind.kind == HoldKinds::loudness)
            return screen->getDisplay().getShownData().momentary;

        auto* pipeline = manager().getPipeline (kind.entry);
        float value = -200.0f;

        if (auto* levels = dynamic_cast<ShmPipeline_LVL*> (pipeline))
            levels->getKindUpdater().readNewest ([&value] (const auto& r, double) { value = r.level[0]; });
        else if (auto* kmeter = dynamic_cast<ShmPipeline_KMTR*> (pipeline))
            kmeter->getKindUpdater().readNewest ([&value] (const auto& r, double) { value = r.rms[0]; });

        return value;
    }

    /** The main's request entry in the shown node's slot, or -1. */
    int mainsEntry()
    {
        const auto slot = shownNode().getShmWriter().getSlot();

        for (int j = 0; j < juce::ShmLayout::numEntries; ++j)
            if (nodeSide.access().subscriberId (slot, j) == manager().getOwnInstanceId())
                return j;

        return -1;
    }

    /** Whether the shown node reads this main asking it for the kind. */
    bool mainAsks()
    {
        const auto slot = shownNode().getShmWriter().getSlot();
        const auto entry = mainsEntry();

        if (entry < 0 || ! nodeSide.access().isEntryActive (slot, entry))
            return false;

        const auto body = nodeSide.access().readRequestBody (slot, entry);
        return body.has_value() && (body->enableMask() & kind.kind) != 0;
    }

    /** The -12 dBFS tone for 3 s: what the screen shows then. */
    float loudTone()
    {
        tones ({ { -12.0, 3.0 } });
        return shown();
    }

    /** The -30 dBFS tone for two of the main's ticks, from now on with every frame watched. */
    void quietToneWatched()
    {
        watching = true;
        tones ({ { -30.0, 2.0 } });
    }

    /** After `quietToneWatched`: the node measured on, asked throughout, and the screen shows the
        quiet tone (18 dB below `loud`). */
    void expectTheScreenFollowsTheQuietTone (float loud, const std::string& when)
    {
        EXPECT_EQ (framesUnasked, 0) << when << ": frames at which the node was asked for nothing of the kind";
        EXPECT_NE (shownNode().getRequestedMask() & kind.kind, 0) << when;
        EXPECT_TRUE (mainAsks()) << when;
        EXPECT_NEAR (shown(), loud - 18.0f, 0.5f) << when << " (the loud tone read " << loud << ")";
    }

    const HoldKind& kind;
    Dwis_ScreenAnimator animator { frames, std::make_unique<qs::test::ManualDelayedCalls>() };
    std::unique_ptr<QSDW_LufsScr> screen;
    int frameNumber = 0;
    bool watching = false;
    int framesUnasked = 0;
};

juce::MemoryBlock stateOf (DwisNodePluginInstance& n)
{
    juce::MemoryBlock state;
    n.getStateInformation (state);
    return state;
}

void setState (DwisNodePluginInstance& n, const juce::MemoryBlock& state)
{
    n.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    qs::test::pumpPendingMessages();
}

/** Which state the shown node's host sets again. */
struct HoldLoad
{
    const char* name;
    bool showSecondNode;
    std::function<juce::MemoryBlock (HoldRig&)> earlier; // before the screen shows a node
    std::function<juce::MemoryBlock (HoldRig&, const juce::MemoryBlock& earlier)> state;
};

const HoldLoad holdLoads[] {
    // Undo, a compare, a preset saved just now.
    { "ItsStateOfNow", false, [] (HoldRig&) { return juce::MemoryBlock(); },
      [] (HoldRig& rig, const juce::MemoryBlock&) { return stateOf (rig.shownNode()); } },

    // A state saved before any main asked the node for anything (a preset, a project's state set
    // anew): it names no kind for the node to measure.
    { "ItsStateFromBeforeItWasShown", false, [] (HoldRig& rig) { return stateOf (*rig.node); },
      [] (HoldRig&, const juce::MemoryBlock& earlier) { return earlier; } },

    // A duplicated track's node: a clone of the first node, which lives on (it was made from the
    // first node's state). Its host sets it again to the state it was made from, which names the
    // first node's id.
    { "TheStateACloneWasMadeFrom", true, [] (HoldRig& rig)
      {
          auto made = stateOf (*rig.node);
          setState (*rig.secondNode, made);
          EXPECT_TRUE (rig.secondNode->getShmWriter().isCloned());
          return made;
      },
      [] (HoldRig&, const juce::MemoryBlock& earlier) { return earlier; } },

    // Another track's node lives on; its preset (its state) goes into the shown node: settings, not
    // another node to show.
    { "ALiveNodesPreset", true, [] (HoldRig& rig) { return stateOf (*rig.node); },
      [] (HoldRig&, const juce::MemoryBlock& earlier) { return earlier; } },

    // A preset file of a node of another project, whose id no node carries here.
    { "APresetOfANodeNotHere", false, [] (HoldRig&) { return juce::MemoryBlock(); },
      [] (HoldRig& rig, const juce::MemoryBlock&)
      {
          const auto own = stateOf (rig.shownNode());
          auto tree = DwisNodeParamsManager::readNodeState (own.getData(), static_cast<int> (own.getSize()));
          tree.setProperty ("SHM_NODE_INSTANCE_ID", static_cast<int> (0x5EED0068u), nullptr);
          tree.setProperty ("SHM_NODE_INSTANCE_LABEL", "Elsewhere", nullptr);
          juce::MemoryOutputStream other;
          tree.writeToStream (other);
          return other.getMemoryBlock();
      } },
};

struct HoldLoadCase
{
    const HoldKind* kind;
    const HoldLoad* load;
};

std::vector<HoldLoadCase> holdLoadCases()
{
    std::vector<HoldLoadCase> cases;

    for (const auto& kind : holdKinds)
        for (const auto& load : holdLoads)
            cases.push_back ({ &kind, &load });

    return cases;
}

class NodeStateLoadKeepsRequests : public ::testing::TestWithParam<HoldLoadCase>
{
};

/** What takes the main's request from the node's slot, other than the main's own user. */
struct HoldLoss
{
    const char* name;
    std::function<void (HoldRig&, int slot, int entry)> take;
};

const HoldLoss holdLosses[] {
    { "EntryLeft",
      [] (HoldRig& rig, int slot, int entry) { rig.nodeSide.access().leaveEntry (slot, entry, rig.manager().getOwnInstanceId()); } },

    { "EntryTakenByAnotherSubscriber",
      [] (HoldRig& rig, int slot, int entry)
      {
          auto access = rig.nodeSide.access();
          access.leaveEntry (slot, entry, rig.manager().getOwnInstanceId());
          EXPECT_EQ (access.registerSubscriber (slot, 0x7A7A7A7Au), entry);
      } },

    { "BodyEmptied",
      [] (HoldRig& rig, int slot, int entry)
      { rig.nodeSide.access().writeRequestBody (slot, entry, rig.manager().getOwnInstanceId(), juce::ShmRequestBody {}); } },

    { "EntryGoneStale",
      [] (HoldRig& rig, int, int)
      {
          // Nobody wrote the entry for longer than its lifetime (the main's reader thread held up,
          // the clock moved on): the node no longer reads it.
          rig.segmentClock.advanceSeconds (301);
          rig.heartbeats();
          rig.tickNode();
      } },
};

struct HoldLossCase
{
    const HoldKind* kind;
    const HoldLoss* loss;
};

std::vector<HoldLossCase> holdLossCases()
{
    std::vector<HoldLossCase> cases;

    for (const auto& kind : holdKinds)
        for (const auto& loss : holdLosses)
            cases.push_back ({ &kind, &loss });

    return cases;
}

class MainAsksAgain : public ::testing::TestWithParam<HoldLossCase>
{
};

} // namespace

// The screen shows the node's -12 dBFS tone; the node's host sets the node's state (its own, or
// another node's preset); the tone drops to -30 dBFS. The node keeps its id, name, slot and every
// request in it: it is asked for the kind at every frame, and within two of the main's ticks the
// screen shows the quiet tone.
TEST_P (NodeStateLoadKeepsRequests, TheNodeMeasuresOnAndTheScreenFollowsIt)
{
    const auto& kind = *GetParam().kind;
    const auto& load = *GetParam().load;
    juce::MemoryBlock earlier;
    HoldRig rig ("HoldLoad", kind, load.showSecondNode, [&] (HoldRig& r) { earlier = load.earlier (r); });
    ASSERT_TRUE (rig.mainAsks());

    auto& node = rig.shownNode();
    const auto id = node.getShmWriter().getCurrentId();
    const auto slot = node.getShmWriter().getSlot();
    const auto entry = rig.mainsEntry();
    const auto name = node.getShmWriter().getDisplayName();

    const auto loud = rig.loudTone();
    ASSERT_NEAR (loud, kind.loud, 0.5f);

    setState (node, load.state (rig, earlier));
    EXPECT_EQ (node.getShmWriter().getCurrentId(), id);
    EXPECT_EQ (node.getShmWriter().getSlot(), slot);
    EXPECT_EQ (rig.mainsEntry(), entry);
    EXPECT_EQ (node.getShmWriter().getDisplayName(), name);

    rig.quietToneWatched();
    rig.expectTheScreenFollowsTheQuietTone (loud, "after the load");
    EXPECT_EQ (rig.entryId (kind.entry), id) << "the screen shows the node it showed";

    // What the node saves now names the node it is.
    setState (node, stateOf (node));
    EXPECT_EQ (node.getShmWriter().getCurrentId(), id);
}

INSTANTIATE_TEST_SUITE_P (Loads, NodeStateLoadKeepsRequests, ::testing::ValuesIn (holdLoadCases()),
                          [] (const auto& info) { return std::string (info.param.kind->name) + info.param.load->name; });

// The main's request is taken from the node's slot behind its back: within its next tick the main
// asks again (the node reads it at once), and the screen follows the node's tone.
TEST_P (MainAsksAgain, WithinASecondOfLosingItsRequest)
{
    const auto& kind = *GetParam().kind;
    HoldRig rig ("HoldLoss", kind);
    const auto loud = rig.loudTone();
    ASSERT_NEAR (loud, kind.loud, 0.5f);
    const auto slot = rig.node->getShmWriter().getSlot();
    const auto entry = rig.mainsEntry();
    ASSERT_GE (entry, 0);

    GetParam().loss->take (rig, slot, entry);

    // Up to one tick: the node may hear nothing of this main until then.
    rig.tones ({ { -30.0, 1.0 } });
    EXPECT_TRUE (rig.mainAsks()) << "a tick later";
    EXPECT_NE (rig.node->getRequestedMask() & kind.kind, 0) << "a tick later";

    rig.quietToneWatched();
    rig.expectTheScreenFollowsTheQuietTone (loud, "two ticks later");
}

INSTANTIATE_TEST_SUITE_P (Losses, MainAsksAgain, ::testing::ValuesIn (holdLossCases()),
                          [] (const auto& info) { return std::string (info.param.kind->name) + info.param.loss->name; });

// The loudness screen's entries A and B both name the node and share the side's pipeline; B is
// cleared (a state or preset that names no node there) while A still shows the node: the node stays
// asked for loudness at every frame, the pipeline stays on the reader thread, and the screen follows
// the node's tone.
TEST (MainAsksOnForWhatItShows, WhenTheLoudnessEntryBesideTheShownOneIsCleared)
{
    HoldRig rig ("HoldEntryB", holdKinds[0]);
    rig.route (DwisNa::lufsEntryALeft + 1, rig.nodeId());
    const auto loud = rig.loudTone();
    ASSERT_NEAR (loud, -12.0f, 0.5f);

    rig.clear (DwisNa::lufsEntryALeft + 1);
    rig.quietToneWatched();
    EXPECT_TRUE (rig.manager().getWorker().isListed (rig.manager().getPipeline (DwisNa::lufsEntryALeft)));
    rig.expectTheScreenFollowsTheQuietTone (loud, "after B was cleared");
}

// The user routes the loudness screen from the node to the own input: the main asks the node for no
// more loudness, also once the side shows another kind and loudness again (the side's pipeline stays
// bound to the node it showed last, which is asked for nothing).
TEST (MainAsksNothingOfANodeItNoLongerShows, WhenItsSideShowsLoudnessAgain)
{
    HoldRig rig ("HoldOwnAgain", holdKinds[0]);
    ASSERT_TRUE (rig.mainAsks());

    rig.routeToOwnInput (DwisNa::lufsEntryALeft);
    rig.tones ({ { -12.0, 1.5 } });
    ASSERT_FALSE (rig.mainAsks());

    rig.show (0, 4);
    rig.tones ({ { -12.0, 0.5 } });
    rig.show (0, 7);
    rig.tones ({ { -12.0, 1.5 } });
    EXPECT_FALSE (rig.mainAsks());
    EXPECT_EQ (rig.node->getRequestedMask() & HoldKinds::loudness, 0);
}

// The user routes the loudness screen from one node to another while the other side's K-meter entry
// names the first node and that side shows levels (the K-meter's pipeline is not read, its binding and
// request stay): the first node is asked for no more loudness (what the screen did on the way, showing
// the new source's state, asks nothing of the node it showed before, and a request for less reaches
// the node whether or not the main reads it).
TEST (MainAsksNothingOfANodeItNoLongerShows, WhenItsScreenShowsAnotherNode)
{
    HoldRig rig ("HoldOtherNode", holdKinds[0], true);
    const auto first = rig.node->getShmWriter().getCurrentId();
    rig.show (1, 3);
    rig.routeTo (399, first);
    rig.show (1, 4);
    rig.routeTo (DwisNa::lufsEntryALeft, first);
    rig.tones ({ { -12.0, 1.5 } });
    ASSERT_NE (rig.node->getRequestedMask() & HoldKinds::loudness, 0);

    rig.routeTo (DwisNa::lufsEntryALeft, rig.secondNodeId());
    rig.tones ({ { -12.0, 1.5 } });
    EXPECT_EQ (rig.node->getRequestedMask() & HoldKinds::loudness, 0);
    EXPECT_NE (rig.secondNode->getRequestedMask() & HoldKinds::loudness, 0);
}

// A hub reset (the main asks every node to let go, each attaches again at its next tick, and the main
// routes its screens again) while the screen shows a duplicated track's node, a clone of a node that
// lives on: the clone comes back under the id it runs under, still the clone it was, and the screen
// shows it again.
TEST (NodeAttachingAgainKeepsItsIdentity, ACloneShownByAScreenAfterAHubReset)
{
    HoldRig rig ("HoldCloneReset", holdKinds[0], true, [] (HoldRig& r)
    {
        juce::MemoryBlock made;
        r.node->getStateInformation (made);
        setState (*r.secondNode, made);
    });
    auto& clone = *rig.secondNode;
    const auto id = clone.getShmWriter().getCurrentId();
    ASSERT_TRUE (clone.getShmWriter().isCloned());
    const auto loud = rig.loudTone();

    // The main's user resets the hub; its phases run on the main's ticks.
    rig.manager().resetHub();
    rig.tones ({ { -30.0, 7.0 } });
    EXPECT_EQ (clone.getShmWriter().getCurrentId(), id);
    EXPECT_TRUE (clone.getShmWriter().isCloned());
    EXPECT_EQ (clone.getShmWriter().getParentIdOfClone(), rig.nodeId());
    EXPECT_TRUE (rig.mainAsks()) << "a tick later";

    rig.quietToneWatched();
    rig.expectTheScreenFollowsTheQuietTone (loud, "two ticks later");
}
