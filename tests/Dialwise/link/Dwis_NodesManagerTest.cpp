#include "tests/Dialwise/link/NodesManagerTestRig.h"

#include "shared/link/ShmConfigCodec.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using qs::test::NodesManagerRig;
using Kinds = juce::qs::dsp_meter::MeterKindBits;

namespace
{

/** Counts the calls of one NA id's listeners. */
struct ParamCallCounter final : juce::QsParamsManager::NonAutomatableParamListener
{
    ParamCallCounter (Dwis_ParamsManager& m, int naId) : manager (m), id (naId) { manager.addNaListener (this, id, true); }
    ~ParamCallCounter() override { manager.removeNaListener (this, id); }
    void paramChanged (int, juce::var v) override { ++calls; last = v; }

    Dwis_ParamsManager& manager;
    const int id;
    int calls = 0;
    juce::var last;
};

} // namespace

//==============================================================================
TEST (Dwis_NodesManager, TheScanListsLiveNodesAndClearsTheSlotOfADeadOne)
{
    NodesManagerRig rig ("ManagerScan");
    rig.manager().cancelDefaultRouting();
    ASSERT_TRUE (rig.manager().isConnected());
    ASSERT_NE (rig.manager().getOwnInstanceId(), 0u);

    const auto a = rig.addNode (0xA1, "Kick", false, 0xFF0000FF);
    const auto b = rig.addNode (0xB2, "Vocals", true, 0xFF00FF00);

    rig.main->updateTrackProperties ({ "Master bus", {} });
    std::vector<juce::NodeEntry> seen;
    rig.manager().setNodeListCallback ([&] (std::vector<juce::NodeEntry> list) { seen = std::move (list); });
    rig.manager().timerCallback();

    // The host's track name is this instance's label, and stays the host's.
    EXPECT_EQ (seen[0].getName(), "Master bus");
    EXPECT_TRUE (rig.main->isHostLabelFlagSet());

    ASSERT_EQ (seen.size(), 3u);
    EXPECT_EQ (seen[0].instanceId, rig.manager().getOwnInstanceId());
    EXPECT_EQ (seen[0].slot, -1);
    EXPECT_EQ (seen[1].slot, a);
    EXPECT_EQ (seen[1].getName(), "Kick");
    EXPECT_EQ (seen[1].colour, 0xFF0000FFu);
    EXPECT_EQ (seen[1].channelMode, juce::NodeEntry::mono);
    EXPECT_EQ (seen[2].instanceId, 0xB2u);
    EXPECT_EQ (seen[2].channelMode, juce::NodeEntry::stereo);

    // This instance's own entry follows its output layout, as the host sets it.
    EXPECT_EQ (seen[0].channelMode, juce::NodeEntry::stereo);
    rig.main->setPlayConfigDetails (1, 1, 48000.0, 512);
    rig.manager().timerCallback();
    EXPECT_EQ (seen[0].channelMode, juce::NodeEntry::mono);
    rig.main->setPlayConfigDetails (2, 2, 48000.0, 512);
    rig.manager().timerCallback();
    EXPECT_EQ (seen[0].channelMode, juce::NodeEntry::stereo);

    // The reader heartbeat is written with every tick.
    EXPECT_FALSE (rig.nodeSide.access().isReaderHeartbeatStale());

    // "Kick" stops ticking; 10 s later its slot is released by the main side.
    rig.segmentClock.advanceSeconds (10);
    rig.nodeSide.access().storeHeartbeat (b);
    rig.manager().timerCallback();

    ASSERT_EQ (seen.size(), 2u);
    EXPECT_EQ (seen[1].instanceId, 0xB2u);
    EXPECT_FALSE (rig.nodeSide.access().isInUse (a));
    EXPECT_TRUE (rig.nodeSide.access().isInUse (b));
}

