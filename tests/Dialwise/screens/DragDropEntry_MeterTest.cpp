/*
 * Checks the twelve-byte record that describes a dragged meter tile, both as it is written and as
 * it is read back. One test compares the written bytes with a table and sends each record through
 * its drag description and back to an equal record. The other feeds the reader descriptions of the
 * wrong kind, size or content and expects an empty optional for each.
 */
#include "Dialwise/screens/DragDropEntry_Meter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes into a binary var, so a caller may pass a temporary vector.
juce::var entryBlockOf (const Bytes& bytes)
{
    return juce::var (juce::MemoryBlock (bytes.data(), bytes.size()));
}

TEST (DragDropEntry_Meter, EveryTileRecordHasItsTwelveBytesAndReadsBack)
{
    struct Case
    {
        int screenType;
        std::uint16_t kind;
        Bytes bytes; // the first ten; the two reserved bytes are zero
    };

    // After four fixed bytes come the screen type in four bytes and the kind in two, low byte
    // first: type 14 with kind 0x0200 gives 0E 00 00 00, then 00 02.
    const Case cases[] = {
        { 4, 0x0004, { 0x21, 0x52, 0x54, 0x4D, 0x04, 0, 0, 0, 0x04, 0x00 } },
        { 3, 0x0002, { 0x21, 0x52, 0x54, 0x4D, 0x03, 0, 0, 0, 0x02, 0x00 } },
        { 5, 0x0010, { 0x21, 0x52, 0x54, 0x4D, 0x05, 0, 0, 0, 0x10, 0x00 } },
        { 9, 0x0020, { 0x21, 0x52, 0x54, 0x4D, 0x09, 0, 0, 0, 0x20, 0x00 } },
        { 10, 0x0040, { 0x21, 0x52, 0x54, 0x4D, 0x0A, 0, 0, 0, 0x40, 0x00 } },
        { 14, 0x0200, { 0x21, 0x52, 0x54, 0x4D, 0x0E, 0, 0, 0, 0x00, 0x02 } },
        { 1, 0x0001, { 0x21, 0x52, 0x54, 0x4D, 0x01, 0, 0, 0, 0x01, 0x00 } },
        { 15, 0x0400, { 0x21, 0x52, 0x54, 0x4D, 0x0F, 0, 0, 0, 0x00, 0x04 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.screenType);
        const DragDropEntry_Meter record { c.screenType, c.kind };
        auto expected = c.bytes;
        expected.insert (expected.end(), { 0, 0 });

        const auto bytes = record.toBytes();
        EXPECT_EQ (Bytes (bytes.begin(), bytes.end()), expected);

        const auto description = record.toDescription();
        // Stops the test here, since the next line dereferences the pointer.
        ASSERT_NE (description.getBinaryData(), nullptr);
        EXPECT_EQ (description.getBinaryData()->getSize(), 12u);

        const auto read = DragDropEntry_Meter::fromDescription (description);
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (*read, record);
    }

    // The reserved bytes are never looked at.
    Bytes withReserved { 0x21, 0x52, 0x54, 0x4D, 0x0E, 0, 0, 0, 0x00, 0x02, 0xAB, 0xCD };
    const auto read = DragDropEntry_Meter::fromDescription (entryBlockOf (withReserved));
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->screenType, 14);
    EXPECT_EQ (read->meterKind, 0x0200);
}

TEST (DragDropEntry_Meter, MalformedDescriptionsAreIgnored)
{
    const Bytes good { 0x21, 0x52, 0x54, 0x4D, 0x04, 0, 0, 0, 0x04, 0x00, 0, 0 };
    // The unchanged block must be read, or the rejections below would prove nothing about the byte
    // changed.
    ASSERT_TRUE (DragDropEntry_Meter::fromDescription (entryBlockOf (good)).has_value());

    // Works on a copy, so each case differs from the good block in one byte: 0x06 at index 8 makes
    // the kind 0x0006, which is 0x0002 and 0x0004 together.
    auto with = [&] (std::size_t index, std::uint8_t value)
    {
        auto bytes = good;
        bytes[index] = value;
        return bytes;
    };

    struct Case
    {
        const char* what;
        juce::var description;
    };

    auto shorter = good;
    shorter.pop_back();
    auto longer = good;
    longer.push_back (0);

    // The number and the string carry the same four leading bytes as a real record, yet neither is
    // a binary block. Four bytes of 0xFF make the screen type -1.
    const Case cases[] = {
        { "void", juce::var() },
        { "a number", juce::var (0x4D545221) },
        { "a string", juce::var ("!RTM") },
        { "an empty block", entryBlockOf ({}) },
        { "eleven bytes", entryBlockOf (shorter) },
        { "thirteen bytes", entryBlockOf (longer) },
        { "another magic", entryBlockOf (with (3, 0x4E)) },
        { "a node entry's size", entryBlockOf (Bytes (48, 0)) },
        { "no meter kind", entryBlockOf (with (8, 0x00)) },
        { "two meter kinds", entryBlockOf (with (8, 0x06)) },
        { "a kind no tile carries", entryBlockOf (with (9, 0x80)) },
        { "screen type 18", entryBlockOf (with (4, 18)) },
        { "a negative screen type", entryBlockOf ({ 0x21, 0x52, 0x54, 0x4D, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x00, 0, 0 }) },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (DragDropEntry_Meter::fromDescription (c.description).has_value()) << c.what;

    // The length is right here, so a size check alone would not catch the null pointer.
    EXPECT_FALSE (DragDropEntry_Meter::fromBytes (nullptr, 12).has_value());
}

} // namespace
