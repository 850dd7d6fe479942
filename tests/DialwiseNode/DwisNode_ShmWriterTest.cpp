// The node's writer, its timer tick called directly on a manual segment clock, against a main
// plug-in's view of the same segment.

#include "DialwiseNode/DwisNode_ShmWriter_CORR.h"
#include "shared/link/ShmRequestAcks.h"
#include "tests/DialwiseNode/NodeTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>

namespace
{

using qs::test::NodeRig;
using Kinds = juce::qs::dsp_meter::MeterKindBits;
namespace Na = DwisNodeNa;

int maskOf (const DwisNodePluginInstance& node)
{
    return static_cast<int> (NodeRig::na (node, Na::measureTypeFlags));
}

/** A request entry of the segment as it lies in the mapping, for writes no correct peer makes. */
juce::ShmRequestEntry& layoutEntry (NodeRig& rig, int slot, int entry)
{
    auto& layout = *reinterpret_cast<juce::ShmSegmentLayout*> (rig.main.header());
    return layout.slots[static_cast<size_t> (slot)].entries[static_cast<size_t> (entry)];
}

juce::ShmConfiguration loudnessWithTarget (float target)
{
    auto settings = juce::ShmLufsSettings::nodeDefaults();
    settings.target = target;
    return juce::ShmConfigCodec::encodeLufs (settings);
}

} // namespace

TEST (NodeWriter, TurnsTheFreshRequestsOfItsSlotIntoTheMeasuredKinds)
{
    NodeRig rig ("writerRequests");
    auto& node = rig.addNode();
    ASSERT_GE (NodeRig::slotOf (node), 0);

    NodeRig::tick (node);
    EXPECT_EQ (maskOf (node), 0x00010000) << "no subscriber";
    EXPECT_EQ (node.getRequestedMask(), Kinds::clock);

    // One fresh loudness request: the node measures loudness and takes over the configuration.
    ASSERT_GE (rig.request (node, 101, Kinds::loudness, Kinds::loudness, loudnessWithTarget (-18.0f)), 0);
    NodeRig::tick (node);
    EXPECT_EQ (maskOf (node), 0x00100000);
    EXPECT_EQ (static_cast<double> (NodeRig::na (node, Na::lufsTarget)), -18.0);
    EXPECT_TRUE (node.getLufsPipeline().isRegistered());
    EXPECT_EQ (node.getShmWriter().getMeterWriter (Kinds::loudness)->getPublishWord(), 0x00100010u);

    // A second subscriber adds its kinds; the union runs.
    rig.request (node, 202, Kinds::levels, Kinds::levels | Kinds::kMeter);
    NodeRig::tick (node);
    EXPECT_EQ (maskOf (node), (Kinds::loudness | Kinds::levels | Kinds::kMeter) << 16);
    EXPECT_TRUE (node.getKmtrPipeline().isRegistered());
}

TEST (NodeWriter, IgnoresARequestOlderThanFiveMinutes)
{
    struct Case
    {
        std::uint32_t ageSeconds;
        bool applied;
    };

    for (const auto& c : { Case { 300, true }, Case { 301, false } })
    {
        SCOPED_TRACE (c.ageSeconds);
        NodeRig rig ("writerStale" + std::to_string (c.ageSeconds));
        auto& node = rig.addNode();
        rig.request (node, 101, Kinds::loudness, Kinds::loudness, loudnessWithTarget (-18.0f));

        // The node keeps its own heartbeat fresh; only the request ages.
        rig.clock.advanceSeconds (c.ageSeconds);
        NodeRig::tick (node);

        EXPECT_EQ (maskOf (node), c.applied ? 0x00100000 : 0x00010000);
        EXPECT_EQ (static_cast<double> (NodeRig::na (node, Na::lufsTarget)), c.applied ? -18.0 : -23.0);
    }
}

