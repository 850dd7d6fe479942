// The link holds when what it relies on moves: nodes of the built node VST3 play in child processes
// (qs_host_tool), and the mains of this process (on segment clocks that follow the machine's only
// when told, with delayed calls the test runs) keep reading them
// - when a node's host stalls (SIGSTOP) past the dead-node rule, loses its slot and goes on;
// - when another main resets the hub and the nodes come back in other slots;
// - when two mains come from one state, one of them the built main VST3 in a child process.

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "shared/link/NodeEntry.h"
#include "shared/link/QsSharedMemorySegment.h"
#include "shared/link/ShmPayloadCodec.h"
#include "tests/hosttool/HostToolProcess.h"
#include "tests/hosttool/HostedMainState.h"
#include "tests/hosttool/ManualClockMain.h"
#include "tests/support/ShmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace
{

using qs::test::HostToolProcess;
using qs::test::waitForCondition;
using ScreenType = juce::qs::dsp_meter::ScreenType;

/** A main of this process that reads nodes of child processes, its left screen showing levels. */
struct LinkHoldsMain
{
    LinkHoldsMain()
    {
        manager().cancelDefaultRouting();
        rig.main.prepareToPlay (48000.0, 512);
        rig.main.getDwisParamsManager().selectScreenMeterType (0, ScreenType::levels);
    }

    ~LinkHoldsMain() { rig.main.releaseResources(); }

    Dwis_NodesManager& manager() { return rig.main.getNodesManager(); }

    /** The one-second tick at the machine's time. */
    void tick()
    {
        rig.catchUp();
        manager().timerCallback();
    }

    void route (int naId, std::uint32_t id)
    {
        juce::NodeEntry entry;
        entry.instanceId = id;
        entry.channelMode = juce::NodeEntry::stereo;
        rig.main.getDwisParamsManager().setNaParam (nullptr, naId, juce::NodeEntry::toNaValue (entry));
    }

    float levelPeak (int naId)
    {
        juce::qs::dsp_meter::MData_LEVEL shown;
        dynamic_cast<ShmPipeline_LVL&> (*manager().getPipeline (naId)).getKindUpdater().readForCallingThread (shown);
        return std::max (shown.peak[0], shown.peak[1]);
    }

    /** Whether level meter `naId` shows a sine of `dB` peak. */
    bool shows (int naId, float dB) { return std::abs (levelPeak (naId) - dB) < 0.2f; }

    qs::test::ManualClockMain rig;
};

/** The segment name's last part, which names the test's files. */
juce::String linkHoldsFileName (const qs::test::ScopedSegmentName& segmentName)
{
    return juce::String (segmentName.name.substr (segmentName.name.find ('\\') + 1));
}

/** Starts a node host playing a sine of `dB` peak and returns the id of its node once it is listed. */
std::uint32_t linkHoldsStartNode (HostToolProcess& host, float dB, const juce::ShmSegmentAccess& segment, std::uint32_t other = 0)
{
    EXPECT_TRUE (host.start (QS_DIALWISE_NODE_VST3, { "--signal", "sine:1000:" + juce::String (dB) }));
    std::uint32_t id = 0;

    EXPECT_TRUE (waitForCondition ([&]
    {
        for (int k = 0; k < juce::ShmLayout::numSlots; ++k)
            if (segment.isInUse (k) && segment.isStereo (k) && segment.instanceId (k) != 0 && segment.instanceId (k) != other)
                id = segment.instanceId (k);

        return id != 0;
    }));

    return id;
}

/** The active entry's body of `subscriber` in `slot`, if it has one. */
std::optional<juce::ShmRequestBody> linkHoldsBodyOf (const juce::ShmSegmentAccess& segment, int slot, std::uint32_t subscriber)
{
    for (int j = 0; j < juce::ShmLayout::numEntries; ++j)
        if (segment.subscriberId (slot, j) == subscriber && segment.isEntryActive (slot, j))
            return segment.readRequestBody (slot, j);

    return std::nullopt;
}

} // namespace

