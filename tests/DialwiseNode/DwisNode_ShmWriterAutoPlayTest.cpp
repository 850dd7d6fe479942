// A node's loudness auto play (node NA 38) belongs to its user. The node's state says whether a user
// set it: a node loaded from a state whose user never did takes the auto play of the next main
// plug-in that shows it, as a node made afresh does; one whose user set it keeps it. A state saved
// before states said so counts as set when its auto play is on, and as never set when it is off.

#include "tests/DialwiseNode/NodeTestRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

using qs::test::NodeRig;
using Kinds = juce::qs::dsp_meter::MeterKindBits;
namespace Na = DwisNodeNa;

constexpr std::uint32_t autoPlayFirstMain = 101, autoPlayLaterMain = 202;

/** A main plug-in's loudness body that asks for `autoPlay`, read by the node at its next tick. */
void autoPlayAsk (NodeRig& rig, DwisNodePluginInstance& node, std::uint32_t main, bool autoPlay)
{
    auto settings = juce::ShmLufsSettings::nodeDefaults();
    settings.autoPlay = autoPlay ? 1 : 0;
    ASSERT_GE (rig.request (node, main, Kinds::loudness, Kinds::loudness, juce::ShmConfigCodec::encodeLufs (settings)), 0);
    NodeRig::tick (node);
}

bool autoPlayOf (const DwisNodePluginInstance& node)
{
    return static_cast<bool> (NodeRig::na (node, Na::lufsAutoPlay));
}

/** The state without what it says of the auto play, as states were saved before. */
juce::MemoryBlock autoPlayStateOfEarlierBuild (const juce::MemoryBlock& state)
{
    auto tree = DwisNodeParamsManager::readNodeState (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_TRUE (tree.hasProperty ("SHM_NODE_LUFS_AUTO_PLAY_SET"));
    tree.removeProperty ("SHM_NODE_LUFS_AUTO_PLAY_SET", nullptr);

    juce::MemoryBlock bytes;
    juce::MemoryOutputStream stream (bytes, false);
    tree.writeToStream (stream);
    return bytes;
}

struct AutoPlayCase
{
    const char* name;
    std::function<void (NodeRig&, DwisNodePluginInstance&)> before; // what happens to the node before its state is saved
    bool earlierBuild;                                               // the state loses what it says of the auto play
    bool asked;                                                      // the auto play of the main that shows the loaded node
    bool expected;                                                   // the node's auto play afterwards
};

class NodeAutoPlayFromState : public ::testing::TestWithParam<AutoPlayCase>
{
};

const AutoPlayCase autoPlayCases[] {
    // Never shown: off, as made.
    { "Untouched", [] (NodeRig&, DwisNodePluginInstance&) {}, false, true, true },
    // A screen gave it on; no user set it.
    { "GivenByAScreen", [] (NodeRig& rig, DwisNodePluginInstance& n) { autoPlayAsk (rig, n, autoPlayFirstMain, true); }, false, false, false },
    // A user turned it off (a click of AUTO: the main's bodies ask on, then off).
    { "UserTurnedOff",
      [] (NodeRig& rig, DwisNodePluginInstance& n)
      {
          autoPlayAsk (rig, n, autoPlayFirstMain, true);
          autoPlayAsk (rig, n, autoPlayFirstMain, false);
      },
      false, true, false },
    // A user turned it on.
    { "UserTurnedOn",
      [] (NodeRig& rig, DwisNodePluginInstance& n)
      {
          autoPlayAsk (rig, n, autoPlayFirstMain, false);
          autoPlayAsk (rig, n, autoPlayFirstMain, true);
      },
      false, false, true },
    { "EarlierBuildOff", [] (NodeRig&, DwisNodePluginInstance&) {}, true, true, true },
    { "EarlierBuildOn", [] (NodeRig& rig, DwisNodePluginInstance& n) { autoPlayAsk (rig, n, autoPlayFirstMain, true); }, true, false, true },
};

} // namespace

TEST_P (NodeAutoPlayFromState, TheLoadedNodeTakesTheShownAutoPlayOnlyWhenNoUserSetIt)
{
    const auto& c = GetParam();
    NodeRig rig (std::string ("nodeAutoPlay") + c.name);
    auto& first = rig.addNode();
    c.before (rig, first);

    if (HasFatalFailure())
        return;

    auto state = NodeRig::stateOf (first);
    rig.nodes.clear(); // its id is free for the node that loads its state

    if (c.earlierBuild)
        state = autoPlayStateOfEarlierBuild (state);

    auto& loaded = rig.addNode();
    NodeRig::setState (loaded, state);
    qs::test::pumpPendingMessages();

    autoPlayAsk (rig, loaded, autoPlayLaterMain, c.asked);
    EXPECT_EQ (autoPlayOf (loaded), c.expected);

    // What the loaded node has is kept from then on, whatever the main shows.
    autoPlayAsk (rig, loaded, autoPlayFirstMain, ! c.expected);
    EXPECT_EQ (autoPlayOf (loaded), c.expected);
}

INSTANTIATE_TEST_SUITE_P (States, NodeAutoPlayFromState, ::testing::ValuesIn (autoPlayCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// A load while a main plug-in shows the node (which places its request again once the node has
// attached with its loaded identity): a state whose user never set the auto play leaves the node the
// auto play of that main's screen, whatever the state held; one whose user set it, the state's.
TEST (NodeAutoPlayFromState, AStateLoadedWhileAMainShowsTheNodeKeepsTheScreensAutoPlayUnlessAUserSetIt)
{
    NodeRig rig ("nodeAutoPlayLoadShown");
    auto& node = rig.addNode();
    const auto untouched = NodeRig::stateOf (node);

    autoPlayAsk (rig, node, autoPlayFirstMain, true);
    autoPlayAsk (rig, node, autoPlayFirstMain, false);
    ASSERT_FALSE (autoPlayOf (node));
    ASSERT_TRUE (node.getShmWriter().isAutoPlaySetByUser());
    const auto turnedOff = NodeRig::stateOf (node);

    autoPlayAsk (rig, node, autoPlayFirstMain, true);
    ASSERT_TRUE (autoPlayOf (node));

    NodeRig::setState (node, untouched);
    qs::test::pumpPendingMessages();
    autoPlayAsk (rig, node, autoPlayFirstMain, true);
    EXPECT_TRUE (autoPlayOf (node));
    EXPECT_FALSE (node.getShmWriter().isAutoPlaySetByUser());

    NodeRig::setState (node, turnedOff);
    qs::test::pumpPendingMessages();
    autoPlayAsk (rig, node, autoPlayFirstMain, true);
    EXPECT_FALSE (autoPlayOf (node));
    EXPECT_TRUE (node.getShmWriter().isAutoPlaySetByUser());
}