TEST (NodeWriter, AnEntryItCannotReadKeepsItsLastGoodBodyUntilItReadsAgainOrIsGone)
{
    NodeRig rig ("writerTornBody");
    auto& node = rig.addNode();
    const auto runs = [&node] (std::uint16_t kind) { return node.getMeterWorker().hasPipeline (node.getPipeline (kind)); };
    const auto slot = NodeRig::slotOf (node);
    const auto entry = rig.request (node, 101, Kinds::loudness, Kinds::loudness, loudnessWithTarget (-18.0f));
    NodeRig::tick (node);
    ASSERT_EQ (maskOf (node), 0x00100000);
    ASSERT_TRUE (runs (Kinds::loudness));

    // The subscriber's writer is preempted mid-write: every read of the body sees an odd counter.
    auto& field = layoutEntry (rig, slot, entry);
    const auto stopMidWrite = [&] { std::atomic_ref<std::uint32_t> (field.sequence).fetch_add (1); };
    stopMidWrite();

    // The node goes on measuring what the entry last asked for: its loudness pipeline never leaves
    // the worker (coming back would start its windows from empty), and its settings stay.
    for (int i = 0; i < 5; ++i)
    {
        NodeRig::tick (node);
        EXPECT_EQ (maskOf (node), 0x00100000);
        EXPECT_TRUE (runs (Kinds::loudness));
    }

    EXPECT_EQ (static_cast<double> (NodeRig::na (node, Na::lufsTarget)), -18.0);

    // The write ends: the new body counts from the next tick on.
    rig.request (node, 101, Kinds::levels, Kinds::levels);
    NodeRig::tick (node);
    EXPECT_EQ (maskOf (node), 0x00040000);

    // A body kept for one owner is never taken for another that holds the entry now...
    stopMidWrite();
    std::atomic_ref<std::uint32_t> (field.subscriberId).store (202);
    NodeRig::tick (node);
    EXPECT_EQ (maskOf (node), 0);
    EXPECT_FALSE (runs (Kinds::levels));

    // ...nor kept for an entry that went stale.
    std::atomic_ref<std::uint32_t> (field.subscriberId).store (101);
    rig.request (node, 101, Kinds::levels, Kinds::levels);
    NodeRig::tick (node);
    ASSERT_EQ (maskOf (node), 0x00040000);
    stopMidWrite();
    rig.clock.advanceSeconds (301);
    NodeRig::tick (node);
    EXPECT_EQ (maskOf (node), 0x00010000);
}

// An acknowledgement tells the entry's owner that the node holds those settings: the node withdraws
// it when the entry stops asking for the kind (a body that withdraws its kind carries the settings it
// asked before, and is no acknowledgement of them) and when the entry goes stale, so that the owner
// writes the body again when it asks for the kind again, with the same settings.
TEST (NodeWriter, AcknowledgesOnlyTheKindsAnEntryAsksForWhileItIsFresh)
{
    NodeRig rig ("writerAcks");
    auto& node = rig.addNode();
    const auto slot = NodeRig::slotOf (node);
    const auto ackOf = [&] (int entry, std::uint16_t kind) { return rig.main.access().requestAck (slot, entry, kind); };
    const auto digestOf = [] (std::uint16_t kind, const juce::ShmConfiguration& configuration)
    { return juce::ShmRequestAcks::digestOf (juce::ShmConfigCodec::makeBody (101, kind, kind, configuration)); };
    const auto target = loudnessWithTarget (-18.0f);
    const auto kScale = juce::ShmConfigCodec::encodeKmeter ({ 2, 0, 0, 0, 0, 0, 0 });

    const auto entry = rig.request (node, 101, Kinds::loudness, Kinds::loudness | Kinds::kMeter, target);
    NodeRig::tick (node);
    rig.request (node, 101, Kinds::kMeter, Kinds::loudness | Kinds::kMeter, kScale);
    NodeRig::tick (node);
    ASSERT_EQ (ackOf (entry, Kinds::loudness), digestOf (Kinds::loudness, target));
    ASSERT_EQ (ackOf (entry, Kinds::kMeter), digestOf (Kinds::kMeter, kScale));

    // The entry withdraws loudness with the body of its last settings.
    rig.request (node, 101, Kinds::loudness, Kinds::kMeter, target);
    NodeRig::tick (node);
    EXPECT_EQ (ackOf (entry, Kinds::loudness), 0u);
    EXPECT_EQ (ackOf (entry, Kinds::kMeter), digestOf (Kinds::kMeter, kScale));

    // It asks for loudness again, with the same settings: the node takes them and says so.
    rig.request (node, 101, Kinds::loudness, Kinds::loudness | Kinds::kMeter, target);
    NodeRig::tick (node);
    EXPECT_EQ (ackOf (entry, Kinds::loudness), digestOf (Kinds::loudness, target));

    // The entry goes stale: the node forgets it, and acknowledges nothing of it any more. Its owner
    // comes back: the bodies it writes are taken and acknowledged again.
    rig.clock.advanceSeconds (301);
    NodeRig::tick (node);
    EXPECT_EQ (ackOf (entry, Kinds::loudness), 0u);
    EXPECT_EQ (ackOf (entry, Kinds::kMeter), 0u);

    ASSERT_EQ (rig.request (node, 101, Kinds::kMeter, Kinds::loudness | Kinds::kMeter, kScale), entry);
    NodeRig::tick (node);
    EXPECT_EQ (ackOf (entry, Kinds::kMeter), digestOf (Kinds::kMeter, kScale));
    EXPECT_EQ (ackOf (entry, Kinds::loudness), 0u);
}

