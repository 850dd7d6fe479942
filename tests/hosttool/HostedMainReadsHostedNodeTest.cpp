// Both built bundles in child processes (qs_host_tool): the node VST3 plays a -20 dBFS sine in one,
// the main VST3 in the other is given a state that routes its first level meter to that node. This
// test process only watches: the segment (which the main's requests and the node's results cross)
// and the main's state as its host saves it.

#include "Dialwise/Dwis_PluginInstance.h"
#include "shared/link/NodeEntry.h"
#include "shared/link/QsSharedMemorySegment.h"
#include "shared/link/ShmPayloadCodec.h"
#include "tests/hosttool/HostToolProcess.h"
#include "tests/support/ShmTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>

namespace
{

using Kinds = juce::qs::dsp_meter::MeterKindBits;

constexpr auto waitCap = std::chrono::seconds (60);

bool waitFor (const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + waitCap;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return true;
}

/** Delayed calls that never run: the instance that writes the state never connects. */
class NoDelayedCalls final : public Dwis_DelayedCalls
{
public:
    void callAfter (int, std::function<void()>) override {}
};

const juce::Identifier settingsType { "SETTINGS" };
const juce::Identifier paramIdProperty { "PARAM_ID" };
const juce::Identifier valueProperty { "VALUE" };

/** The saved value of NA parameter `id` in a main plug-in's state tree (void when absent). */
juce::var savedNa (const juce::ValueTree& state, int id)
{
    const auto settings = state.getChildWithName (settingsType);
    return settings.getChildWithProperty (paramIdProperty, id).getProperty (valueProperty);
}

/** A main plug-in state, written by a plug-in of this process as a user's session would be: the left
    screen shows levels, and its first level meter (400) is routed to `node`. */
juce::MemoryBlock stateRouting (const juce::NodeEntry& node)
{
    NoDelayedCalls calls;
    Dwis_NodesServices services;
    services.delayedCalls = &calls;
    services.startTimer = false;
    Dwis_PluginInstance author (services);
    author.getDwisParamsManager().selectScreenMeterType (0, juce::qs::dsp_meter::ScreenType::levels);

    auto state = author.getDwisParamsManager().createState();
    state.getChildWithName (settingsType).getChildWithProperty (paramIdProperty, 400).setProperty (valueProperty, juce::NodeEntry::toNaValue (node), nullptr);

    juce::MemoryOutputStream stream;
    state.writeToStream (stream);
    return stream.getMemoryBlock();
}

/** The state the main's host saves now (an invalid tree when it could not). */
juce::ValueTree savedState (qs::test::HostToolProcess& main, const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! main.command ("save-state " + file.getFullPathName()) || ! file.loadFileAsData (bytes))
        return {};

    // The component state may carry the format wrapper's bytes after the plug-in's tree.
    return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
}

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

    // This process watches the segment; its clock is never asked for a heartbeat's age.
    qs::platform::ManualSegmentClock clock { qs::platform::systemSegmentClock().milliseconds() };
    juce::QsSharedMemorySegment observer ("observer", qs::platform::systemSharedMemory(), clock);
    ASSERT_TRUE (observer.createOrOpen (segmentName.name));
    auto segment = observer.access();

    qs::test::HostToolProcess node (name + ".node");
    ASSERT_TRUE (node.start (QS_DIALWISE_NODE_VST3, { "--signal", "sine:1000:-20" }));

    int slot = -1;
    ASSERT_TRUE (waitFor ([&] { return (slot = findStereoNode (segment)) >= 0; }));
    const auto nodeId = segment.instanceId (slot);
    const auto nodeLabel = juce::String (segment.label (slot));

    juce::NodeEntry entry;
    entry.slot = slot;
    entry.instanceId = nodeId;
    entry.channelMode = juce::NodeEntry::stereo;
    entry.setName ("saved name");
    const auto state = stateRouting (entry);
    ASSERT_NE (savedNa (juce::ValueTree::readFromData (state.getData(), state.getSize()), 68).toString(), nodeLabel);
    ASSERT_TRUE (stateIn.replaceWithData (state.getData(), state.getSize()));

    qs::test::HostToolProcess main (name + ".main");
    ASSERT_TRUE (main.start (QS_DIALWISE_VST3, { "--signal", "silence" }));
    ASSERT_TRUE (main.command ("load-state " + stateIn.getFullPathName()));

    // The main finds the node and subscribes to its levels: an active request entry of the main's own
    // id in the node's slot, and the node's level records, which nobody else asks for, show the sine.
    const auto mainId = static_cast<std::uint32_t> (static_cast<int> (savedState (main, stateOut).getProperty ("SHM_INSTANCE_ID")));
    ASSERT_NE (mainId, 0u);

    ASSERT_TRUE (waitFor ([&]
    {
        const auto ids = segment.readSubscriberIds (slot);
        const auto e = std::find (ids.begin(), ids.end(), mainId);
        return e != ids.end() && segment.isEntryActive (slot, static_cast<int> (e - ids.begin()));
    }));

    EXPECT_TRUE (waitFor ([&]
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
    ASSERT_TRUE (waitFor ([&]
    {
        const auto saved = savedState (main, stateOut);
        const auto routed = juce::NodeEntry::fromNaValue (savedNa (saved, 400));
        return routed.instanceId == nodeId && savedNa (saved, 68).toString() == nodeLabel;
    })) << nodeLabel;

    // SIGKILL: the main goes on answering its host, and its 10 s rule releases the dead node's slot
    // (this process never releases a slot).
    ASSERT_TRUE (node.killAndWait());
    ASSERT_TRUE (segment.isInUse (slot));
    EXPECT_TRUE (waitFor ([&] { return ! segment.isInUse (slot); }));
    EXPECT_TRUE (savedState (main, stateOut).isValid());

    // A new node process takes a slot again.
    qs::test::HostToolProcess next (name + ".next");
    ASSERT_TRUE (next.start (QS_DIALWISE_NODE_VST3, { "--signal", "sine:1000:-20" }));
    EXPECT_TRUE (waitFor ([&] { return findStereoNode (segment, nodeId) >= 0; }));

    EXPECT_TRUE (next.stop());
    EXPECT_TRUE (main.stop());
    stateIn.deleteFile();
    stateOut.deleteFile();
}
