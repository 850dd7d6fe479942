#include "Dialwise/hid/HidNaPrms_Levels.h"
#include "tests/Dialwise/hid/BlockTestSupport.h"

#include <limits>

namespace
{

using LevelsBlocks = qs::test::BlockFixture;
using qs::test::Bytes;
using qs::test::payloadBytes;

/** The 24-bit word of a data cell. */
std::uint32_t cellWord (const HidNaPrm& block, int channel)
{
    const auto* cell = block.data() + 3 * channel;
    return static_cast<std::uint32_t> (cell[0] | (cell[1] << 8) | (cell[2] << 16));
}

} // namespace

TEST_F (LevelsBlocks, ConfigurationRecordsCarryNameColourScaleAndFlags)
{
    const std::vector<std::pair<int, int>> ids { { 0, 0xC5 }, { 1, 0xC6 }, { 2, 0xC7 }, { 3, 0xC8 }, { 4, 0xC0 }, { -1, 0xC0 } };

    for (const auto& [index, id] : ids)
        EXPECT_EQ (HidNaPrms_LevelsCfg (params, index).getBlockId(), id) << index;

    HidNaPrms_LevelsCfg block (params, 1); // meters 5 to 8 of the left side, NA 88..107

    // Before the first write the records hold their placeholders.
    EXPECT_EQ (payloadBytes (block, 0, 14), (Bytes { 'n', 'a', 'm', 'e', ' ', 'X', 0, 0, 0, 0x00, 0xFF, 0x00, 0x41, 2 }));

    setNa (88, "KickDrumMic");            // cut to 8 characters
    setNa (89, "Voc");                    // bytes 3..8 stay zero
    setNa (92, static_cast<int> (0xFF336699u));
    setNa (96, -12);
    setNa (100, true);                    // RMS of meter 5 (stereo is on by default)
    setNa (105, false);                   // stereo of meter 6
    block.writeAll();

    EXPECT_EQ (payloadBytes (block, 0, 14), (Bytes { 'K', 'i', 'c', 'k', 'D', 'r', 'u', 'm', 0, 0x99, 0x66, 0x33, 0xF4, 0x03 }));
    EXPECT_EQ (payloadBytes (block, 14, 9), (Bytes { 'V', 'o', 'c', 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ (block.data()[14 + 13], 0x00);
    EXPECT_EQ (block.data()[28 + 12], 0xDC); // meter 7's default label: -36 dB

    setNa (100, false);
    EXPECT_TRUE (block.updateChanged());
    EXPECT_EQ (block.data()[13], 0x02);
}

TEST_F (LevelsBlocks, LevelCodesScaleWithTheFloor)
{
    struct Case
    {
        double decibels;
        float floor;
        int code;
    };

    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    const std::vector<Case> cases {
        { 0.0, -42.0f, 0 },
        { -21.0, -42.0f, 200 },   // 199.5 goes to the even 200
        { -42.0, -42.0f, 399 },
        { -80.0, -42.0f, 399 },
        { 3.0, -42.0f, 0 },
        { -10.0, -42.0f, 95 },
        { -42.0, -84.0f, 200 },
        { -10.5, -21.0f, 200 },
        { nan, -42.0f, 399 },     // no level reads as silence
        { inf, -42.0f, 0 },
        { -inf, -42.0f, 399 },
        { 1.0e300, -42.0f, 0 },
        // A floor of 0 dB or above would divide by zero: the codes use -1 dB instead.
        { -0.5, 0.0f, 200 },
        { -1.0, 0.0f, 399 },
        { 0.0, 0.0f, 0 },
        { -0.5, 24.0f, 200 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (HidNaPrms_LevelsData::levelCode (c.decibels, c.floor), c.code) << c.decibels << " dB, floor " << c.floor;
}

TEST_F (LevelsBlocks, DataCellsKeepTheOtherFieldsOfTheirChannel)
{
    EXPECT_EQ (HidNaPrms_LevelsData (params, 0).getBlockId(), 0xC9);
    EXPECT_EQ (HidNaPrms_LevelsData (params, 2).getBlockId(), 0xC0);

    HidNaPrms_LevelsData block (params, 1); // the right side: NA 196..243
    EXPECT_EQ (block.getBlockId(), 0xCA);
    EXPECT_EQ (block.getScaleByte(), 0xE8);
    EXPECT_EQ (block.getFloor(), -84.0f);

    setNa (196, -42.0);                    // channel 1 level: 200 at the initial -84 dB floor
    setNa (212, -84.0);                    // its peak: 399
    block.updateChanged();
    EXPECT_EQ (cellWord (block, 0), 200u | (399u << 9));

    // The clip sets bit 18 (bit 2 of byte 2) and leaves level and peak.
    setNa (228, true);
    block.updateChanged();
    EXPECT_EQ (cellWord (block, 0), 200u | (399u << 9) | (1u << 18));
    EXPECT_EQ (block.data()[2] & 0x04, 0x04);

    // A new floor reaches a channel with its next value.
    block.setScale (static_cast<std::uint8_t> (-21));
    EXPECT_EQ (block.getFloor(), -21.0f);
    EXPECT_EQ (cellWord (block, 0) & 0x1FF, 200u);
    setNa (196, -21.0);
    block.updateChanged();
    EXPECT_EQ (cellWord (block, 0), 399u | (399u << 9) | (1u << 18));

    // A new level of channel 5 leaves its peak and clip as they were.
    setNa (216, -10.5);
    setNa (232, true);
    block.updateChanged();
    setNa (200, 0.0);
    EXPECT_TRUE (block.updateChanged());
    EXPECT_EQ (cellWord (block, 4), (200u << 9) | (1u << 18));
}
