#include "Dialwise/hid/HidNaPrms_Kmtr.h"
#include "tests/Dialwise/hid/BlockTestSupport.h"

#include <limits>

namespace
{

using KmtrBlocks = qs::test::BlockFixture;
using qs::test::Bytes;
using qs::test::payloadBytes;

} // namespace

TEST_F (KmtrBlocks, TheSettingsBytePacksModeAndFlags)
{
    HidNaPrms_KmtrCfg block (params);
    EXPECT_EQ (block.getBlockId(), 0xC3);

    // Defaults: mode 0, SD colour, overs, peaks and dBFS on, ITU-R off.
    EXPECT_EQ (qs::test::writtenPayload (block), (Bytes { 0x3C, 0x3C }));
    EXPECT_FALSE (block.updateChanged());

    struct Case
    {
        int id;
        juce::var value;
        std::uint8_t left, right;
    };

    const std::vector<Case> cases {
        { 24, 5, 0x3D, 0x3C },     // the mode keeps its low two bits
        { 24, 2, 0x3E, 0x3C },
        { 29, true, 0x7E, 0x3C },  // ITU-R
        { 25, false, 0x7A, 0x3C }, // SD colour off
        { 30, 1, 0x7A, 0x3D },     // the right side's mode
        { 35, 1, 0x7A, 0x7D },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        setNa (c.id, c.value);
        EXPECT_TRUE (block.updateChanged());
        EXPECT_EQ (payloadBytes (block, 0, 2), (Bytes { c.left, c.right }));
    }
}

TEST_F (KmtrBlocks, BarsCarryCountsAndTenthsOfBothSides)
{
    HidNaPrms_KmtrData block (params);
    EXPECT_EQ (block.getBlockId(), 0xC4);

    // Defaults: levels and holds -120 dB, the K-scale RMS -70 dB, crest 0, no overs.
    const auto defaults = qs::test::writtenPayload (block);
    EXPECT_EQ (payloadBytes (block, 0, 7), (Bytes { 0, 0, 0x50, 0xFB, 0x50, 0xFB, 0 }));
    EXPECT_EQ (payloadBytes (block, 14, 2), (Bytes { 0x44, 0xFD }));
    EXPECT_EQ (payloadBytes (block, 21, 2), (Bytes { 0, 0 }));
    EXPECT_EQ (Bytes (defaults.begin(), defaults.begin() + 28), Bytes (defaults.begin() + 28, defaults.end()));

    struct Case
    {
        int id;
        juce::var value;
        int offset;
        Bytes bytes;
    };

    const std::vector<Case> cases {
        { 36, 70000, 0, { 0x70, 0x11 } },        // an overs count: its low 16 bits
        { 37, -1, 7, { 0xFF, 0xFF } },
        { 38, -12.25, 14, { 0x86, 0xFF } },      // tenths, ties to even
        { 39, 12.75, 21, { 0x80, 0x00 } },
        { 41, -12.3, 9, { 0x85, 0xFF } },        // bar 1's level
        { 45, 1.0e9, 11, { 0xFF, 0x7F } },       // saturated
        { 47, std::numeric_limits<double>::quiet_NaN(), 25, { 0x00, 0x00 } },
        { 48, true, 6, { 0x01 } },                // clip
        { 48, 0, 6, { 0x00 } },
        { 52, 5, 28, { 0x05, 0x00 } },            // the right side's bar 4
        { 67, true, 55, { 0x01 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        setNa (c.id, c.value);
        EXPECT_TRUE (block.updateChanged());
        EXPECT_EQ (payloadBytes (block, c.offset, static_cast<int> (c.bytes.size())), c.bytes);
    }

    EXPECT_FALSE (block.updateChanged());
}
