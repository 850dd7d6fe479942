/*
 * Checks the correlation block of each side: eight 5-byte band records, two colours, and a final
 * word with the phase position and two flags. Parameters are set through the fixture,
 * updateChanged() refreshes the image, and the bytes are compared with hand-packed values.
 */
#include "Dialwise/hid/HidNaPrms_Corr.h"
#include "Dialwise/hid/PackedBandGroup.h"
#include "tests/Dialwise/hid/BlockTestSupport.h"

#include <limits>

namespace
{

using CorrBlock = qs::test::BlockFixture;
using qs::test::Bytes;
using qs::test::payloadBytes;

// A record needs 40 bits, so an int would cut it. The cast to juce::int64 picks one var
// constructor on platforms where std::int64_t is a different type.
juce::var recordValue (std::int64_t value) { return juce::var (static_cast<juce::int64> (value)); }

} // namespace

TEST_F (CorrBlock, TheDefaultImage)
{
    EXPECT_EQ (HidNaPrms_Corr (params, 0).getBlockId(), 0xD2);
    EXPECT_EQ (HidNaPrms_Corr (params, 1).getBlockId(), 0xD3);
    // A side other than 0 takes the second id, even one out of range.
    EXPECT_EQ (HidNaPrms_Corr (params, 7).getBlockId(), 0xD3);

    for (int side = 0; side < 2; ++side)
    {
        HidNaPrms_Corr block (params, side);
        const auto image = qs::test::writtenPayload (block);

        for (int k = 0; k < 8; ++k)
            EXPECT_EQ (Bytes (image.begin() + 5 * k, image.begin() + 5 * k + 5), (Bytes { 0x96, 0x58, 0x62, 0x89, 0x25 })) << k;

        // Colours, then phase 0.5 (349.5 goes to 350) with show phase and SD colour set.
        EXPECT_EQ (Bytes (image.begin() + 40, image.end()), (Bytes { 0xF0, 0x2A, 0x36, 0x06, 0x42, 0xEF, 0x5E, 0x0D }));
    }
}

TEST_F (CorrBlock, RecordsPhaseAndFlags)
{
    HidNaPrms_Corr block (params, 1);
    block.writeAll();

    PackedBandGroup group = PackedBandGroup::uniform (0);
    for (const auto& [field, position] : { std::pair { 0, 0 }, std::pair { 1, 150 }, std::pair { 2, 299 }, std::pair { 3, 75 } })
        setPackedBandValue (group, field, position);

    setNa (317, recordValue (group.toInt64()));
    EXPECT_TRUE (block.updateChanged());
    // Four 10-bit fields are packed from the lowest bit up. Position 150 (0x096) starts at bit 10
    // and gives 0x58 in byte 1 and the low nibble 2 of byte 2; 299 (0x12B) adds the nibble B above
    // it.
    EXPECT_EQ (payloadBytes (block, 0, 5), (Bytes { 0x00, 0x58, 0xB2, 0xD2, 0x12 }));

    // An equal record marks nothing; bits above 39 are dropped.
    setNa (317, recordValue (group.toInt64()));
    EXPECT_FALSE (block.updateChanged());
    setNa (324, recordValue (group.toInt64() | (std::int64_t { 0x5A } << 40)));
    EXPECT_TRUE (block.updateChanged());
    EXPECT_EQ (payloadBytes (block, 35, 5), (Bytes { 0x00, 0x58, 0xB2, 0xD2, 0x12 }));

    struct PhaseCase
    {
        juce::var proportion;
        int position;
    };

    const std::vector<PhaseCase> phases {
        { -0.2, 0 }, { 1.7, 699 }, { 0.25, 175 }, { 1.0, 699 }, { 0.0, 0 },
        { std::numeric_limits<double>::quiet_NaN(), 350 }, // no phase shows the centre
        { std::numeric_limits<double>::infinity(), 699 },
    };

    // Neighbouring cases give different positions, so each step has a real change to report. A
    // proportion is clamped to 0..1 and scaled by 699: 0.25 gives 174.75, rounded to 175.
    for (const auto& p : phases)
    {
        SCOPED_TRACE (static_cast<double> (p.proportion)); // (JUCE's text of a NaN casts it to int)
        setNa (327, p.proportion);
        EXPECT_TRUE (block.updateChanged());
        const auto word = block.data()[46] | (block.data()[47] << 8);
        EXPECT_EQ (word & 0x3FF, p.position);
        EXPECT_EQ (word & 0xF000, 0);
        EXPECT_EQ (word & 0x0C00, 0x0C00); // the flags stay
    }

    setNa (328, false);
    setNa (329, 0);
    block.updateChanged();
    EXPECT_EQ (block.data()[47] & 0x0C, 0);
    // Any non-zero value such as 3 sets just the one flag bit and does not spill into its
    // neighbours.
    setNa (329, 3);
    block.updateChanged();
    EXPECT_EQ (block.data()[47] & 0x0C, 0x08);
}
