// The node's writer against its real worker: results are published on the worker while the message
// thread closes and reopens the mapping, loses and re-claims the slot and replaces the per-meter
// writers. Run under ThreadSanitizer in CI.

#include "tests/DialwiseNode/NodeTestRig.h"
#include "tests/framework/metering/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

using qs::test::NodeRig;
using Kinds = juce::qs::dsp_meter::MeterKindBits;

} // namespace

TEST (NodeWriterThreaded, PublicationsNeverMeetAClosedMappingOrAReleasedSlot)
{
    NodeRig rig ("writerThreaded");
    auto& node = rig.addNode();
    node.prepareToPlay (48000.0, 256);
    node.getShmWriter().stopTimer(); // this test ticks

    constexpr std::uint32_t mainId = 77;
    const auto subscribe = [&]
    {
        rig.request (node, mainId, Kinds::levels, 0x07F6);
        NodeRig::tick (node);
    };
    subscribe();

    // The audio thread, as a host's: blocks at its own pace until told to stop.
    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        auto block = qs::test::signals::toBuffer (qs::test::signals::sine (997.0, 48000.0, 256, 0.5), 2);
        juce::MidiBuffer midi;

        while (! stop.load())
        {
            auto buffer = block;
            node.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    // Each round waits until the worker published into the node's current slot, then takes the
    // slot or the mapping away in one of three ways while the worker goes on.
    const auto publishedIntoCurrentSlot = [&]
    {
        return qs::test::pumpMessagesUntil ([&]
        {
            const auto slot = NodeRig::slotOf (node);
            return slot >= 0 && rig.main.access().recordFlags (slot, 2) != 0;
        }, 60000);
    };

    for (int round = 0; round < 30; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (publishedIntoCurrentSlot());

        switch (round % 3)
        {
            case 0: // every node lets go, then attaches again
                rig.main.access().setClosing (true);
                NodeRig::tick (node);
                rig.main.access().setClosing (false);
                NodeRig::tick (node);
                break;

            case 1: // a main plug-in releases the slot as dead
                rig.main.clearNodeSlot (NodeRig::slotOf (node));
                NodeRig::tick (node);
                break;

            default: // a state load's fresh attach, with new per-meter writers
                node.getShmWriter().attachToSegment ("again", true);
                break;
        }

        subscribe();
    }

    ASSERT_TRUE (publishedIntoCurrentSlot());
    stop.store (true);
    audio.join();
    node.releaseResources();

    EXPECT_EQ (rig.main.access().instanceId (NodeRig::slotOf (node)), node.getShmWriter().getCurrentId());
}
