#include "Dialwise/hid/HidNaPrms_LufsData.h"
#include "tests/Dialwise/hid/BlockTestSupport.h"

#include <limits>

namespace
{

using LufsBlock = qs::test::BlockFixture;
using qs::test::Bytes;
using qs::test::payloadBytes;

Bytes text16 (const std::string& s)
{
    Bytes b (16, 0);
    std::copy (s.begin(), s.end(), b.begin());
    return b;
}

} // namespace

TEST_F (LufsBlock, EachSideEncodesItsOwnParameters)
{
    for (int side = 0; side < 2; ++side)
    {
        SCOPED_TRACE (side);
        HidNaPrms_LufsData block (params, side);
        EXPECT_EQ (block.getBlockId(), 0xCB + side);

        // Before the first write the block holds its placeholder lines.
        EXPECT_EQ (payloadBytes (block, 22, 16), text16 ("--A Message A--"));
        EXPECT_EQ (block.data()[60], 0x0D);

        block.writeAll();
        setNa (244 + side, 12.25);         // range: tenths, ties to even
        setNa (286 + side, true);          // warn message: bit 6
        setNa (286 + (1 - side), false);   // the other side's id changes nothing here
        EXPECT_TRUE (block.updateChanged());
        EXPECT_EQ (payloadBytes (block, 0, 2), (Bytes { 0x7A, 0x00 }));
        EXPECT_EQ (block.data()[60] & 0x40, 0x40);
        EXPECT_FALSE (block.updateChanged());
    }
}

TEST_F (LufsBlock, NumbersMessagesColoursAndSwitchesAsTheUnitReadsThem)
{
    HidNaPrms_LufsData block (params, 0);

    struct Case
    {
        int id;
        juce::var value;
        int offset;
        Bytes bytes;
    };

    const std::vector<Case> cases {
        { 252, -100.0, 8, { 0x18, 0xFC } },
        { 246, 1.25, 2, { 0x0C, 0x00 } },
        { 248, 1.75, 4, { 0x12, 0x00 } },
        { 264, 4000.0, 20, { 0xFF, 0x7F } },    // beyond the int16 range: held at its end, not wrapped
        { 262, -4000.0, 18, { 0x00, 0x80 } },
        { 250, std::numeric_limits<double>::quiet_NaN(), 6, { 0x00, 0x00 } },
        { 258, 70000, 14, { 0x70, 0x11 } },     // counts keep their low 16 bits
        { 260, 3.9, 16, { 0x03, 0x00 } },       // truncated
        { 266, "ABCDEFGHIJKLMNOPQRST", 22, { 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 0 } },
        { 268, "", 38, Bytes (16, 0) },
        { 272, static_cast<int> (0xFFE3A018u), 57, { 0x18, 0xA0, 0xE3 } },
        { 270, static_cast<int> (0xFF123456u), 54, { 0x56, 0x34, 0x12 } },
        { 274, true, 60, { 0x0D } },            // integral warning: bit 0 (by default 2 and 3 are set)
        { 276, 2, 60, { 0x0D } },               // unit: only the value 1 sets bit 1
        { 276, 1, 60, { 0x0F | 0x02 } },
        { 278, 0, 60, { 0x0B } },               // EBU scale off
        { 282, true, 60, { 0x1B } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        setNa (c.id, c.value);
        EXPECT_TRUE (block.updateChanged());
        EXPECT_EQ (payloadBytes (block, c.offset, static_cast<int> (c.bytes.size())), c.bytes);
    }

    // A cut inside a two-byte character still stops at byte 15.
    setNa (266, juce::String::fromUTF8 ("abcdefghijklmn\xc3\xa9"));
    block.updateChanged();
    EXPECT_EQ (payloadBytes (block, 22, 16),
               (Bytes { 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 0xC3, 0 }));
}
