#pragma once

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "platform/SegmentClock.h"
#include "tests/support/ManualDelayedCalls.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstdint>
#include <optional>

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

    /** Scans until the list holds a stereo node (a node tells that it is stereo once its host has
        prepared it); that node. */
    std::optional<juce::NodeEntry> waitForStereoNode()
    {
        juce::NodeEntry node;
        const auto listed = waitForCondition ([&]
        {
            catchUp();
            nodesManager().timerCallback();
            const auto& list = nodesManager().getNodeList();
            const auto found = std::find_if (list.begin() + 1, list.end(), [] (const auto& e) { return e.channelMode == juce::NodeEntry::stereo; });

            if (found == list.end())
                return false;

            node = *found;
            return true;
        });

        return listed ? std::optional (node) : std::nullopt;
    }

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
