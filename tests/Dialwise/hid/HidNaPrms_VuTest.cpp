/*
 * Checks how the VU blocks encode meter labels, colours and the shared style, and how needle
 * levels become packed tip coordinates. A new parameter value is moved into the payload by
 * writeAll or updateChanged, after which the tests read the bytes. The needle arithmetic is
 * checked first through static functions, without a block, and then through the data block, where
 * a needle's bytes depend on both its level and the layout last given to its side.
 */
#include "Dialwise/DwisNa.h"
#include "Dialwise/hid/HidNaPrms_Vu.h"
#include "framework/metering/MeterKinds.h"
#include "tests/Dialwise/hid/BlockTestSupport.h"

#include <limits>

namespace
{

using VuBlocks = qs::test::BlockFixture;
using qs::test::Bytes;
using qs::test::payloadBytes;
using ScreenType = juce::qs::dsp_meter::ScreenType;

// Splits a packed tip into payload bytes, low byte first; bits above the 24th are lost in the last
// cast. For x = 94 and y = 134 the tip is 94 + 134 * 1024 = 0x02185E, which gives 5E 18 02.
Bytes cellOf (std::uint32_t tip)
{
    return { static_cast<std::uint8_t> (tip & 0xFF), static_cast<std::uint8_t> ((tip >> 8) & 0xFF), static_cast<std::uint8_t> (tip >> 16) };
}

} // namespace

