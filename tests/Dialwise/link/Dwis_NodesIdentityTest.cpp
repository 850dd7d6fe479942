// Two mains loaded from one state (a duplicated track or device, one project opened twice): the one
// that comes second takes a fresh id, so that each has its own request entry in every node they both
// read, and the saved id only tells it which saved entries name itself.

#include "tests/Dialwise/link/NodesManagerTestRig.h"

#include "Dialwise/DwisNa.h"
#include "shared/link/ShmConfigCodec.h"
#include "tests/support/GatedSharedMemory.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

using qs::test::NodesManagerRig;

namespace
{

constexpr std::uint32_t nodesIdentityX = 0x1001;

/** The body of the active entry of `subscriber` in `slot`, if it has one. */
std::optional<juce::ShmRequestBody> nodesIdentityBodyOf (const juce::ShmSegmentAccess& access, int slot, std::uint32_t subscriber)
{
    for (int j = 0; j < juce::ShmLayout::numEntries; ++j)
        if (access.subscriberId (slot, j) == subscriber && access.isEntryActive (slot, j))
            return access.readRequestBody (slot, j);

    return std::nullopt;
}

} // namespace

TEST (Dwis_NodesIdentity, TwoMainsFromOneStateReadOneNodeEachWithItsOwnIdAndEntry)
{
    for (const auto otherMainInThisProcess : { true, false })
    {
        SCOPED_TRACE (otherMainInThisProcess ? "the other main lives in this process" : "the other main lives in another process");
        NodesManagerRig rig ("Identity");
        const auto x = rig.addNode (nodesIdentityX, "X");
        auto access = rig.nodeSide.access();

        // The first main reads the node's levels and feeds its own K-meter; its state is saved.
        rig.manager().cancelDefaultRouting();
        rig.show (0, 4);
        const auto first = rig.manager().getOwnInstanceId();
        rig.route (400, nodesIdentityX);
        rig.route (398, first);
        rig.manager().getWorker().runPass (0.01);
        juce::MemoryBlock state;
        rig.main->getStateInformation (state);

        // Elsewhere, only its request entry in the node shows that it lives.
        if (! otherMainInThisProcess)
        {
            const auto body = nodesIdentityBodyOf (access, x, first);
            ASSERT_TRUE (body.has_value());
            rig.main.reset();
            ASSERT_FALSE (nodesIdentityBodyOf (access, x, first).has_value()) << "a main that goes leaves its entries";
            access.writeRequestBody (x, access.registerSubscriber (x, first), first, *body);
        }

        // The second main loads the same state.
        Dwis_NodesServices services;
        services.segmentClock = &rig.segmentClock;
        services.engineClock = &rig.engineClock;
        services.delayedCalls = &rig.calls;
        services.startTimer = false;
        Dwis_PluginInstance second (services, QSDW_ClockServices { &rig.wallClock, false });
        second.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        rig.calls.advance (0);

        auto& manager = second.getNodesManager();
        const auto secondId = manager.getOwnInstanceId();
        EXPECT_NE (secondId, first);
        EXPECT_TRUE (manager.isClone());
        EXPECT_EQ (manager.getParentInstanceId(), first);

        // Its saved entries are its own: the K-meter it fed is fed by itself, the node's levels read.
        const auto entryOf = [&] (int naId) { return juce::NodeEntry::fromNaValue (second.getDwisParamsManager().getNaValue (naId)); };
        EXPECT_EQ (entryOf (398).instanceId, secondId);
        EXPECT_NE (manager.getLocalMeterMask (0), 0);
        EXPECT_EQ (entryOf (400).instanceId, nodesIdentityX);

        // The second main reads loudness of the node instead: the node holds two entries, each
        // with its main's kinds.
        auto& params = second.getDwisParamsManager();
        params.setNaParam (nullptr, 400, juce::NodeEntry::toNaValue (juce::NodeEntry {}));
        params.setNaParam (nullptr, 416, NodesManagerRig::entryFor (nodesIdentityX));
        params.selectScreenMeterType (0, 5);
        rig.calls.advance (300);
        manager.getWorker().runPass (0.01);

        if (otherMainInThisProcess)
            rig.manager().getWorker().runPass (0.01);

        const auto firstBody = nodesIdentityBodyOf (access, x, first);
        const auto secondBody = nodesIdentityBodyOf (access, x, secondId);
        ASSERT_TRUE (firstBody.has_value());
        ASSERT_TRUE (secondBody.has_value());
        EXPECT_EQ (firstBody->enableMask(), 0x0004);
        EXPECT_EQ (secondBody->enableMask(), 0x0010);

        // Unrouting the second leaves the first's subscription as it was.
        params.setNaParam (nullptr, 416, juce::NodeEntry::toNaValue (juce::NodeEntry {}));
        rig.calls.advance (300);
        manager.getWorker().runPass (0.01);
        EXPECT_FALSE (nodesIdentityBodyOf (access, x, secondId).has_value());
        EXPECT_EQ (nodesIdentityBodyOf (access, x, first), firstBody);

        if (otherMainInThisProcess)
        {
            rig.manager().getWorker().runPass (0.01);
            EXPECT_TRUE (rig.manager().getReader().holdsSubscription (x, nodesIdentityX));
        }
    }
}

