// The node's writer against its real worker: results are published on the worker while the message
// thread closes and reopens the mapping, loses and re-claims the slot and replaces the per-meter
// writers. Run under ThreadSanitizer in CI.

#include "tests/DialwiseNode/NodeTestRig.h"
#include "tests/framework/metering/TestSignals.h"

#include "shared/link/ShmPayloadCodec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

using qs::test::NodeRig;
using Kinds = juce::qs::dsp_meter::MeterKindBits;

/** A host playing the node: its audio thread hands the node blocks at its own pace until the object
    goes. Then, on every way out of a test (a failed assertion included), the host stops its audio
    thread and releases the node's resources, as a host does when it stops, which waits for the
    worker's pass in progress however long it takes. */
class HostPlaying
{
public:
    explicit HostPlaying (DwisNodePluginInstance& nodeToPlay)
        : node (nodeToPlay),
          thread ([this]
          {
              auto block = qs::test::signals::toBuffer (qs::test::signals::sine (997.0, 48000.0, 256, 0.5), 2);
              juce::MidiBuffer midi;

              while (! stop.load())
              {
                  auto buffer = block;
                  node.processBlock (buffer, midi);
                  std::this_thread::sleep_for (std::chrono::microseconds (500));
              }
          })
    {
    }

    ~HostPlaying()
    {
        stop.store (true);
        thread.join();
        node.releaseResources();
    }

private:
    DwisNodePluginInstance& node;
    std::atomic<bool> stop { false };
    std::thread thread;
};

} // namespace

TEST (NodeWriterThreaded, PublicationsNeverMeetAClosedMappingOrAReleasedSlot)
{
    NodeRig rig ("writerThreaded");
    auto& node = rig.addNode();
    node.prepareToPlay (48000.0, 256);
    node.getShmWriter().stopTimer(); // this test ticks

    constexpr std::uint32_t mainId = 77;
    const auto& clock = node.getLevelPipeline().engine().getClock();
    double requestedAt = 0.0;

    const auto subscribe = [&]
    {
        requestedAt = clock.nowSeconds();
        rig.request (node, mainId, Kinds::levels, 0x07F6);
        NodeRig::tick (node);
    };
    subscribe();

    const HostPlaying host (node);

    // Each round waits until the worker published into the node's current slot after the round's
    // request (a level record left from before, when the slot was claimed again before the node's
    // pipelines were removed, says nothing of the worker now), then takes the slot or the mapping
    // away in one of three ways while the worker goes on.
    const auto publishedIntoCurrentSlot = [&]
    {
        return qs::test::pumpMessagesUntil ([&]
        {
            juce::ShmPayload record;
            return rig.main.access().readRecord (NodeRig::slotOf (node), Kinds::levels, record)
                && juce::ShmPayloadCodec::timeStampOf (record) > requestedAt;
        });
    };

    // What a silent node was doing, for a failure's message.
    const auto workerState = [&]
    {
        const auto slot = NodeRig::slotOf (node);
        const auto carriesNode = rig.main.access().instanceId (slot) == node.getShmWriter().getCurrentId();
        return "slot " + juce::String (slot) + (carriesNode ? " carries the node" : " carries another id")
             + ", pipelines " + juce::String (node.getMeterWorker().getNumPipelines())
             + ", level publishes " + juce::String (node.getLevelPipeline().engine().getPublishCount())
             + ", worker passes " + juce::String (static_cast<juce::int64> (node.getMeterWorker().getPassesCompleted()));
    };

    for (int round = 0; round < 30; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (publishedIntoCurrentSlot()) << workerState();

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

    ASSERT_TRUE (publishedIntoCurrentSlot()) << workerState();
    EXPECT_EQ (rig.main.access().instanceId (NodeRig::slotOf (node)), node.getShmWriter().getCurrentId());
}
