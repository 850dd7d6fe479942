/*
 * Assembles everything one processor's hardware link schedules: meter bridges for both sides
 * first, then the report blocks, and last a function that can build further VU bridges later. The
 * bridges are built from the processor and the node sources, the blocks from its parameter
 * manager. All of it is returned by value in one HidLinkParts, whose owner then holds every part.
 */
#include "Dialwise/hid/HidLinkParts.h"

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/hid/HidBridge_Corr.h"
#include "Dialwise/hid/HidBridge_DORR.h"
#include "Dialwise/hid/HidBridge_Kmtr.h"
#include "Dialwise/hid/HidBridge_LVL.h"
#include "Dialwise/hid/HidBridge_Lufs.h"
#include "Dialwise/hid/HidBridge_RTA.h"
#include "Dialwise/hid/HidBridge_VU.h"
#include "Dialwise/hid/HidNaPrms_ClockData.h"
#include "Dialwise/hid/HidNaPrms_Corr.h"
#include "Dialwise/hid/HidNaPrms_Dorrough.h"
#include "Dialwise/hid/HidNaPrms_Kmtr.h"
#include "Dialwise/hid/HidNaPrms_Levels.h"
#include "Dialwise/hid/HidNaPrms_LufsData.h"
#include "Dialwise/hid/HidNaPrms_Rta.h"
#include "Dialwise/hid/HidNaPrms_Vu.h"
#include "platform/EngineClock.h"

HidLinkParts makeHidLinkParts (Dwis_PluginInstance& processor, const qs::platform::EngineClock& clock,
                               HidNodeSources* nodeSources)
{
    auto& params = processor.getDwisParamsManager();
    HidLinkParts parts;

    // Bridges first, in the link core's order: each takes its node entry's current source at once.
    for (int side = 0; side < 2; ++side)
        parts.bridges[static_cast<std::size_t> (side)].kmtr = std::make_unique<HidBridge_Kmtr> (processor, side, nodeSources);

    // Only the spectrum bridges take the clock. One loop per kind builds left then right before
    // the next kind starts; a single loop over the sides would finish all left bridges first and
    // break that order.
    for (int side = 0; side < 2; ++side)
        parts.bridges[static_cast<std::size_t> (side)].rta = std::make_unique<HidBridge_RTA> (processor, side, nodeSources, clock);

    for (int side = 0; side < 2; ++side)
    {
        auto& correlation = parts.bridges[static_cast<std::size_t> (side)].correlation;
        // The index is a template argument, which a loop variable cannot supply, so the three are
        // written out. Slots 0, 1 and 2 must match the 30, 10 and 3 band order of the struct.
        correlation[0] = std::make_unique<HidBridge_Corr<0>> (processor, side, nodeSources);
        correlation[1] = std::make_unique<HidBridge_Corr<1>> (processor, side, nodeSources);
        correlation[2] = std::make_unique<HidBridge_Corr<2>> (processor, side, nodeSources);
    }

    for (int side = 0; side < 2; ++side)
        parts.bridges[static_cast<std::size_t> (side)].lufs = std::make_unique<HidBridge_Lufs> (processor, side, nodeSources);

    for (int side = 0; side < 2; ++side)
        parts.bridges[static_cast<std::size_t> (side)].dorrough = std::make_unique<HidBridge_DORR> (processor, side, nodeSources);

    // Source and display side are equal here and there is no master: side 1, index 2 shows the
    // right side's variant 2 on the right. Crossed or following bridges come from makeVuBridge.
    for (int side = 0; side < 2; ++side)
        for (int index = 0; index < 4; ++index)
            parts.bridges[static_cast<std::size_t> (side)].vu[static_cast<std::size_t> (index)]
                = std::make_unique<HidBridge_VU> (processor, side, side, index, nullptr, nodeSources);

    for (int side = 0; side < 2; ++side)
        for (int meter = 0; meter < 8; ++meter)
            parts.bridges[static_cast<std::size_t> (side)].levels[static_cast<std::size_t> (meter)]
                = std::make_unique<HidBridge_LVL> (processor, side, meter, nodeSources);

    parts.clockData = std::make_unique<HidNaPrms_ClockData> (params);
    parts.kmtrConfig = std::make_unique<HidNaPrms_KmtrCfg> (params);
    parts.kmtrData = std::make_unique<HidNaPrms_KmtrData> (params);

    // The index selects the block, so index 2 fills the slot for id 0xC7.
    for (int index = 0; index < 4; ++index)
        parts.levelsConfig[static_cast<std::size_t> (index)] = std::make_unique<HidNaPrms_LevelsCfg> (params, index);

    for (int side = 0; side < 2; ++side)
    {
        const auto s = static_cast<std::size_t> (side);
        parts.levelsData[s] = std::make_unique<HidNaPrms_LevelsData> (params, side);
        parts.lufsData[s] = std::make_unique<HidNaPrms_LufsData> (params, side);
    }

    parts.rtaConfig = std::make_unique<HidNaPrms_RtaCfg> (params);

    // Four halves, two for each side's spectrum: half 3 fills the slot for id 0xD1.
    for (int half = 0; half < 4; ++half)
        parts.rtaData[static_cast<std::size_t> (half)] = std::make_unique<HidNaPrms_RtaData> (params, half);

    for (int side = 0; side < 2; ++side)
    {
        const auto s = static_cast<std::size_t> (side);
        parts.correlation[s] = std::make_unique<HidNaPrms_Corr> (params, side);
        parts.vuConfig[s] = std::make_unique<HidNaPrms_VuCfg> (params, side);
    }

    parts.vuData = std::make_unique<HidNaPrms_VuData> (params);
    parts.dorroughConfig = std::make_unique<HidNaPrms_DorroughCfg> (params);
    parts.dorroughData = std::make_unique<HidNaPrms_DorroughData> (params);

    // Captures the processor by reference and the node sources as a pointer, so both must still
    // exist whenever this is called, not just during this function.
    parts.makeVuBridge = [&processor, nodeSources] (int sourceSide, int displaySide, int index, HidVuBridge* master)
        -> std::unique_ptr<HidVuBridge>
    {
        // The cast gives null for a null master and also for one that is not a HidBridge_VU; the
        // new bridge then follows none.
        return std::make_unique<HidBridge_VU> (processor, sourceSide, displaySide, index, dynamic_cast<HidBridge_VU*> (master),
                                               nodeSources);
    };

    return parts;
}

HidLinkParts makeHidLinkParts (Dwis_PluginInstance& processor)
{
    // Passes the address of the processor's own node sources, so the pointer is not null here and
    // the processor must outlive the parts.
    return makeHidLinkParts (processor, qs::platform::systemEngineClock(), &processor.getHidNodeSources());
}