TEST (Dwis_NodesIdentity, AMainKeepsItsIdWhenItMapsAgainAndWhenItsOwnStateComesBack)
{
    NodesManagerRig rig ("IdentityKept");
    rig.manager().cancelDefaultRouting();
    rig.addNode (nodesIdentityX, "X");
    rig.show (0, 4);
    rig.route (400, nodesIdentityX);
    rig.manager().getWorker().runPass (0.01);
    const auto id = rig.manager().getOwnInstanceId();

    // Its own state loaded again: its entries in the node are no sign of another main.
    juce::MemoryBlock state;
    rig.main->getStateInformation (state);
    rig.main->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    rig.calls.advance (0);
    EXPECT_EQ (rig.manager().getOwnInstanceId(), id);
    EXPECT_FALSE (rig.manager().isClone());

    // A main that took a fresh id keeps it through a hub reset.
    Dwis_NodesServices services;
    services.segmentClock = &rig.segmentClock;
    services.engineClock = &rig.engineClock;
    services.delayedCalls = &rig.calls;
    services.startTimer = false;
    Dwis_PluginInstance second (services, QSDW_ClockServices { &rig.wallClock, false });
    second.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    rig.calls.advance (0);
    const auto clone = second.getNodesManager().getOwnInstanceId();
    ASSERT_NE (clone, id);

    second.getNodesManager().resetHub();

    for (int phase = 1; phase <= 5; ++phase)
    {
        second.getNodesManager().timerCallback();
        rig.calls.advance (1000);
    }

    EXPECT_EQ (second.getNodesManager().getOwnInstanceId(), clone);
    EXPECT_EQ (rig.manager().getOwnInstanceId(), id);
}