TEST (LinkHoldsAcrossProcesses, AMainReadsANodeAgainOnceItsStalledHostGoesOnInAnotherSlot)
{
    const qs::test::ScopedSegmentName segmentName ("linkHoldsStall");
    LinkHoldsMain main;
    auto segment = main.manager().getReader().getSegment().access();

    HostToolProcess host (linkHoldsFileName (segmentName));
    const auto node = linkHoldsStartNode (host, -20.0f, segment);
    ASSERT_NE (node, 0u);
    const auto slot = segment.findSlotById (node);

    main.tick();
    main.route (400, node);
    ASSERT_TRUE (waitForCondition ([&] { return main.shows (400, -20.0f); }));

    // The host stalls (loading or saving a large project): past 10 s the main releases the slot,
    // and another node takes it meanwhile.
    ASSERT_TRUE (host.stall());
    main.rig.setSegmentSeconds (segment.heartbeat (slot) + 11);
    main.manager().timerCallback();
    ASSERT_NE (segment.instanceId (slot), node);

    juce::QsSharedMemorySegment other ("other node", qs::platform::systemSharedMemory(), main.rig.clock);
    ASSERT_TRUE (other.createOrOpen (segmentName.name));
    ASSERT_EQ (other.access().claimSlot (0xBEEF, 0), slot);
    EXPECT_TRUE (waitForCondition ([&] { return main.levelPeak (400) < -40.0f; })) << "nothing of the node arrives";

    // The host goes on: its node claims another slot, and once it holds one, a single tick of the
    // main subscribes to it again; its meter then shows the signal with no further tick.
    ASSERT_TRUE (host.goOn());
    main.rig.catchUp();
    other.access().storeHeartbeat (slot);
    ASSERT_TRUE (waitForCondition ([&] { return segment.findSlotById (node) >= 0; }));
    const auto moved = segment.findSlotById (node);
    EXPECT_NE (moved, slot);

    main.tick();
    EXPECT_TRUE (waitForCondition ([&] { return main.shows (400, -20.0f); }));
    EXPECT_EQ (main.manager().getPipeline (400)->getSlot(), moved);
    EXPECT_EQ (main.manager().getPipeline (400)->getNodeId(), node);

    EXPECT_TRUE (host.stop());
}

TEST (LinkHoldsAcrossProcesses, AHubResetInOneOfTwoMainsLeavesBothReadingEveryNode)
{
    const qs::test::ScopedSegmentName segmentName ("linkHoldsReset");
    LinkHoldsMain resetting, otherMain;
    auto segment = otherMain.manager().getReader().getSegment().access();

    // Two node hosts, one after the other so that the test knows whose node is whose.
    HostToolProcess loud (linkHoldsFileName (segmentName) + ".loud"), soft (linkHoldsFileName (segmentName) + ".soft");
    const auto loudNode = linkHoldsStartNode (loud, -12.0f, segment);
    const auto softNode = linkHoldsStartNode (soft, -24.0f, segment, loudNode);
    ASSERT_NE (softNode, 0u);
    const int slots[] { segment.findSlotById (loudNode), segment.findSlotById (softNode) };

    for (auto* main : { &resetting, &otherMain })
    {
        main->tick();
        main->route (400, loudNode);
        main->route (401, softNode);
    }

    // Both mains show both nodes' levels (which rise later on, so that a meter that shows the new
    // level has been reading since).
    float loudLevel = -12.0f, softLevel = -24.0f;

    const auto allShow = [&]
    {
        for (auto* main : { &resetting, &otherMain })
            if (! main->shows (400, loudLevel) || ! main->shows (401, softLevel))
                return false;

        return true;
    };

    ASSERT_TRUE (waitForCondition (allShow));

    // One main resets the hub: the nodes let go of the segment and attach again. This process takes
    // the slots the nodes left, as other nodes may, so that they come back in other slots; it keeps
    // the closing flag up until both have let go (the first node to attach again takes it down).
    juce::QsSharedMemorySegment taker ("slot taker", qs::platform::systemSharedMemory(), otherMain.rig.clock);
    ASSERT_TRUE (taker.createOrOpen (segmentName.name));
    // A claim takes the lowest free slot, which need not be the one just seen free (the other node
    // may let go in between): every claim has an id of its own, and a slot counts as taken when any
    // of them holds it.
    std::uint32_t nextTakerId = 0xBEEF0000u;
    const auto isTaker = [] (std::uint32_t id) { return (id & 0xFFFF0000u) == 0xBEEF0000u; };

    resetting.manager().resetHub();
    resetting.tick(); // phase 1: the closing flag

    ASSERT_TRUE (waitForCondition ([&]
    {
        auto taken = 0;

        for (const auto slot : slots)
        {
            if (! segment.isInUse (slot))
                taker.access().claimSlot (++nextTakerId, 0);

            if (isTaker (segment.instanceId (slot)))
                ++taken;
        }

        if (taken < 2)
            taker.access().setClosing (true);

        return taken == 2;
    }));

    ASSERT_TRUE (waitForCondition ([&] { return ! segment.isClosing() && segment.findSlotById (loudNode) >= 0 && segment.findSlotById (softNode) >= 0; }));

    // The resetting main maps again and recalls its routing; the other main only ticks. The nodes
    // play louder now.
    for (int phase = 2; phase <= 5; ++phase)
        resetting.tick();

    loudLevel = -6.0f;
    softLevel = -18.0f;
    ASSERT_TRUE (loud.command ("signal sine:1000:" + juce::String (loudLevel)));
    ASSERT_TRUE (soft.command ("signal sine:1000:" + juce::String (softLevel)));

    EXPECT_TRUE (waitForCondition ([&]
    {
        for (const auto slot : slots)
            taker.access().storeHeartbeat (slot);

        resetting.rig.calls.advance (1000);
        resetting.tick();
        otherMain.tick();
        return allShow();
    }));

    for (auto* main : { &resetting, &otherMain })
    {
        EXPECT_EQ (main->manager().getPipeline (400)->getSlot(), segment.findSlotById (loudNode));
        EXPECT_EQ (main->manager().getPipeline (401)->getSlot(), segment.findSlotById (softNode));
    }

    EXPECT_TRUE (loud.stop());
    EXPECT_TRUE (soft.stop());
}

