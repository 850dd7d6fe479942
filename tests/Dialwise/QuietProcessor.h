#pragma once

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/QSDW_WallClock.h"
#include "platform/EngineClock.h"
#include "platform/SegmentClock.h"
#include "tests/support/ManualDelayedCalls.h"

namespace qs::test
{

/** The time a quiet processor runs on. Built before the processor and gone after it, so that every
    call the processor posts on it is gone with the processor. Message thread. */
struct QuietProcessorTime
{
    qs::platform::ManualSegmentClock segmentClock;
    qs::platform::ManualEngineClock engineClock;
    ManualDelayedCalls delayedCalls;
    QSDW_ManualWallClock wallClock;
};

/** The main processor as tests build it: on time that passes only when the test moves it. Its nodes
    manager reads the segment on manual clocks, scans no nodes by itself (no once-a-second timer) and
    runs its delayed steps (the default routing of a new instance, pipeline removals, recall tries)
    only when the test advances `manualTime().delayedCalls`; the clock screen's processor reads a
    manual wall clock and never ticks by itself. So nothing but the test changes a state, a parameter
    or a screen, however slowly the test runs: on real time the default routing of a new instance
    rewrote the screens and node entries of any test that outlived its first second.

    What still runs on the message loop's timers changes nothing that tests check unless they ask
    for it: the load's end (it waits for the loaded values, not for time), the note to the host that
    the state changed, the take-over of play states that processBlock handed over, and the attempts
    to attach a hardware unit (only while one is wanted and a HID manager exists).

    Use it wherever a test would build a Dwis_PluginInstance; it is one. Message thread. */
class QuietProcessor : private QuietProcessorTime,
                       public Dwis_PluginInstance
{
public:
    QuietProcessor() : Dwis_PluginInstance (nodesServicesOf (*this), QSDW_ClockServices { &wallClock, false }) {}

    QuietProcessorTime& manualTime() noexcept { return *this; }

private:
    static Dwis_NodesServices nodesServicesOf (QuietProcessorTime& time)
    {
        Dwis_NodesServices services;
        services.segmentClock = &time.segmentClock;
        services.engineClock = &time.engineClock;
        services.delayedCalls = &time.delayedCalls;
        services.startTimer = false;
        return services;
    }
};

} // namespace qs::test
