#pragma once

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "shared/link/ShmPayloadCodec.h"
#include "tests/support/ManualDelayedCalls.h"
#include "tests/support/ShmTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::test
{

/** One main plug-in with a nodes manager on manual clocks and delayed calls, and a node side: a
    plain segment handle on which the test plays nodes (claim, heartbeat, label, records). */
struct NodesManagerRig
{
    explicit NodesManagerRig (const std::string& testName, bool createMain = true) : segmentName (testName)
    {
        nodeSide.createOrOpen (segmentName.name);

        if (createMain)
            makeMain();
    }

    void makeMain()
    {
        Dwis_NodesServices services;
        services.segmentClock = &segmentClock;
        services.engineClock = &engineClock;
        services.delayedCalls = &calls;
        services.startTimer = false;
        main = std::make_unique<Dwis_PluginInstance> (services, QSDW_ClockServices { &wallClock, false });
    }

    Dwis_NodesManager& manager() { return main->getNodesManager(); }
    Dwis_ParamsManager& params() { return main->getDwisParamsManager(); }

    /** A live node in a fresh slot. */
    int addNode (std::uint32_t id, const std::string& label = "node", bool stereo = true, std::uint32_t colour = 0xFF112233)
    {
        auto access = nodeSide.access();
        const auto slot = access.claimSlot (id, 0);
        access.setLabel (slot, label);
        access.setStereo (slot, stereo);
        access.setColour (slot, colour);
        access.storeHeartbeat (slot);
        return slot;
    }

    /** Every node's heartbeat now (the nodes' writers tick). */
    void heartbeats()
    {
        auto access = nodeSide.access();

        for (int k = 0; k < juce::ShmLayout::numSlots; ++k)
            if (access.isInUse (k))
                access.storeHeartbeat (k);
    }

    static juce::var entryFor (std::uint32_t id, int slot = -1)
    {
        juce::NodeEntry e;
        e.instanceId = id;
        e.slot = slot;
        e.channelMode = juce::NodeEntry::stereo;
        return juce::NodeEntry::toNaValue (e);
    }

    void route (int naId, std::uint32_t id) { params().setNaParam (nullptr, naId, entryFor (id)); }
    void clear (int naId) { params().setNaParam (nullptr, naId, juce::NodeEntry::toNaValue (juce::NodeEntry {})); }
    // A screen shows a type as the user makes it current: through the list rules, which refuse a
    // direct write of the current type.
    void show (int side, int type) { params().selectScreenMeterType (side, type); }
    std::uint32_t entryId (int naId) { return juce::NodeEntry::fromNaValue (params().getNaValue (naId)).instanceId; }

    ScopedSegmentName segmentName;
    qs::platform::ManualSegmentClock segmentClock;
    qs::platform::ManualEngineClock engineClock;
    ManualDelayedCalls calls;
    QSDW_ManualWallClock wallClock; // the clock screen's: it never ticks by itself either
    juce::QsSharedMemorySegment nodeSide { "nodes", qs::platform::systemSharedMemory(), segmentClock };
    std::unique_ptr<Dwis_PluginInstance> main;
};

} // namespace qs::test
