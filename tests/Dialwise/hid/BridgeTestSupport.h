#pragma once

#include "Dialwise/Dwis_PluginInstance.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/Dialwise/hid/StandInNodeSources.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace qs::test
{

/** A processor and stand-in node readers for bridge tests. The test thread plays both the message
    thread and the HID thread: a bridge's values reach the parameters through their thread barriers,
    which `tickAndPump` lets run after each tick. */
class BridgeFixture : public ::testing::Test
{
protected:
    /** Ticks the bridge and lets its values reach the parameters. */
    template <typename Bridge>
    void tickAndPump (Bridge& bridge, double elapsed = 1.0 / 30.0)
    {
        bridge.tick (elapsed);
        pumpPendingMessages();
    }

    void setNa (int id, const juce::var& value) { processor.getDwisParamsManager().setNaParam (nullptr, id, value); }
    juce::var getNa (int id) const { return processor.getDwisParamsManager().getNaValue (id); }
    double getDouble (int id) const { return static_cast<double> (getNa (id)); }

    /** Node entries that name a node, this instance, or nothing. */
    juce::var nodeEntry (std::int32_t channelMode = juce::NodeEntry::mono) const
    {
        juce::NodeEntry entry;
        entry.instanceId = processor.getOwnInstanceId() == 7u ? 8u : 7u;
        entry.channelMode = channelMode;
        return juce::NodeEntry::toNaValue (entry);
    }

    juce::var ownEntry() const { return qs::test::ownEntry (processor); }
    juce::var noEntry() const { return qs::test::noEntry(); }

    qs::test::QuietProcessor processor;
    StandInNodeSources nodes;
};

} // namespace qs::test
