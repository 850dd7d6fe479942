#pragma once

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "platform/SegmentClock.h"
#include "tests/support/ManualDelayedCalls.h"

#include <cstdint>

namespace qs::test
{

/** A main plug-in in the test process that reads nodes of other processes: its nodes manager runs on
    a segment clock that follows the machine's only when told (so the 10 s dead-node rule needs no
    waiting), its delayed calls wait for the test, and no timer runs by itself (the test calls the
    manager's timer callback). */
struct ManualClockMain
{
    qs::platform::ManualSegmentClock clock { qs::platform::systemSegmentClock().milliseconds() };
    ManualDelayedCalls calls;
    Dwis_PluginInstance main { services() };

    /** Moves the clock to the machine's time. */
    void catchUp() { clock.setMilliseconds (qs::platform::systemSegmentClock().milliseconds()); }

    /** The clock at `seconds` of segment time. */
    void setSegmentSeconds (std::uint32_t seconds) { clock.setMilliseconds (seconds * 1000u); }

    Dwis_NodesManager& nodesManager() { return main.getNodesManager(); }

private:
    Dwis_NodesServices services()
    {
        Dwis_NodesServices s;
        s.segmentClock = &clock;
        s.delayedCalls = &calls;
        s.startTimer = false;
        return s;
    }
};

} // namespace qs::test
