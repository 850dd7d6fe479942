/*
 * Checks a group of four ten-bit fields packed into five bytes, lowest bits first. Each field has
 * nine value bits and then a flag bit, so field f starts at bit 10 * f. Edits run on groups of all
 * ones or all zeros, where a stray change to a neighbouring bit shows in the compared bytes.
 */
#include "Dialwise/hid/PackedBandGroup.h"

#include <gtest/gtest.h>

namespace
{

PackedBandGroup allOnes()
{
    PackedBandGroup group;
    group.bytes.fill (0xFF);
    return group;
}

} // namespace

TEST (PackedBandGroup, BridgeDefaultHasItsBytesAndFieldValues)
{
    const auto group = PackedBandGroup::bridgeDefault();

    // The bytes are 0x3203219096 from its low end. Field 3 is bits 30-38, which gives 0x32 << 2 =
    // 200 because the top two bits of byte 3 are clear.
    EXPECT_EQ (group.bytes, (std::array<std::uint8_t, 5> { 0x96, 0x90, 0x21, 0x03, 0x32 }));
    EXPECT_EQ (group.fieldValue (0), 150);
    EXPECT_EQ (group.fieldValue (1), 100);
    EXPECT_EQ (group.fieldValue (2), 50);
    EXPECT_EQ (group.fieldValue (3), 200);
    for (int field = 0; field < 4; ++field)
        EXPECT_FALSE (group.fieldFlag (field));
}

TEST (PackedBandGroup, Int64FormIsTheLittleEndianFortyBitValue)
{
    EXPECT_EQ (PackedBandGroup::uniform (150).toInt64(), 0x2589625896);
    EXPECT_EQ (PackedBandGroup::bridgeDefault().toInt64(), 0x3203219096);

    // The 0x7F lies above bit 39, outside the five bytes, and must be dropped.
    const auto group = PackedBandGroup::fromInt64 (0x7F'0102030405);
    EXPECT_EQ (group.bytes, (std::array<std::uint8_t, 5> { 0x05, 0x04, 0x03, 0x02, 0x01 }));
    EXPECT_EQ (group.toInt64(), 0x0102030405);
}

TEST (PackedBandGroup, SettingAValueTouchesOnlyThatFieldsValueBits)
{
    auto group = PackedBandGroup::fromInt64 (0);
    setPackedBandValue (group, 3, 511);
    // 511 << 30 straddles two bytes: bits 30 and 31 are the 0xC0 of byte 3, bits 32-38 the 0x7F of
    // byte 4.
    EXPECT_EQ (group.bytes, (std::array<std::uint8_t, 5> { 0, 0, 0, 0xC0, 0x7F }));

    // On a group of ones, a zero in field 3 clears bits 30-38: the low six bits of byte 3 and
    // bytes 0-2 stay, and so does the flag bit 39.
    group = allOnes();
    setPackedBandValue (group, 3, 0);
    EXPECT_EQ (group.bytes, (std::array<std::uint8_t, 5> { 0xFF, 0xFF, 0xFF, 0x3F, 0x80 }));
    EXPECT_TRUE (group.fieldFlag (3));

    group = allOnes();
    setPackedBandValue (group, 1, 0x2AA); // only the low nine bits count
    EXPECT_EQ (group.fieldValue (1), 0xAA);
    EXPECT_EQ (group.fieldValue (0), 511);
    EXPECT_EQ (group.fieldValue (2), 511);
    EXPECT_TRUE (group.fieldFlag (1));
}

TEST (PackedBandGroup, ClearingAFlagClearsOnlyItsBit)
{
    struct Case
    {
        int field;
        int byte;
        std::uint8_t expected;
    };

    // The flag of field f is bit 10 * f + 9. For field 2 that is bit 29, which is bit 5 of byte 3,
    // so 0xFF becomes 0xDF.
    for (const auto& c : { Case { 0, 1, 0xFD }, Case { 1, 2, 0xF7 }, Case { 2, 3, 0xDF }, Case { 3, 4, 0x7F } })
    {
        SCOPED_TRACE (c.field);
        auto group = allOnes();
        clearPackedBandFlag (group, c.field);

        for (int b = 0; b < 5; ++b)
            EXPECT_EQ (group.bytes[size_t (b)], b == c.byte ? c.expected : 0xFF);
    }
}

TEST (PackedBandGroup, FieldIndexesOutsideTheGroupChangeNothing)
{
    for (const int field : { -1, 4, 100 })
    {
        auto group = allOnes();
        setPackedBandValue (group, field, 0);
        clearPackedBandFlag (group, field);
        EXPECT_EQ (group, allOnes());
        // All bits are set, so the 0 and the false cannot have been read from a real field.
        EXPECT_EQ (group.fieldValue (field), 0);
        EXPECT_FALSE (group.fieldFlag (field));
    }
}
