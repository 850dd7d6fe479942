/*
 * Compares the struct view of the shared segment with literal byte offsets, sizes and header
 * constants. The addresses of chosen fields, some deep in nested arrays, are turned into offsets
 * and set against sums written out by hand, so a change of padding, field order or array length
 * shows up as a named case.
 */
#include "shared/link/ShmLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace
{

/** Where a field of the struct view lands in the raw bytes. */
std::size_t offsetOf (const juce::ShmSegmentLayout& layout, const void* field)
{
    // Both pointers must lie in the same object, since the subtraction is defined only there.
    return static_cast<std::size_t> (static_cast<const std::uint8_t*> (field) - reinterpret_cast<const std::uint8_t*> (&layout));
}

} // namespace

// Builds of different versions meet in one segment: the struct view must put every field exactly
// where the layout says, also deep inside the arrays.
TEST (ShmLayout, FieldsLieAtTheirFixedByteOffsets)
{
    // The segment is over 300 KB, so it goes on the heap rather than on the stack.
    const auto layout = std::make_unique<juce::ShmSegmentLayout>();
    const auto& l = *layout;

    constexpr std::size_t slot = 64;  // slot k at 64 + k * 5184
    // A slot is a 64-byte head, 16 entries of 128 bytes and 16 records of 192: 64 + 2048 + 3072 =
    // 5184, which puts the records at 2112.
    constexpr std::size_t k = 5184;

    struct Case
    {
        const char* field;
        const void* address;
        std::size_t expected;
    };

    // As an example, the timestamp of entry 3 in slot 7 lies at 64 + 36288 + 64 + 384 + 4 = 36804.
    const Case cases[] = {
        { "state", &l.header.state, 0 },
        { "magic", &l.header.magic, 4 },
        { "version", &l.header.version, 8 },
        { "size", &l.header.size, 12 },
        { "closing", &l.header.closing, 16 },
        { "attach count", &l.header.attachCount, 20 },
        { "reader heartbeat", &l.header.readerHeartbeat, 24 },
        { "slot 0 instanceId", &l.slots[0].instanceId, slot },
        { "slot 1 parentId", &l.slots[1].parentId, slot + k + 4 },
        { "slot 2 label", &l.slots[2].label, slot + 2 * k + 8 },
        { "slot 3 heartbeat", &l.slots[3].heartbeat, slot + 3 * k + 40 },
        { "slot 4 colour", &l.slots[4].colour, slot + 4 * k + 44 },
        { "slot 5 inUse", &l.slots[5].inUse, slot + 5 * k + 48 },
        { "slot 6 stereo", &l.slots[6].stereo, slot + 6 * k + 49 },
        { "slot 7 entry 0 subscriberId", &l.slots[7].entries[0].subscriberId, slot + 7 * k + 64 },
        { "slot 7 entry 3 timestamp", &l.slots[7].entries[3].timestamp, slot + 7 * k + 64 + 3 * 128 + 4 },
        { "slot 7 entry 15 sequence", &l.slots[7].entries[15].sequence, slot + 7 * k + 64 + 15 * 128 + 8 },
        { "slot 8 entry 2 body", &l.slots[8].entries[2].body, slot + 8 * k + 64 + 2 * 128 + 64 },
        { "slot 9 record 0 sequence", &l.slots[9].records[0].sequence, slot + 9 * k + 2112 },
        { "slot 9 record 4 flags", &l.slots[9].records[4].flags, slot + 9 * k + 2112 + 4 * 192 + 4 },
        { "slot 63 record 15 payload", &l.slots[63].records[15].payload, slot + 63 * k + 2112 + 15 * 192 + 8 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (offsetOf (l, c.address), c.expected) << c.field;

    EXPECT_EQ (sizeof (juce::ShmSegmentLayout), 331840u);
    // The last slot ends exactly where the segment does, so no padding follows the array.
    EXPECT_EQ (offsetOf (l, &l.slots[63]) + sizeof (juce::SegmentNodeSlot), 331840u);
}

TEST (ShmLayout, FixedValuesAreThoseOfVersion8)
{
    EXPECT_EQ (std::memcmp (juce::ShmLayout::magic.data(), "DWSG", 4), 0);
    EXPECT_EQ (juce::ShmLayout::version, 8u);
    EXPECT_EQ (juce::ShmLayout::defaultColour, 0xFFE3A018u);
}