TEST (Dwis_NodesManager, OnlyChangedEntriesReachTheParametersThatShowThem)
{
    NodesManagerRig rig ("ManagerPropagation");
    rig.manager().cancelDefaultRouting();
    rig.addNode (0xC3, "Bass");
    rig.route (398, 0xC3); // left K-meter: name 469, colour 477

    ParamCallCounter name (rig.params(), 469);
    rig.manager().timerCallback();
    ASSERT_EQ (name.calls, 1);
    EXPECT_EQ (name.last.toString(), "Bass");

    rig.manager().timerCallback();
    EXPECT_EQ (name.calls, 1); // nothing changed

    // A rename through the nodes list: the slot label holds 31 bytes, the parameter the whole name.
    const juce::String longName ("A name that is forty bytes long.........");
    rig.manager().setInstanceName (0xC3, longName);
    EXPECT_EQ (name.last.toString(), longName);
    EXPECT_EQ (rig.nodeSide.access().label (0).size(), 31u);
    EXPECT_EQ (rig.manager().getInstanceName (0xC3), longName.substring (0, 31));

    // This instance's colour always reads opaque.
    rig.manager().setInstanceColour (rig.manager().getOwnInstanceId(), 0x00123456);
    EXPECT_EQ (rig.manager().getInstanceColour (rig.manager().getOwnInstanceId()), 0xFF123456u);
    EXPECT_EQ (rig.manager().getInstanceColour (0xDEAD), Dwis_NodesManager::defaultColour);
}

TEST (Dwis_NodesManager, TheScanNeverWritesBackANameOrColourItReadWhileTheNodeChangedThem)
{
    /** The rig's segment clock, which calls `onRead` at the `armedReads`-th reading from now. */
    struct HookedClock final : qs::platform::SegmentClock
    {
        explicit HookedClock (const qs::platform::SegmentClock& c) : base (c) {}

        std::uint32_t milliseconds() const noexcept override
        {
            if (armedReads > 0 && --armedReads == 0)
                onRead();

            return base.milliseconds();
        }

        const qs::platform::SegmentClock& base;
        mutable int armedReads = 0;
        std::function<void()> onRead;
    };

    NodesManagerRig rig ("ManagerNoWriteBack", false);
    HookedClock clock (rig.segmentClock);
    Dwis_NodesServices services;
    services.segmentClock = &clock;
    services.engineClock = &rig.engineClock;
    services.delayedCalls = &rig.calls;
    services.startTimer = false;
    Dwis_PluginInstance main (services, QSDW_ClockServices { &rig.wallClock, false });
    auto& manager = main.getNodesManager();
    manager.cancelDefaultRouting();

    const auto a = rig.addNode (0xA1, "Track 1", true, 0xFF112233);
    rig.addNode (0xB2, "Track 2");
    main.getDwisParamsManager().setNaParam (nullptr, 398, NodesManagerRig::entryFor (0xA1));

    // The node of the first slot renames and recolours itself (its track was renamed) while the
    // scan looks at the second slot, after it read the first.
    clock.armedReads = 2;
    clock.onRead = [&] { rig.nodeSide.access().setLabel (a, "Lead vocal"); rig.nodeSide.access().setColour (a, 0xFF445566); };
    manager.scanNodes();
    ASSERT_EQ (clock.armedReads, 0);

    EXPECT_EQ (rig.nodeSide.access().label (a), "Lead vocal");
    EXPECT_EQ (rig.nodeSide.access().colour (a), 0xFF445566u);

    // The next scan shows what the node shows, and so do the parameters that show the node.
    manager.scanNodes();
    EXPECT_EQ (manager.getNodeList()[1].getName(), "Lead vocal");
    EXPECT_EQ (main.getDwisParamsManager().getNaValue (469).toString(), "Lead vocal");
    EXPECT_EQ (static_cast<std::uint32_t> (static_cast<int> (main.getDwisParamsManager().getNaValue (477))), 0xFF445566u);
}

