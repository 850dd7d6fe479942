/*
 * Checks the two Dorrough blocks: the configuration, with a name, colour and type per side, and
 * the LED data, with four 20-bit masks per side. The tests set parameters, refresh the image and
 * compare single bytes, so that a write reaching into a neighbouring field is noticed.
 */
#include "Dialwise/hid/HidNaPrms_Dorrough.h"
#include "tests/Dialwise/hid/BlockTestSupport.h"

namespace
{

using DorroughBlocks = qs::test::BlockFixture;
using qs::test::Bytes;
using qs::test::payloadBytes;

} // namespace

TEST_F (DorroughBlocks, ConfigurationRecordsOfBothSides)
{
    HidNaPrms_DorroughCfg block (params);
    EXPECT_EQ (block.getBlockId(), 0xD7);

    // The placeholders: a name, colour bytes 66 00 66 and a colour index that steps 0, 1, 2 over the
    // records of the process.
    EXPECT_EQ (payloadBytes (block, 0, 19), (Bytes { 'D', 'o', 'r', 'r', 'o', 'u', 'g', 'h', ' ', 't', 'e', 'x', 't', ' ', 't', 'e', 's', 't', 0 }));
    EXPECT_EQ (payloadBytes (block, 25, 4), (Bytes { 0x00, 0x66, 0x00, 0x66 }));
    // A configuration record is 30 bytes: the name and its closing zero in 0 to 25, the colour in
    // 26 to 28, the index in 29. Byte 59 is therefore the second record's index.
    EXPECT_EQ ((block.data()[29] + 1) % 3, block.data()[59]);

    setNa (355, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");   // 30 characters: 25 are sent
    setNa (356, "");
    setNa (357, static_cast<int> (0x00FF8000u));
    setNa (358, static_cast<int> (0x00FF8000u));
    block.writeAll();

    EXPECT_EQ (payloadBytes (block, 0, 26), (Bytes { 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
                                                     'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 0 }));
    EXPECT_EQ (payloadBytes (block, 30, 26), Bytes (26, 0));
    EXPECT_EQ (payloadBytes (block, 26, 3), (Bytes { 0x00, 0x80, 0xFF }));
    EXPECT_EQ (payloadBytes (block, 56, 3), (Bytes { 0x00, 0x80, 0xFF }));
    EXPECT_EQ (block.data()[60], 0);

    // The expected values match the low three bits capped at 4: 8 gives 0, while -1 gives 7 and so
    // 4.
    const std::vector<std::pair<int, int>> types { { 0, 0 }, { 3, 3 }, { 4, 4 }, { 5, 4 }, { 6, 4 }, { 7, 4 }, { 8, 0 }, { -1, 4 } };

    for (const auto& [type, sent] : types)
    {
        setNa (360, type);
        // True even from 4 to 5, where the sent byte stays 4: the parameter's change counts, not
        // the byte's.
        EXPECT_TRUE (block.updateChanged());
        EXPECT_EQ (block.data()[59], sent) << type;
    }
}

TEST_F (DorroughBlocks, LedMasksReplaceOnlyTheirOwnTwentyBits)
{
    HidNaPrms_DorroughData block (params);
    EXPECT_EQ (block.getBlockId(), 0xD8);
    EXPECT_EQ (payloadBytes (block, 0, 10), (Bytes { 0x01, 0x00, 0xC0, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x80 }));

    // Clears the masks of both sides, so the bits found below come only from the values set here.
    for (int id = 361; id <= 368; ++id)
        setNa (id, 0);

    setNa (361, 0xFFFFF);
    block.updateChanged();
    EXPECT_EQ (payloadBytes (block, 0, 10), (Bytes { 0xFF, 0xFF, 0x0F, 0, 0, 0, 0, 0, 0, 0 }));

    struct Case
    {
        int id, value, byte;
        std::uint8_t bits;
    };

    const std::vector<Case> cases {
        { 362, 0x00001, 2, 0x1F },  // higher A: bit 4 of byte 2, next to lower A's top nibble
        { 363, 0x00001, 5, 0x01 },  // lower B: bit 0 of byte 5
        { 364, 0x80000, 9, 0x80 },  // higher B: bit 7 of byte 9
        { 368, 0x80000, 19, 0x80 }, // the right side's record
    };

    for (const auto& c : cases)
    {
        setNa (c.id, c.value);
        EXPECT_TRUE (block.updateChanged());
        EXPECT_EQ (block.data()[c.byte], c.bits) << c.id;
    }

    // Bits above bit 19 stay out of the neighbouring fields.
    setNa (361, static_cast<int> (0xFFF00000u));
    block.updateChanged();
    EXPECT_EQ (payloadBytes (block, 0, 10), (Bytes { 0x00, 0x00, 0x10, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x80 }));

    // The same bytes read back: mask 1 starts at bit 20, so 0x10 in byte 2 is its lowest bit, and
    // mask 3 ends at bit 79, so 0x80 in byte 9 is its highest, 0x80000.
    const std::array<std::uint8_t, 10> record { 0x00, 0x00, 0x10, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x80 };
    EXPECT_EQ (HidNaPrms_DorroughData::readMask (record, 1), 1u);
    EXPECT_EQ (HidNaPrms_DorroughData::readMask (record, 3), 0x80000u);
}
