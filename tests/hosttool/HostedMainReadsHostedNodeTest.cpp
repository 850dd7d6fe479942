// Both built bundles in child processes (qs_host_tool): the node VST3 plays a -20 dBFS sine in one,
// the main VST3 in the other is given a state that routes its first level meter to that node. This
// test process only watches: the segment (which the main's requests and the node's results cross)
// and the main's state as its host saves it.

#include "shared/link/NodeEntry.h"
#include "shared/link/QsSharedMemorySegment.h"
#include "shared/link/ShmPayloadCodec.h"
#include "tests/hosttool/HostedMainState.h"
#include "tests/support/ShmTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

using Kinds = juce::qs::dsp_meter::MeterKindBits;

using qs::test::HostedMainState;
using qs::test::waitForCondition;

/** The first in-use slot of a stereo node whose id is not `other`, or -1. */
int findStereoNode (const juce::ShmSegmentAccess& segment, std::uint32_t other = 0)
{
    for (int k = 0; k < juce::ShmLayout::numSlots; ++k)
        if (segment.isInUse (k) && segment.isStereo (k) && segment.instanceId (k) != 0 && segment.instanceId (k) != other)
            return k;

    return -1;
}

} // namespace

TEST (HostedMainReadsHostedNode, TheMainRoutesItsLevelMeterToTheNodeAndClearsTheSlotOfTheKilledNode)
{
    const qs::test::ScopedSegmentName segmentName ("hostedMainReadsHostedNode");
    const juce::String name (segmentName.name.substr (segmentName.name.find ('\\') + 1));
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto stateIn = temp.getChildFile (name + ".state-in"), stateOut = temp.getChildFile (name + ".state-out");

    // This process watches the segment on the machine's clock, against which an entry's age is taken.
    juce::QsSharedMemorySegment observer ("observer", qs::platform::systemSharedMemory());
    ASSERT_TRUE (observer.createOrOpen (segmentName.name));
    auto segment = observer.access();

    qs::test::HostToolProcess node (name + ".node");
    ASSERT_TRUE (node.start (QS_DIALWISE_NODE_VST3, { "--signal", "sine:1000:-20" }));

    int slot = -1;
    ASSERT_TRUE (waitForCondition ([&] { return (slot = findStereoNode (segment)) >= 0; }));
    const auto nodeId = segment.instanceId (slot);
    const auto nodeLabel = juce::String (segment.label (slot));

    juce::NodeEntry entry;
    entry.slot = slot;
    entry.instanceId = nodeId;
    entry.channelMode = juce::NodeEntry::stereo;
    entry.setName ("saved name");
    const auto state = HostedMainState::routing (juce::qs::dsp_meter::ScreenType::levels, juce::qs::dsp_meter::ScreenType::kMeter, { { 400, entry } });
    ASSERT_NE (HostedMainState::savedNa (juce::ValueTree::readFromData (state.getData(), state.getSize()), 68).toString(), nodeLabel);
    ASSERT_TRUE (stateIn.replaceWithData (state.getData(), state.getSize()));

    qs::test::HostToolProcess main (name + ".main");
    ASSERT_TRUE (main.start (QS_DIALWISE_VST3, { "--signal", "silence" }));
    ASSERT_TRUE (main.command ("load-state " + stateIn.getFullPathName()));

    // The main finds the node and subscribes to its levels: an active request entry of the main's own
    // id in the node's slot, and the node's level records, which nobody else asks for, show the sine.
    const auto mainId = HostedMainState::savedInstanceId (HostedMainState::saved (main, stateOut));
    ASSERT_NE (mainId, 0u);

    ASSERT_TRUE (waitForCondition ([&]
    {
        const auto ids = segment.readSubscriberIds (slot);
        const auto e = std::find (ids.begin(), ids.end(), mainId);
        return e != ids.end() && segment.isEntryActive (slot, static_cast<int> (e - ids.begin()));
    }));

    EXPECT_TRUE (waitForCondition ([&]
    {
        juce::ShmPayload payload {};

        if (! segment.readRecord (slot, Kinds::levels, payload))
            return false;

        juce::ShmPayloadCodec::Levels levels;
        juce::ShmPayloadCodec::decode (payload, levels);
        return std::abs (levels.peak[0] + 20.0f) < 0.2f && std::abs (levels.peak[1] + 20.0f) < 0.2f;
    }));

    // The main listed the node: the routing holds, and its level meter took the node's name in place
    // of the saved one.
    ASSERT_TRUE (waitForCondition ([&]
    {
        const auto saved = HostedMainState::saved (main, stateOut);
        const auto routed = juce::NodeEntry::fromNaValue (HostedMainState::savedNa (saved, 400));
        return routed.instanceId == nodeId && HostedMainState::savedNa (saved, 68).toString() == nodeLabel;
    })) << nodeLabel;

    // SIGKILL: the main goes on answering its host, and its 10 s rule releases the dead node's slot
    // (this process never releases a slot).
    ASSERT_TRUE (node.killAndWait());
    ASSERT_TRUE (segment.isInUse (slot));
    EXPECT_TRUE (waitForCondition ([&] { return ! segment.isInUse (slot); }));
    EXPECT_TRUE (HostedMainState::saved (main, stateOut).isValid());

    // A new node process takes a slot again.
    qs::test::HostToolProcess next (name + ".next");
    ASSERT_TRUE (next.start (QS_DIALWISE_NODE_VST3, { "--signal", "sine:1000:-20" }));
    EXPECT_TRUE (waitForCondition ([&] { return findStereoNode (segment, nodeId) >= 0; }));

    EXPECT_TRUE (next.stop());
    EXPECT_TRUE (main.stop());
    stateIn.deleteFile();
    stateOut.deleteFile();
}