TEST (Dwis_NodesManager, GarbageInASlotNeverCrashesTheScan)
{
    NodesManagerRig rig ("ManagerGarbageSlot");
    rig.manager().cancelDefaultRouting();
    const auto slot = rig.addNode (0xD4);

    // A label without a terminator and with bytes that are no UTF-8.
    auto* layout = reinterpret_cast<juce::ShmSegmentLayout*> (rig.nodeSide.header());
    std::memset (layout->slots[static_cast<size_t> (slot)].label.data(), 0xFF, juce::ShmLayout::labelSize);

    const auto& list = rig.manager().scanNodes();
    ASSERT_EQ (list.size(), 2u);
    EXPECT_LE (list[1].getName().getNumBytesAsUTF8(), 31u);
    EXPECT_EQ (list[1].name[31], 0);
}

TEST (Dwis_NodesManager, ANewInstanceRoutesItselfOneSecondAfterItsFirstConnection)
{
    NodesManagerRig rig ("ManagerDefaultRouting");
    const auto own = rig.manager().getOwnInstanceId();

    rig.calls.advance (999);
    EXPECT_EQ (rig.entryId (398), 0u);

    rig.calls.advance (1);

    for (const auto id : { 398, 399, 400, 408, 416, 418, 420, 421, 422, 423, 428, 432, 436, 437 })
    {
        const auto e = juce::NodeEntry::fromNaValue (rig.params().getNaValue (id));
        EXPECT_EQ (e.instanceId, own) << id;
        EXPECT_EQ (e.getName(), "Dialwise") << id;
    }

    EXPECT_EQ (rig.entryId (401), 0u);
    EXPECT_NE (rig.manager().getLocalMeterMask (0), 0);

    // Its screens show what it routed rather than the intro screen twice: loudness on the left (the
    // loudness variant picks which), the spectrum on the right.
    EXPECT_EQ (juce::JSON::toString (rig.params().getNaValue (496), true), "[0, 7]");
    EXPECT_EQ (juce::JSON::toString (rig.params().getNaValue (497), true), "[0, 9]");
    EXPECT_EQ (rig.manager().getScreenType (0), rig.params().getSavedMeterType (0));
    EXPECT_TRUE (rig.params().getSavedMeterType (0) >= 5 && rig.params().getSavedMeterType (0) <= 8);
    EXPECT_EQ (rig.params().getSavedMeterType (1), 9);
    EXPECT_EQ (rig.manager().getScreenType (1), 9);
}

TEST (Dwis_NodesManager, ARoutingMadeWithinTheFirstSecondIsNotOverwritten)
{
    NodesManagerRig rig ("ManagerEarlyRouting");
    rig.addNode (0x77);
    rig.route (402, 0x77);

    rig.calls.advance (1000);

    EXPECT_EQ (rig.entryId (402), 0x77u);
    EXPECT_EQ (rig.entryId (398), 0u);
    EXPECT_FALSE (rig.manager().isDefaultRoutingPending());
}