TEST_F (VuBlocks, ConfigurationRecordsAndTheSharedStyle)
{
    EXPECT_EQ (HidNaPrms_VuCfg (params, 0).getBlockId(), 0xD4);
    // An index past the two sides takes the id 0xC0.
    EXPECT_EQ (HidNaPrms_VuCfg (params, 2).getBlockId(), 0xC0);

    HidNaPrms_VuCfg block (params, 1);
    EXPECT_EQ (block.getBlockId(), 0xD5);
    // Name and colour ids alternate from 338 on this side, so slot 2 has its name at 338 + 2 * 2 =
    // 342. Slots run from 0 to 3, and slot 4 gives -1.
    EXPECT_EQ (block.getSlotNameParamId (2), 342);
    EXPECT_EQ (block.getSlotNameParamId (4), -1);

    // The placeholders until the first write.
    EXPECT_EQ (payloadBytes (block, 12, 12), (Bytes { 'V', 'U', ' ', 'c', 'h', 0, 0, 0, 0, 0x00, 0xFF, 0x00 }));
    // The style byte follows four records of 12 bytes each: 4 * 12 = 48.
    EXPECT_EQ (block.data()[48], 1);

    setNa (338, "Overheads");                                      // cut to 8 characters
    setNa (340, juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9")); // five two-byte characters: 8 bytes
    // The colour's top byte is dropped and the rest is stored low byte first, in bytes 9 to 11 of
    // the record.
    setNa (339, static_cast<int> (0xFF123456u));
    setNa (346, 6);                                                // 6 AND 3: VU 2
    block.writeAll();

    EXPECT_EQ (payloadBytes (block, 0, 12), (Bytes { 'O', 'v', 'e', 'r', 'h', 'e', 'a', 'd', 0, 0x56, 0x34, 0x12 }));
    EXPECT_EQ (payloadBytes (block, 12, 9), (Bytes { 0xC3, 0xA9, 0xC3, 0xA9, 0xC3, 0xA9, 0xC3, 0xA9, 0 }));
    EXPECT_EQ (block.data()[48], 2);
    // writeAll also takes the pending changes, so nothing is left for updateChanged to report.
    EXPECT_FALSE (block.updateChanged());

    // The link core's labels go into the image without touching the bindings.
    block.setSlotLabel (3, "R-Overheads");
    // Slot 3 starts at byte 36, so its colour lands in bytes 45 to 47, in the order given here.
    block.setSlotColour (3, { 1, 2, 3 });
    EXPECT_FALSE (block.updateChanged());
    EXPECT_EQ (payloadBytes (block, 36, 12), (Bytes { 'R', '-', 'O', 'v', 'e', 'r', 'h', 'e', 0, 1, 2, 3 }));
}

TEST_F (VuBlocks, NeedleTipsForEveryLayoutAndStyle)
{
    struct Case
    {
        int id, screenType, style;
        float decibels;
        int x, y;
        Bytes bytes;
    };

    constexpr auto inf = std::numeric_limits<float>::infinity();

    // Levels beyond a scale's end stay at that end: in style 1 both -22 and -40 dB give the tip
    // (74, 102).
    const std::vector<Case> cases {
        { 347, ScreenType::vuQuad, 0, -22.5f, 94, 134, { 0x5E, 0x18, 0x02 } },   // PPM, meter 0
        { 347, ScreenType::vuQuad, 0, 6.0f, 309, 137, { 0x35, 0x25, 0x02 } },
        { 347, ScreenType::vuQuad, 1, -22.0f, 74, 102, { 0x4A, 0x98, 0x01 } },   // VU 1
        { 347, ScreenType::vuQuad, 1, -40.0f, 74, 102, { 0x4A, 0x98, 0x01 } },
        { 347, ScreenType::vuQuad, 1, 3.2f, 333, 108, { 0x4D, 0xB1, 0x01 } },
        { 347, ScreenType::vuSingle, 1, -22.0f, 148, 203, { 0x94, 0x2C, 0x03 } }, // one meter, radius 374
        { 350, ScreenType::vuQuad, 3, -40.0f, 460, 359, { 0xCC, 0x9D, 0x05 } },  // dBFS, meter 3
        { 354, ScreenType::vuQuad, 3, -inf, 460, 359, { 0xCC, 0x9D, 0x05 } },    // silence rests on the left
        { 354, ScreenType::vuQuad, 3, std::numeric_limits<float>::quiet_NaN(), 460, 359, { 0xCC, 0x9D, 0x05 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.screenType) + " " + juce::String (c.style) + " " + juce::String (c.decibels));
        const auto tip = HidNaPrms_VuData::computeVuNeedleTip (HidNaPrms_VuData::vuNeedleGeometry (c.id, c.screenType, c.style), c.decibels);
        // x takes the low 10 bits and y the bits above them.
        EXPECT_EQ (static_cast<int> (tip & 0x3FF), c.x);
        EXPECT_EQ (static_cast<int> (tip >> 10), c.y);
        EXPECT_EQ (cellOf (tip), c.bytes);
    }

    // Radii: four meters 187, 185, 185, 150 and one meter twice that, by style.
    const std::vector<std::pair<int, float>> radii { { 0, 150.0f }, { 1, 187.0f }, { 2, 185.0f }, { 3, 185.0f } };

    for (const auto& [style, radius] : radii)
    {
        EXPECT_EQ (HidNaPrms_VuData::vuNeedleGeometry (352, ScreenType::vuQuad, style).radius, radius);
        EXPECT_EQ (HidNaPrms_VuData::vuNeedleGeometry (352, ScreenType::vuSingle, style).radius, 2.0f * radius);
    }

    // Id 352 is the second of the right side's needles, 351 to 354, hence meter 1.
    const auto meter1 = HidNaPrms_VuData::vuNeedleGeometry (352, ScreenType::vuQuad, 1);
    EXPECT_EQ (meter1.pivotX, 600);
    EXPECT_EQ (meter1.pivotY, 240);
}

TEST_F (VuBlocks, TheDataBlockDrawsEachSideInItsLayout)
{
    setNa (DwisNa::screenTypeLeft, ScreenType::vuQuad);
    setNa (346, 0);
    HidNaPrms_VuData block (params);
    EXPECT_EQ (block.getBlockId(), 0xD6);
    // The first cell starts as 0x03C190, that is x = 400 and y = 240, and not as a tip computed
    // from a level.
    EXPECT_EQ (payloadBytes (block, 0, 3), (Bytes { 0x90, 0xC1, 0x03 }));

    block.updateSideLayout (0, ScreenType::vuQuad, 0);
    setNa (347, -22.5);
    EXPECT_TRUE (block.updateChanged());
    EXPECT_EQ (payloadBytes (block, 0, 3), (Bytes { 0x5E, 0x18, 0x02 }));
    EXPECT_FALSE (block.updateChanged());

    // A needle at rest is drawn again when its side changes layout, and the block counts as changed.
    block.updateSideLayout (0, ScreenType::vuSingle, 1);
    // NA 347 is not set again: the block redraws from the -22.5 dB it already has. That is below
    // the -22 dB end of style 1, so the bytes equal those of the -22 dB single-meter case above.
    EXPECT_TRUE (block.updateChanged());
    EXPECT_EQ (payloadBytes (block, 0, 3), (Bytes { 0x94, 0x2C, 0x03 }));

    // The same layout again changes nothing; the other side's needles keep theirs.
    const auto right = payloadBytes (block, 12, 12);
    // Bytes 12 to 23 are the right side's four needles, three bytes each.
    block.updateSideLayout (0, ScreenType::vuSingle, 1);
    EXPECT_FALSE (block.updateChanged());
    EXPECT_EQ (payloadBytes (block, 12, 12), right);
}
