// The built node VST3 in a child process (qs_host_tool), fed a -20 dBFS sine, and this test process as
// a main plug-in that reaches it only through the shared segment.

#include "framework/metering/MeterKinds.h"
#include "shared/link/QsSharedMemorySegment.h"
#include "shared/link/ShmConfigCodec.h"
#include "shared/link/ShmPayloadCodec.h"
#include "tests/hosttool/HostToolProcess.h"
#include "tests/support/ShmTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Kinds = juce::qs::dsp_meter::MeterKindBits;
using qs::test::ScopedSegmentName;

/** The first in-use slot whose instance id is not `other`, or -1. */
int findNodeSlot (const juce::ShmSegmentAccess& segment, std::uint32_t other = 0)
{
    for (int k = 0; k < juce::ShmLayout::numSlots; ++k)
        if (segment.isInUse (k) && segment.instanceId (k) != 0 && segment.instanceId (k) != other)
            return k;

    return -1;
}

} // namespace

TEST (NodeAcrossProcesses, AHostedNodeServesLevelsAndItsSlotOutlivesAKill)
{
    const ScopedSegmentName segmentName ("nodeAcrossProcesses");
    const auto hostName = juce::String (segmentName.name.substr (segmentName.name.find ('\\') + 1));
    const juce::StringArray nodeArguments { "--rate", "48000", "--block", "512", "--channels", "2", "--signal", "sine:1000:-20" };

    // The main plug-in's view: its segment clock is a fake one that starts at the machine's.
    qs::platform::ManualSegmentClock clock { qs::platform::systemSegmentClock().milliseconds() };
    juce::QsSharedMemorySegment main ("main", qs::platform::systemSharedMemory(), clock);
    ASSERT_TRUE (main.createOrOpen (segmentName.name));
    auto segment = main.access();

    qs::test::HostToolProcess host (hostName);
    ASSERT_TRUE (host.start (QS_DIALWISE_NODE_VST3, nodeArguments));

    // The node claims a slot.
    int slot = -1;
    ASSERT_TRUE (qs::test::waitForCondition ([&] { return (slot = findNodeSlot (segment)) >= 0; }));
    const auto nodeId = segment.instanceId (slot);

    // This main plug-in asks it for levels.
    constexpr std::uint32_t mainId = 0x5EED0001;
    clock.setMilliseconds (qs::platform::systemSegmentClock().milliseconds());
    const auto entry = main.registerSubscriber (slot, mainId);
    ASSERT_GE (entry, 0);
    ASSERT_TRUE (segment.writeRequestBody (slot, entry, mainId,
                                           juce::ShmConfigCodec::makeBody (mainId, Kinds::levels, Kinds::levels,
                                                                           juce::ShmConfigCodec::encodeLevel ({ 0, 1, 0 }, 0))));

    // Level results arrive: from the first one that shows the tone on, every result matches it.
    std::vector<juce::ShmPayloadCodec::Levels> results;
    std::vector<double> stamps;

    ASSERT_TRUE (qs::test::waitForCondition ([&]
    {
        juce::ShmPayload payload {};

        if (! segment.readRecord (slot, Kinds::levels, payload))
            return false;

        juce::ShmPayloadCodec::Levels record;
        juce::ShmPayloadCodec::decode (payload, record);
        const auto stamp = juce::ShmPayloadCodec::timeStampOf (payload);

        if ((results.empty() && record.level[0] < -21.0f) || (! stamps.empty() && stamp == stamps.back()))
            return false;

        results.push_back (record);
        stamps.push_back (stamp);
        return results.size() >= 8;
    }));

    for (size_t i = 0; i < results.size(); ++i)
    {
        SCOPED_TRACE (i);

        for (size_t c = 0; c < 2; ++c)
        {
            EXPECT_NEAR (results[i].level[c], -20.0f, 0.1f);
            EXPECT_NEAR (results[i].peak[c], -20.0f, 0.1f);
            EXPECT_EQ (results[i].clip[c], 0);
        }

        if (i > 0)
        {
            EXPECT_GT (stamps[i], stamps[i - 1]);
        }
    }

    EXPECT_EQ (segment.recordFlags (slot, 2), 0x00040004u);
    EXPECT_EQ (segment.recordFlags (slot, 1), 0u) << "nobody asked for the K-meter";

    // The node dies without a word. Its slot stays claimed, alive for 9 s after its last heartbeat;
    // at 10 s this main plug-in releases it, and the segment goes on serving.
    ASSERT_TRUE (host.killAndWait());
    host.readToEnd();
    ASSERT_TRUE (segment.isReady());
    ASSERT_EQ (segment.instanceId (slot), nodeId);

    const auto lastHeartbeat = segment.heartbeat (slot);
    clock.setMilliseconds ((lastHeartbeat + 9) * 1000u);
    EXPECT_TRUE (main.heartbeatAge (slot));
    clock.setMilliseconds ((lastHeartbeat + 10) * 1000u);
    ASSERT_FALSE (main.heartbeatAge (slot));
    main.clearNodeSlot (slot);
    EXPECT_FALSE (segment.isInUse (slot));

    qs::test::HostToolProcess next (hostName + "-next");
    ASSERT_TRUE (next.start (QS_DIALWISE_NODE_VST3, nodeArguments));
    int nextSlot = -1;
    ASSERT_TRUE (qs::test::waitForCondition ([&] { return (nextSlot = findNodeSlot (segment, nodeId)) >= 0; }));

    // Told to stop, it leaves its slot free.
    EXPECT_TRUE (next.stop());
    EXPECT_FALSE (segment.isInUse (nextSlot));
}
