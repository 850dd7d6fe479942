#pragma once

#include "tests/Dialwise/link/LiveNodeRig.h"

#include <cstddef>
#include <memory>

namespace qs::test
{

/** Another main plug-in on a LiveNodeRig's segment and clocks (a second project, or the same one made
    again), its reader running with the rig's frames. It goes before the rig. */
struct LiveSecondMain
{
    explicit LiveSecondMain (LiveNodeRig& r) : rig (r)
    {
        make();
        hook = rig.everyFrame.size();
        rig.everyFrame.push_back ([this] (double elapsed)
        {
            if (main != nullptr)
                main->getNodesManager().getWorker().runPass (elapsed);
        });
    }

    /** A main plug-in as a host makes it (after `main.reset()`: made again). */
    void make()
    {
        Dwis_NodesServices services;
        services.segmentClock = &rig.segmentClock;
        services.engineClock = &rig.engineClock;
        services.delayedCalls = &rig.calls;
        services.startTimer = false;
        main = std::make_unique<Dwis_PluginInstance> (services, QSDW_ClockServices { &rig.wallClock, false });
        main->getNodesManager().cancelDefaultRouting();
    }

    ~LiveSecondMain() { rig.everyFrame[hook] = [] (double) {}; }

    Dwis_ParamsManager& params() { return main->getDwisParamsManager(); }

    LiveNodeRig& rig;
    std::unique_ptr<Dwis_PluginInstance> main;
    std::size_t hook = 0;
};

} // namespace qs::test