TEST (Dwis_NodesManager, AStateRestoreOrALoadedPresetCancelsTheDefaultRouting)
{
    // A state that shows the levels screen on the left and routes one VU meter to the instance that
    // saved it, and nothing else: set by the host or loaded from a preset file, within the new
    // instance's first second or after its default routing ran, by the instance that saved it or by
    // another one (the one that saved it is gone). What the state holds is what the instance holds,
    // rather than the new instance's own routing and screens on top of it.
    const struct
    {
        bool fromPresetFile;
        bool afterDefaultRouting;
        bool savedByAnother;
    } rows[] = { { false, false, false }, { true, false, false }, { false, true, false }, { true, true, false },
                 { false, false, true }, { false, true, true }, { true, true, true } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.fromPresetFile ? "preset file" : "host state")
                      + (row.afterDefaultRouting ? ", after the default routing" : ", within the first second")
                      + (row.savedByAnother ? ", saved by another instance" : ", saved by itself"));
        NodesManagerRig rig ("ManagerRestoreCancels");
        juce::MemoryBlock state;

        const auto saveFrom = [&state] (Dwis_PluginInstance& saver)
        {
            auto& params = saver.getDwisParamsManager();
            params.selectScreenMeterType (0, 4);
            params.setNaParam (nullptr, 428, NodesManagerRig::entryFor (saver.getOwnInstanceId()));
            saver.getStateInformation (state);
        };

        std::uint32_t savedId = 0;

        if (row.savedByAnother)
        {
            qs::test::ManualDelayedCalls saverCalls;
            Dwis_NodesServices services;
            services.segmentClock = &rig.segmentClock;
            services.engineClock = &rig.engineClock;
            services.delayedCalls = &saverCalls;
            services.startTimer = false;
            QSDW_ManualWallClock saverClock;
            Dwis_PluginInstance saver (services, QSDW_ClockServices { &saverClock, false });
            saveFrom (saver);
            savedId = saver.getOwnInstanceId();
        }
        else
        {
            saveFrom (*rig.main);
            savedId = rig.manager().getOwnInstanceId();
            rig.clear (428); // the default routing runs only for an instance that routes nothing
        }

        ASSERT_NE (savedId, 0u);

        if (row.afterDefaultRouting)
        {
            rig.calls.advance (1000);
            ASSERT_TRUE (rig.entryId (398) != 0);
            ASSERT_NE (rig.params().getSavedMeterType (1), 0);
        }

        if (row.fromPresetFile)
        {
            const juce::TemporaryFile preset (".qsrp");
            ASSERT_TRUE (preset.getFile().replaceWithData (state.getData(), state.getSize()));
            rig.main->loadPresetFile (preset.getFile());
        }
        else
        {
            rig.main->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        }

        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! rig.params().isRestoringState(); }));
        rig.calls.advance (5000);

        // The instance carries the saved id, its VU meter reads itself, and every other entry is empty:
        // none routes to the id the instance had before, nor runs a meter of its own.
        const auto own = rig.manager().getOwnInstanceId();
        EXPECT_EQ (own, savedId);

        for (int id = Dwis_NodesManager::firstEntry; id <= Dwis_NodesManager::lastEntry; ++id)
            EXPECT_EQ (rig.entryId (id), id == 428 ? own : 0u) << id;

        EXPECT_EQ (rig.manager().getLocalMeterMask (0), Kinds::vuNeedles);
        EXPECT_EQ (rig.manager().getLocalMeterMask (1), 0);

        // The screens keep their saved types and lists: the unit, the editor and the engines alike.
        EXPECT_EQ (juce::JSON::toString (rig.params().getNaValue (496), true), "[0, 4]");
        EXPECT_EQ (juce::JSON::toString (rig.params().getNaValue (497), true), "[0]");
        EXPECT_EQ (rig.params().getSavedMeterType (0), 4);
        EXPECT_EQ (rig.params().getSavedMeterType (1), 0);
        EXPECT_EQ (static_cast<int> (rig.params().getNaValue (16)), 4);
        EXPECT_EQ (static_cast<int> (rig.params().getNaValue (17)), 0);
        EXPECT_EQ (rig.manager().getScreenType (0), 4);
        EXPECT_EQ (rig.manager().getScreenType (1), 0);

        // What it saves now is what it loaded.
        juce::MemoryBlock again;
        rig.main->getStateInformation (again);
        EXPECT_EQ (again, state);
    }
}

//==============================================================================
TEST (Dwis_NodesManager, StaleSegmentSignalReachesTheNodes)
{
    // A segment left by readers that died 5 s ago: the new instance raises the closing flag, and
    // its own connection does not take it down again.
    {
        NodesManagerRig rig ("ManagerStale", false);
        rig.addNode (0xE5);
        rig.nodeSide.access().storeReaderHeartbeat();
        rig.segmentClock.advanceSeconds (5);
        rig.makeMain();

        EXPECT_TRUE (rig.nodeSide.access().isClosing());
        EXPECT_TRUE (rig.manager().isConnected());
    }

    // A segment a node made has no reader heartbeat: that is no stale segment.
    {
        NodesManagerRig rig ("ManagerNodeMade", false);
        rig.addNode (0xE6);
        rig.segmentClock.advanceSeconds (60);
        rig.makeMain();

        EXPECT_FALSE (rig.nodeSide.access().isClosing());
        EXPECT_FALSE (rig.nodeSide.access().isReaderHeartbeatStale()); // this reader is alive now
    }
}