TEST (LinkHoldsAcrossProcesses, TwoMainsFromOneStateEachGetTheirOwnDataFromOneNode)
{
    const qs::test::ScopedSegmentName segmentName ("linkHoldsTwoMains");
    const auto name = linkHoldsFileName (segmentName);
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto stateIn = temp.getChildFile (name + ".state-in"), stateOut = temp.getChildFile (name + ".state-out");

    // This process watches the segment on the machine's clock, against which an entry's age is taken.
    juce::QsSharedMemorySegment observer ("observer", qs::platform::systemSharedMemory());
    ASSERT_TRUE (observer.createOrOpen (segmentName.name));
    auto segment = observer.access();

    HostToolProcess nodeHost (name + ".node");
    const auto node = linkHoldsStartNode (nodeHost, -20.0f, segment);
    ASSERT_NE (node, 0u);
    const auto slot = segment.findSlotById (node);

    // A session whose main reads the node's levels, opened in the built main of a child process.
    juce::NodeEntry entry;
    entry.slot = slot;
    entry.instanceId = node;
    entry.channelMode = juce::NodeEntry::stereo;
    const auto state = qs::test::HostedMainState::routing (ScreenType::levels, ScreenType::kMeter, { { 400, entry } });
    ASSERT_TRUE (stateIn.replaceWithData (state.getData(), state.getSize()));

    HostToolProcess hostedMain (name + ".main");
    ASSERT_TRUE (hostedMain.start (QS_DIALWISE_VST3, { "--signal", "silence" }));
    ASSERT_TRUE (hostedMain.command ("load-state " + stateIn.getFullPathName()));
    const auto savedId = qs::test::HostedMainState::savedInstanceId (juce::ValueTree::readFromData (state.getData(), state.getSize()));
    ASSERT_EQ (qs::test::HostedMainState::savedInstanceId (qs::test::HostedMainState::saved (hostedMain, stateOut)), savedId);
    ASSERT_TRUE (waitForCondition ([&] { return linkHoldsBodyOf (segment, slot, savedId).has_value(); }));

    // The same session opened again here: this main takes an id of its own.
    LinkHoldsMain main;
    main.rig.catchUp();
    main.rig.main.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    main.rig.calls.advance (0);
    const auto ownId = main.manager().getOwnInstanceId();
    EXPECT_NE (ownId, savedId);
    EXPECT_EQ (main.manager().getParentInstanceId(), savedId);

    // It reads the node's loudness instead of its levels: the node holds one entry per main, each
    // with its main's kinds, and measures both.
    auto& params = main.rig.main.getDwisParamsManager();
    params.setNaParam (nullptr, 400, juce::NodeEntry::toNaValue (juce::NodeEntry {}));
    main.route (416, node);
    params.selectScreenMeterType (0, ScreenType::loudnessS);
    main.rig.calls.advance (300);

    const auto momentary = [&]
    {
        juce::ShmPayloadCodec::Lufs shown;
        dynamic_cast<ShmPipeline_LUFS&> (*main.manager().getPipeline (416)).getKindUpdater().readForCallingThread (shown);
        return shown.momentary;
    };

    // A new level result of the node: its payload's time stamp moves on.
    const auto levelsStamp = [&]
    {
        juce::ShmPayload payload {};
        return segment.readRecord (slot, 0x0004, payload) ? juce::ShmPayloadCodec::timeStampOf (payload) : -1.0;
    };

    const auto levelsGoOn = [&]
    {
        const auto before = levelsStamp();
        return waitForCondition ([&] { return levelsStamp() > before; });
    };

    EXPECT_TRUE (waitForCondition ([&]
    {
        const auto hosted = linkHoldsBodyOf (segment, slot, savedId), own = linkHoldsBodyOf (segment, slot, ownId);
        return hosted.has_value() && own.has_value() && hosted->enableMask() == 0x0004 && own->enableMask() == 0x0010;
    }));

    EXPECT_TRUE (waitForCondition ([&] { return momentary() > -40.0f; })) << "this main's loudness";
    EXPECT_TRUE (levelsGoOn()) << "the hosted main's levels";

    // Unrouting this main leaves the hosted main's subscription as it was.
    params.setNaParam (nullptr, 416, juce::NodeEntry::toNaValue (juce::NodeEntry {}));
    main.rig.calls.advance (300);
    EXPECT_FALSE (linkHoldsBodyOf (segment, slot, ownId).has_value());

    const auto hosted = linkHoldsBodyOf (segment, slot, savedId);
    ASSERT_TRUE (hosted.has_value());
    EXPECT_EQ (hosted->enableMask(), 0x0004);
    EXPECT_TRUE (levelsGoOn()) << "the hosted main's levels, once this main is gone from the node";

    EXPECT_TRUE (hostedMain.stop());
    EXPECT_TRUE (nodeHost.stop());
    stateIn.deleteFile();
    stateOut.deleteFile();
}