// A host whose process cannot map the segment (another user's, a sandbox, a full shared-memory
// folder) loads a project and saves it again: the main's id stays in the save, with its label and
// colour, so that the entries that name it still do; it takes the id once a segment comes. The main
// never mapped one, or lost it at the fresh connection of the load.
TEST (Dwis_NodesIdentity, ALoadedIdStaysInTheSaveWithoutASegmentAndIsTakenWhenTheSegmentComes)
{
    NodesManagerRig rig ("IdentityNoSegment");
    rig.manager().cancelDefaultRouting();
    const auto saved = rig.manager().getOwnInstanceId();
    rig.route (DwisNa::kMeterEntryLeft, saved);
    juce::MemoryBlock state;
    rig.main->getStateInformation (state);
    const auto original = juce::ValueTree::readFromData (state.getData(), state.getSize());
    rig.main.reset();

    const auto expectIdentity = [&] (const juce::MemoryBlock& bytes)
    {
        const auto root = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
        EXPECT_EQ (static_cast<std::uint32_t> (static_cast<int> (root["SHM_INSTANCE_ID"])), saved);
        EXPECT_EQ (root["THIS_INSTANCE_LABEL"], original["THIS_INSTANCE_LABEL"]);
        EXPECT_EQ (root["THIS_INSTANCE_COLOUR"], original["THIS_INSTANCE_COLOUR"]);
        return root;
    };

    for (const auto connectedBefore : { false, true })
    {
        SCOPED_TRACE (connectedBefore ? "connected before the load" : "never connected");
        qs::test::GatedSharedMemory memory;
        memory.isOpen = connectedBefore;
        Dwis_NodesServices services;
        services.sharedMemory = &memory;
        services.segmentClock = &rig.segmentClock;
        services.engineClock = &rig.engineClock;
        services.delayedCalls = &rig.calls;
        services.startTimer = false;
        Dwis_PluginInstance main (services, QSDW_ClockServices { &rig.wallClock, false });
        auto& manager = main.getNodesManager();
        ASSERT_EQ (manager.getOwnInstanceId() != 0, connectedBefore);
        ASSERT_NE (manager.getOwnInstanceId(), saved);

        memory.isOpen = false;
        main.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        rig.calls.advance (0);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! main.getDwisParamsManager().isRestoringState(); }));

        // The save is built from what the main holds (an edit after the load is in it).
        main.getDwisParamsManager().setNaParam (nullptr, DwisNa::screenBrightness, 80.0);
        juce::MemoryBlock again;
        main.getStateInformation (again);
        const auto root = expectIdentity (again);
        EXPECT_EQ (static_cast<double> (root.getChildWithName ("SETTINGS").getChildWithProperty ("PARAM_ID", DwisNa::screenBrightness)["VALUE"]),
                   80.0);

        // The segment comes (within the tries of the recall): the next connection takes the loaded
        // id, and the entry that named it routes the main's own K-meter.
        memory.isOpen = true;
        manager.prepareToPlay (48000.0, 512, 2);
        ASSERT_TRUE (manager.isConnected());
        EXPECT_EQ (manager.getOwnInstanceId(), saved);
        EXPECT_FALSE (manager.isClone());
        rig.calls.advance (Dwis_NodesManager::recallIntervalMs);
        EXPECT_FALSE (manager.hasPendingRecall (DwisNa::kMeterEntryLeft));
        EXPECT_EQ (juce::NodeEntry::fromNaValue (main.getDwisParamsManager().getNaValue (DwisNa::kMeterEntryLeft)).instanceId, saved);
        EXPECT_NE (manager.getLocalMeterMask (0) & 0x0002, 0);
        main.getStateInformation (again);
        expectIdentity (again);
    }
}

// Hosts set states on threads of their own: two mains restored from one state at the same moment
// still take one id each once the message thread applied the states.
TEST (Dwis_NodesIdentityThreaded, TwoMainsRestoredFromOneStateOnTwoHostThreadsAtOnceTakeAnIdEach)
{
    NodesManagerRig rig ("IdentityThreaded");
    const auto saved = rig.manager().getOwnInstanceId();
    juce::MemoryBlock state;
    rig.main->getStateInformation (state);
    rig.main.reset();

    Dwis_NodesServices services;
    services.segmentClock = &rig.segmentClock;
    services.engineClock = &rig.engineClock;
    services.delayedCalls = &rig.calls;
    services.startTimer = false;
    const QSDW_ClockServices clockServices { &rig.wallClock, false };
    Dwis_PluginInstance first (services, clockServices), second (services, clockServices);

    std::atomic<int> ready { 0 };
    const auto restore = [&] (Dwis_PluginInstance& main)
    {
        ++ready;

        while (ready.load() < 2)
            std::this_thread::yield();

        main.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    };

    std::thread one ([&] { restore (first); }), two ([&] { restore (second); });
    one.join();
    two.join();

    // The identities settle on the message thread.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&]
    {
        return ! first.getDwisParamsManager().isRestoringState() && ! second.getDwisParamsManager().isRestoringState();
    }));
    rig.calls.advance (0);

    const auto a = first.getNodesManager().getOwnInstanceId(), b = second.getNodesManager().getOwnInstanceId();
    EXPECT_NE (a, b);
    EXPECT_TRUE (a == saved || b == saved);
    EXPECT_EQ ((a == saved ? second : first).getNodesManager().getParentInstanceId(), saved);
}