TEST (NodeWriter, AppliesAConfigurationOnlyToTheWritersItsMaskEnables)
{
    struct Case
    {
        const char* what;
        std::uint32_t kindWord;
        std::uint32_t expectedMask;                // node NA 57
        std::vector<std::uint16_t> appliedKinds;   // writers whose applied kind word is the request's
    };

    const std::vector<Case> cases {
        { "K-meter without its enable bit", 0x00040002, 0x00040000, {} },
        { "K-meter with it", 0x00020002, 0x00020000, { Kinds::kMeter } },
        { "correlation 10 enabling variants 30 and 3", 0x01400080, 0x01400000, { Kinds::correlation30, Kinds::correlation3 } },
        { "an unknown kind", 0x00100008, 0x00100000, {} },
        { "the clock kind and unknown mask bits", 0xF8090001, 0x00000000, {} },
        { "kind 0", 0x06000000, 0x06000000, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NodeRig rig ("writerDispatch");
        auto& node = rig.addNode();
        juce::ShmConfiguration configuration {};
        configuration.fill (1);
        rig.requestRaw (node, 101, c.kindWord, configuration);
        NodeRig::tick (node);

        EXPECT_EQ (static_cast<std::uint32_t> (maskOf (node)), c.expectedMask);

        for (const auto kind : { Kinds::kMeter, Kinds::levels, Kinds::loudness, Kinds::spectrum, Kinds::correlation30,
                                 Kinds::correlation10, Kinds::correlation3, Kinds::vuNeedles, Kinds::dorrough })
        {
            const auto applied = std::find (c.appliedKinds.begin(), c.appliedKinds.end(), kind) != c.appliedKinds.end();
            EXPECT_EQ (node.getShmWriter().getMeterWriter (kind)->getAppliedKindWord(), applied ? c.kindWord : 0u) << "kind " << kind;
        }
    }
}

TEST (NodeWriter, OnTheClosingFlagReleasesItsSlotAndComesBackWithItsSubscribers)
{
    NodeRig rig ("writerClosing");
    auto& node = rig.addNode();
    rig.request (node, 101, Kinds::levels, Kinds::levels);
    rig.request (node, 202, Kinds::kMeter, Kinds::kMeter);
    NodeRig::tick (node);
    const auto oldSlot = NodeRig::slotOf (node);

    rig.main.access().setClosing (true);
    NodeRig::tick (node);
    EXPECT_EQ (NodeRig::slotOf (node), -1);
    EXPECT_FALSE (node.getShmWriter().getSegment().isMapped());
    EXPECT_FALSE (rig.main.access().isInUse (oldSlot));
    EXPECT_EQ (node.getShmWriter().getSavedSubscriberIds().size(), 16u);

    // The main side clears the flag when it maps again; the next tick attaches.
    rig.main.access().setClosing (false);
    NodeRig::tick (node);
    const auto slot = NodeRig::slotOf (node);
    ASSERT_GE (slot, 0);

    const auto ids = rig.main.access().readSubscriberIds (slot);
    EXPECT_EQ (ids[0], 101u);
    EXPECT_EQ (ids[1], 202u);
    EXPECT_EQ (rig.main.access().instanceId (slot), node.getShmWriter().getCurrentId());

    // The subscribers write their bodies again and the node measures for them at once.
    rig.request (node, 101, Kinds::levels, Kinds::levels);
    rig.request (node, 202, Kinds::kMeter, Kinds::kMeter);
    NodeRig::tick (node);
    EXPECT_EQ (maskOf (node), (Kinds::levels | Kinds::kMeter) << 16);
}

TEST (NodeWriter, ANodeWhoseSlotWasReleasedAsDeadClaimsAnotherAndLeavesTheOldOneAlone)
{
    NodeRig rig ("writerLostSlot");
    auto& node = rig.addNode();
    rig.request (node, 101, Kinds::levels, Kinds::levels);
    NodeRig::tick (node);
    const auto lost = NodeRig::slotOf (node);
    const auto id = node.getShmWriter().getCurrentId();

    // The node stops ticking (the host released its resources); after 10 s a main plug-in finds the
    // slot dead and releases it, and another node claims that very slot.
    rig.clock.advanceSeconds (10);
    ASSERT_FALSE (rig.main.heartbeatAge (lost));
    rig.main.clearNodeSlot (lost);
    ASSERT_EQ (rig.main.access().claimSlot (0xABCD, 0), lost);
    rig.main.access().setLabel (lost, "Other");
    const auto otherHeartbeat = rig.main.access().heartbeat (lost);

    rig.clock.advanceSeconds (3);
    NodeRig::tick (node);

    const auto slot = NodeRig::slotOf (node);
    ASSERT_GE (slot, 0);
    EXPECT_NE (slot, lost);
    EXPECT_EQ (rig.main.access().instanceId (slot), id);
    EXPECT_EQ (rig.main.access().label (slot), node.getShmWriter().getDisplayName().toStdString());
    EXPECT_EQ (rig.main.access().heartbeat (slot), rig.main.access().now());

    // The other node's slot carries nothing of this node's.
    EXPECT_EQ (rig.main.access().instanceId (lost), 0xABCDu);
    EXPECT_EQ (rig.main.access().label (lost), "Other");
    EXPECT_EQ (rig.main.access().heartbeat (lost), otherHeartbeat);

    // And no result of this node lands there.
    node.getLevelPipeline().engine().publish (0.01);
    EXPECT_EQ (rig.main.access().recordFlags (lost, 2), 0u);
    EXPECT_EQ (rig.main.access().recordFlags (slot, 2), 0x00040004u);
}

TEST (NodeWriter, NodesOnTracksOfOneNameGetNumberedNames)
{
    NodeRig rig ("writerNames");

    std::vector<juce::String> names;

    for (int i = 0; i < 3; ++i)
    {
        auto& node = rig.addNode();
        node.updateTrackProperties ({ "Vocals", juce::Colours::transparentBlack });
        qs::test::pumpPendingMessages();
        names.push_back (NodeRig::na (node, Na::instanceLabel).toString());
        EXPECT_EQ (rig.main.access().label (NodeRig::slotOf (node)), names.back().toStdString());
    }

    EXPECT_EQ (names, (std::vector<juce::String> { "Vocals", "Vocals-2", "Vocals-3" }));

    // The second leaves and a new one comes: it takes a number no other node shows.
    rig.nodes.erase (rig.nodes.begin() + 1);
    auto& fourth = rig.addNode();
    fourth.updateTrackProperties ({ "Vocals", juce::Colours::transparentBlack });
    EXPECT_EQ (fourth.getShmWriter().getDisplayName(), "Vocals-2");

    // The first leaves: the name itself is free again.
    rig.nodes.erase (rig.nodes.begin());
    auto& fifth = rig.addNode();
    fifth.updateTrackProperties ({ "Vocals", juce::Colours::transparentBlack });
    EXPECT_EQ (fifth.getShmWriter().getDisplayName(), "Vocals");
}

TEST (NodeWriter, NodesOnTracksNamedAsAHostNumbersThemKeepTheirTrackNamesInAnyOrder)
{
    // A host names tracks "Audio 1", "Audio 2" ...: "Audio 1" is no namesake of "Audio 10". Sessions
    // load their nodes in one order and name them in another (here the reverse and a shuffle).
    for (const auto tracks : { 16, 64 })
    {
        for (const auto shuffled : { false, true })
        {
            NodeRig rig ("writerTrackNames" + std::to_string (tracks) + (shuffled ? "s" : "r"));
            std::vector<DwisNodePluginInstance*> nodes;

            for (int i = 0; i < tracks; ++i)
                nodes.push_back (&rig.addNode());

            std::vector<int> order (static_cast<size_t> (tracks));
            std::iota (order.rbegin(), order.rend(), 0);

            if (shuffled)
                std::shuffle (order.begin(), order.end(), std::mt19937 (static_cast<std::uint32_t> (tracks)));

            for (const auto i : order)
                nodes[static_cast<size_t> (i)]->updateTrackProperties ({ "Audio " + juce::String (i + 1), juce::Colours::transparentBlack });

            qs::test::pumpPendingMessages();

            for (int i = 0; i < tracks; ++i)
            {
                const auto& node = *nodes[static_cast<size_t> (i)];
                const auto name = "Audio " + juce::String (i + 1);
                EXPECT_EQ (NodeRig::na (node, Na::instanceLabel).toString(), name) << tracks << (shuffled ? " shuffled" : " reversed");
                EXPECT_EQ (rig.main.access().label (NodeRig::slotOf (node)), name.toStdString());
            }
        }
    }
}

TEST (NodeWriter, ANodeWithoutATrackNameIsNamedAfterItsSlot)
{
    {
        NodeRig rig ("writerDefaultName");

        for (std::uint32_t id = 1; id <= 4; ++id)
            rig.main.access().claimSlot (id, 0);

        auto& node = rig.addNode();
        ASSERT_EQ (NodeRig::slotOf (node), 4);
        EXPECT_EQ (node.getShmWriter().getDisplayName(), "DNode 5");
    }

    NodeRig rig ("writerNoSlot");

    for (std::uint32_t id = 1; id <= 64; ++id)
        rig.main.access().claimSlot (id, 0);

    auto& node = rig.addNode();
    EXPECT_EQ (NodeRig::slotOf (node), -1);
    EXPECT_EQ (node.getShmWriter().getDisplayName(), "DNode");

    // A slot frees: the node claims it on its next tick and names itself after it.
    rig.main.clearNodeSlot (17);
    NodeRig::tick (node);
    EXPECT_EQ (NodeRig::slotOf (node), 17);
    EXPECT_EQ (rig.main.access().label (17), "DNode 18");
    EXPECT_EQ (NodeRig::na (node, Na::instanceLabel).toString(), "DNode 18");
}

TEST (NodeWriter, PushesItsNameForFourTicksThenFollowsAMainPlugInThatRenamesIt)
{
    NodeRig rig ("writerRename");
    auto& first = rig.addNode();
    first.updateTrackProperties ({ "Bass", juce::Colours::transparentBlack });
    auto& second = rig.addNode();
    second.updateTrackProperties ({ "Bass", juce::Colours::transparentBlack });
    qs::test::pumpPendingMessages();
    const auto slot = NodeRig::slotOf (first);

    // A main plug-in writes a name during the first four ticks: the node writes its own back.
    rig.main.access().setLabel (slot, "Early");
    NodeRig::tick (first);
    EXPECT_EQ (rig.main.access().label (slot), "Bass");

    NodeRig::tick (first, 3);
    NodeRig::tick (second, 4);

    // Both keep their names once they stop pushing: the first does not take the second's "-2".
    NodeRig::tick (first, 3);
    NodeRig::tick (second, 3);
    EXPECT_EQ (NodeRig::na (first, Na::instanceLabel).toString(), "Bass");
    EXPECT_EQ (NodeRig::na (second, Na::instanceLabel).toString(), "Bass-2");
    EXPECT_TRUE (first.getShmWriter().getLabel().isEmpty()) << "a default name is no label of the node's own";

    // Now the main plug-in renames it, and recolours it: the node follows.
    ASSERT_FALSE (first.getNodeParamsManager().isStateChangePending()) << "nothing the host saves has changed yet";
    rig.main.access().setLabel (slot, "Lead");
    rig.main.access().setColour (slot, 0xFF102030u);
    NodeRig::tick (first);
    EXPECT_EQ (NodeRig::na (first, Na::instanceLabel).toString(), "Lead");
    EXPECT_EQ (first.getShmWriter().getLabel(), "Lead");
    EXPECT_EQ (static_cast<std::uint32_t> (static_cast<int> (NodeRig::na (first, Na::instanceColour))), 0xFF102030u);
    EXPECT_TRUE (first.getNodeParamsManager().isStateChangePending()) << "a name from outside is saved state";
}

TEST (NodeWriter, ANodeWithoutASavedIdKeepsItsIdWhenItAttachesAgainAfterAClosingSegment)
{
    NodeRig rig ("writerKeepsId");
    auto& node = rig.addNode();
    NodeRig::tick (node);
    const auto id = node.getShmWriter().getCurrentId();
    ASSERT_NE (id, 0u);
    ASSERT_EQ (node.getShmWriter().getSavedId(), 0u);

    rig.main.access().setClosing (true);
    NodeRig::tick (node);
    rig.main.access().setClosing (false);
    NodeRig::tick (node);

    ASSERT_GE (NodeRig::slotOf (node), 0);
    EXPECT_EQ (node.getShmWriter().getCurrentId(), id);
    EXPECT_EQ (rig.main.access().findSlotById (id), NodeRig::slotOf (node));
}
