#include "tests/Dialwise/link/ShmReaderTestRig.h"

#include "shared/link/ShmConfigCodec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using qs::test::ShmReaderRig;

TEST (QsSharedMemoryReader, AttachWritesThePendingBodyAndReadsOnlyTheRequestedKind)
{
    ShmReaderRig rig ("ReaderAttachRead");
    const auto slot = rig.addNode (0x1111);
    auto id = std::uint32_t { 0x1111 };

    ASSERT_EQ (rig.reader.attachShmReader (id), slot);
    EXPECT_EQ (id, 0x1111u);
    EXPECT_TRUE (rig.reader.isAttached (slot));

    const auto body = juce::ShmConfigCodec::makeBody (ShmReaderRig::mainId, 0x0010, 0x0010, juce::ShmConfigCodec::encodeLufs (juce::ShmLufsSettings::nodeDefaults()));
    ASSERT_TRUE (rig.reader.setPendingBody (slot, body));
    rig.publishLufs (slot, -18.5f);

    juce::ShmPayload out {};
    ASSERT_TRUE (rig.reader.readNodeData (slot, 0x0010, out));
    juce::ShmPayloadCodec::Lufs lufs;
    auto state = juce::ShmPayloadCodec::PlayState::READY;
    juce::ShmPayloadCodec::decode (out, lufs, state);
    EXPECT_FLOAT_EQ (lufs.momentary, -18.5f);
    EXPECT_EQ (state, juce::ShmPayloadCodec::PlayState::PLAYING);

    // The node finds the body in this instance's entry.
    const auto entry = rig.nodeSide.access().registerSubscriber (slot, ShmReaderRig::mainId);
    const auto seen = rig.nodeSide.access().readRequestBody (slot, entry);
    ASSERT_TRUE (seen.has_value());
    EXPECT_EQ (*seen, body);

    // Nothing of another kind was published.
    EXPECT_FALSE (rig.reader.readNodeData (slot, 0x0004, out));

    // Attaching again keeps the entry but starts the state afresh.
    id = 0x1111;
    ASSERT_EQ (rig.reader.attachShmReader (id), slot);
    EXPECT_EQ (rig.reader.getPendingBody (slot), juce::ShmRequestBody {});
    EXPECT_EQ (rig.nodeSide.access().subscriberId (slot, entry), ShmReaderRig::mainId);
}

TEST (QsSharedMemoryReader, DetachFreesTheEntryForAnotherMainInstance)
{
    ShmReaderRig rig ("ReaderDetach");
    const auto slot = rig.addNode (0x2222);
    auto id = std::uint32_t { 0x2222 };
    ASSERT_EQ (rig.reader.attachShmReader (id), slot);
    const auto entry = rig.nodeSide.access().registerSubscriber (slot, ShmReaderRig::mainId);

    rig.reader.detachShmReader (slot);

    EXPECT_FALSE (rig.reader.isAttached (slot));
    EXPECT_EQ (rig.nodeSide.access().subscriberId (slot, entry), 0u);
    EXPECT_EQ (rig.nodeSide.access().registerSubscriber (slot, 0x5555), entry);

    juce::ShmPayload out {};
    rig.publishLevels (slot, -10.0f);
    EXPECT_FALSE (rig.reader.readNodeData (slot, 0x0004, out));
    rig.reader.detachShmReader (-1); // nothing
}

TEST (QsSharedMemoryReader, FollowsACloneFoundByItsParentId)
{
    ShmReaderRig rig ("ReaderClone");
    const auto slot = rig.addNode (0x3333, 0x7777);
    auto id = std::uint32_t { 0x7777 };

    EXPECT_EQ (rig.reader.attachShmReader (id), slot);
    EXPECT_EQ (id, 0x3333u);
    EXPECT_EQ (rig.reader.attachedNodeId (slot), 0x3333u);

    auto unknown = std::uint32_t { 0x9999 };
    EXPECT_EQ (rig.reader.attachShmReader (unknown), -1);
    auto zero = std::uint32_t { 0 };
    EXPECT_EQ (rig.reader.attachShmReader (zero), -1);
}

TEST (QsSharedMemoryReader, AKeepAliveBodyRefreshesTheEntryButGivesNoDataBeforeAnyRecord)
{
    ShmReaderRig rig ("ReaderKeepAlive");
    const auto slot = rig.addNode (0x4444);
    auto id = std::uint32_t { 0x4444 };
    ASSERT_EQ (rig.reader.attachShmReader (id), slot);
    const auto entry = rig.nodeSide.access().registerSubscriber (slot, ShmReaderRig::mainId);

    rig.clock.advanceSeconds (200);
    juce::ShmPayload out {};
    EXPECT_FALSE (rig.reader.readNodeData (slot, 0x0004, out));
    EXPECT_EQ (rig.nodeSide.access().entryTimestamp (slot, entry), rig.nodeSide.access().now());

    rig.publishLevels (slot, -6.0f);
    EXPECT_TRUE (rig.reader.readNodeData (slot, 0x0004, out));
}

TEST (QsSharedMemoryReader, ASlotTakenByAnotherNodeGivesNoData)
{
    ShmReaderRig rig ("ReaderReplaced");
    const auto slot = rig.addNode (0x5151);
    auto id = std::uint32_t { 0x5151 };
    ASSERT_EQ (rig.reader.attachShmReader (id), slot);
    rig.publishLevels (slot, -3.0f);
    juce::ShmPayload out {};
    ASSERT_TRUE (rig.reader.readNodeData (slot, 0x0004, out));

    rig.nodeSide.access().clearNodeSlot (slot);
    ASSERT_EQ (rig.addNode (0x6262), slot);
    rig.publishLevels (slot, -3.0f);

    EXPECT_FALSE (rig.reader.readNodeData (slot, 0x0004, out));
}

TEST (QsSharedMemoryReader, UnmappedOrUnattachedSlotsAndBadIndicesGiveNothing)
{
    ShmReaderRig rig ("ReaderBadIndices");
    juce::ShmPayload out {};

    for (const auto slot : { -1, 0, 63, 64, 1000, std::numeric_limits<int>::min() })
        EXPECT_FALSE (rig.reader.readNodeData (slot, 0x0004, out)) << slot;

    const auto slot = rig.addNode (0x7171);
    auto id = std::uint32_t { 0x7171 };
    ASSERT_EQ (rig.reader.attachShmReader (id), slot);
    rig.publishLevels (slot, -3.0f);

    for (const auto kind : { 0x0000, 0x0006, 0x8000 })
        EXPECT_FALSE (rig.reader.readNodeData (slot, static_cast<std::uint16_t> (kind), out)) << kind;

    rig.reader.disconnect (false);
    EXPECT_FALSE (rig.reader.isAttached (slot));
    EXPECT_FALSE (rig.reader.readNodeData (slot, 0x0004, out));
}

TEST (QsSharedMemoryReaderThreaded, AReadWhileTheLockIsHeldExclusivelyFailsAtOnce)
{
    ShmReaderRig rig ("ReaderLockBusy");
    const auto slot = rig.addNode (0x8181);
    auto id = std::uint32_t { 0x8181 };
    ASSERT_EQ (rig.reader.attachShmReader (id), slot);
    rig.publishLevels (slot, -3.0f);

    auto result = true;
    {
        const std::unique_lock held (rig.reader.getLock());
        std::thread readerThread ([&] {
            juce::ShmPayload out {};
            result = rig.reader.readNodeData (slot, 0x0004, out);
        });
        readerThread.join();
    }

    EXPECT_FALSE (result);
}
