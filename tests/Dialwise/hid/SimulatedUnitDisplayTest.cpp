/*
 * Checks the path from host parameters to the unit's screens: a test sets NA parameters, builds
 * the report block that reads them, and sends that block to a simulated display, which decodes the
 * payload into named fields. The first three tests check hand-picked values and, for parameters
 * they leave alone, the values the fixture starts with. The last one gives the elements of the
 * repeated blocks distinct numbers and so catches a mix-up of side, bar, channel, band or field.
 * Parameters have to be set before the send, because the payload is built at that moment. The
 * display keeps its state between sends, so a later check can also see what an earlier block left.
 */
#include "Dialwise/DwisNa.h"
#include "Dialwise/hid/HidNaPrms_ClockData.h"
#include "Dialwise/hid/HidNaPrms_Corr.h"
#include "Dialwise/hid/HidNaPrms_Dorrough.h"
#include "Dialwise/hid/HidNaPrms_Kmtr.h"
#include "Dialwise/hid/HidNaPrms_Levels.h"
#include "Dialwise/hid/HidNaPrms_LufsData.h"
#include "Dialwise/hid/HidNaPrms_Rta.h"
#include "Dialwise/hid/HidNaPrms_Vu.h"
#include "Dialwise/hid/PackedBandGroup.h"
#include "framework/metering/MeterKinds.h"
#include "tests/Dialwise/hid/BlockTestSupport.h"
#include "tests/Dialwise/hid/SimulatedUnitDisplay.h"

namespace
{

using qs::test::SimulatedUnitDisplay;

/** The unit reads what the blocks write: parameters in, what the screens show out. */
class UnitDisplay : public qs::test::BlockFixture
{
protected:
    // Fills the payload with writeAll, which does not wait for a parameter to have changed, and
    // gives it to the display. The block id travels as a separate argument, so the bytes in the
    // span start right behind it.
    void send (HidNaPrm& block)
    {
        block.writeAll();
        display.apply (block.getBlockId(), std::span<const std::uint8_t> (block.data(), static_cast<std::size_t> (block.size())));
    }

    // GoogleTest builds a new fixture object for every test, so screens and report counts start
    // from their defaults each time, while several sends within one test add up.
    SimulatedUnitDisplay display;
};

} // namespace

TEST_F (UnitDisplay, ClockAndKmeter)
{
    // The hour sits in the high byte and the minute in the low byte: 13 * 256 + 45 = 3373 shows as
    // 13:45.
    setNa (DwisNa::clockData, 13 * 256 + 45);
    // The counter is in seconds: 3725 = 3600 + 2 * 60 + 5, so its minutes show as 2.
    setNa (DwisNa::clockCounter, 3725);
    setNa (DwisNa::clockAlarm, false);
    HidNaPrms_ClockData clock (params);
    send (clock);

    // The clock block has no side argument; its one report has to reach both sides.
    for (const auto& side : display.sides)
    {
        EXPECT_EQ (side.clock.hour, 13);
        EXPECT_EQ (side.clock.minute, 45);
        EXPECT_EQ (side.clock.counterMinutes, 2);
        // No colour was set above, so this is the value the parameters start with.
        EXPECT_EQ (side.clock.colour, 0x6FEA1Fu);
        // Expected to be set although clockAlarm was written as false above.
        EXPECT_TRUE (side.clock.alarm);
    }

    setNa (30, 2);
    setNa (33, false);
    HidNaPrms_KmtrCfg settings (params);
    send (settings);
    EXPECT_EQ (display.sides[1].kmtr.mode, 2);
    EXPECT_FALSE (display.sides[1].kmtr.showPeaks);
    // Not set by this test: switching off the peaks through NA 33 must leave the neighbouring flag
    // at its starting value.
    EXPECT_TRUE (display.sides[1].kmtr.showOvers);

    // The ids are a base per field, plus 16 for the right side, plus the bar: 36 is the extra
    // value of bars 0 and 1, 38 that of bars 2 and 3, 40 the level, 44 the hold and 48 the clip
    // flag. So 40 + 16 + 1 = 57 is the level of right bar 1.
    setNa (36 + 16, 12);
    setNa (40 + 16 + 1, -8.5);
    setNa (44 + 16 + 1, -3.25);
    setNa (48 + 16 + 2, true);
    setNa (38 + 16, -21.0);
    HidNaPrms_KmtrData bars (params);
    send (bars);

    const auto& right = display.sides[1].kmtrBars;
    EXPECT_EQ (right[0].extra, 12);
    EXPECT_FLOAT_EQ (right[1].level, -8.5f);
    // -3.25 dB is -32.5 tenths, which lies between -32 and -33; the even -32 is expected.
    EXPECT_FLOAT_EQ (right[1].hold, -3.2f); // tenths, ties to even
    EXPECT_TRUE (right[2].clip);
    // For bars 2 and 3 the extra value is a level: -21.0 dB travels as -210 tenths and is divided
    // by 10 again here.
    EXPECT_FLOAT_EQ (right[2].extraDecibels(), -21.0f);
    // Only ids of the right side were set, so the left bar still shows its starting level.
    EXPECT_FLOAT_EQ (display.sides[0].kmtrBars[0].level, -120.0f);
}

TEST_F (UnitDisplay, LevelsAndLoudness)
{
    // Block 2 holds meters 8 to 11, and its ids start 2 * 20 above those of block 0. The name is
    // at 68 + 40 + 2 = 110 and the colour at 72 + 40 + 2 = 114, which is meter 10, or meter 2 of
    // the right side.
    setNa (110, "Bass");
    // The colour is given as ARGB in a signed int; the unit shows only the lower 24 bits, so the
    // 0xFF on top is gone in the check below.
    setNa (114, static_cast<int> (0xFF0BAFECu));
    setNa (126, true); // stereo of meter 2 of the right side (index 2, k = 2)
    HidNaPrms_LevelsCfg config (params, 2);
    send (config);
    EXPECT_EQ (display.sides[1].levelMeters[2].name, "Bass");
    EXPECT_EQ (display.sides[1].levelMeters[2].colour, 0x0BAFECu);
    EXPECT_EQ (display.sides[1].levelMeters[2].scaleLabel, -12);

    HidNaPrms_LevelsData data (params, 0);
    // The floor is passed as a signed byte in two's complement: -42 becomes 0xD6. The level codes
    // depend on it, so it is set before the send.
    data.setScale (static_cast<std::uint8_t> (-42));
    setNa (150, -21.0);
    setNa (166, -42.0);
    setNa (182, true);
    send (data);
    const auto& channel = display.sides[0].levelChannels[2];
    // -21 dB is half of the -42 dB floor: 399 / 2 = 199.5, expected as code 200. The peak lies on
    // the floor itself and gets the last code, 399.
    EXPECT_EQ (channel.level, 200);
    EXPECT_EQ (channel.peak, 399);
    EXPECT_TRUE (channel.clip);
    // Code 200 reads back as about -21.05 dB, so the tolerance has to allow for the rounding to
    // whole codes.
    EXPECT_NEAR (SimulatedUnitDisplay::levelDecibels (channel.level, -42.0f), -21.0f, 0.1f);

    setNa (251, -18.0);
    setNa (267, "00:01:15.4");
    setNa (269, "PLAYING");
    setNa (285, true);
    HidNaPrms_LufsData loudness (params, 1);
    send (loudness);
    const auto& l = display.sides[1].loudness;
    EXPECT_FLOAT_EQ (l.shortTerm, -18.0f);
    EXPECT_EQ (l.messageA, "00:01:15.4");
    EXPECT_EQ (l.messageB, "PLAYING");
    EXPECT_TRUE (l.showLra);
    EXPECT_TRUE (l.ebuScale);
    EXPECT_EQ (l.warningColour, 0xEF4206u);
}

TEST_F (UnitDisplay, SpectrumCorrelationVuAndDorrough)
{
    HidNaPrms_RtaCfg settings (params);
    send (settings);
    EXPECT_EQ (display.sides[0].spectrum.colour, 0x26E853u);
    EXPECT_TRUE (display.sides[1].spectrum.showPeaks);

    // Each cell is three bytes, low byte first: C8 A0 08 is the word 0x08A0C8. Its bits 0 to 8
    // give level 200, bits 9 to 17 give hold 80, bit 18 (clip) is clear and bit 19 (warning) is
    // set.
    qs::test::Bytes cells;
    for (int i = 0; i < 15; ++i)
        cells.insert (cells.end(), { 0xC8, 0xA0, 0x08 });
    setNa (303, qs::test::blockValue (cells));
    // Halves 0 and 1 belong to the left side, 2 and 3 to the right, so half 3 fills right bands 15
    // to 29 from NA 303.
    HidNaPrms_RtaData half (params, 3);
    send (half);
    EXPECT_EQ (display.sides[1].spectrumBands[29].level, 200);
    EXPECT_EQ (display.sides[1].spectrumBands[15].hold, 80);
    EXPECT_TRUE (display.sides[1].spectrumBands[20].warning);
    EXPECT_EQ (display.sides[1].spectrumBands[0].level, 0); // the other half has not come yet

    // A group packs four neighbouring bands. All start at 150, the centre, and only field 2 moves
    // to 299, so a shifted field would show in the wrong band.
    auto group = PackedBandGroup::uniform (150);
    setPackedBandValue (group, 2, 299);
    // NA 306 is record 2 of the left side, so its field 2 is band 4 * 2 + 2 = 10, while band 11
    // keeps 150.
    setNa (306, juce::var (static_cast<juce::int64> (group.toInt64())));
    setNa (314, 0.25);
    HidNaPrms_Corr correlation (params, 0);
    send (correlation);
    EXPECT_EQ (display.sides[0].correlation.bands[10], 299);
    EXPECT_EQ (display.sides[0].correlation.bands[11], 150);
    // 0.25 of 700 positions is 175; by the same scale 0.5 would give 350, the position for no
    // correlation.
    EXPECT_EQ (display.sides[0].correlation.phase, 175);
    EXPECT_TRUE (display.sides[0].correlation.showPhase);

    // The label ids of a side are two apart, from 330 on the left: 330 + 2 * 1 is slot 1.
    setNa (332, "Snare");
    HidNaPrms_VuCfg vuConfig (params, 0);
    send (vuConfig);
    EXPECT_EQ (display.sides[0].vu.meters[1].label, "Snare");
    EXPECT_EQ (display.sides[0].vu.style, 2);

    HidNaPrms_VuData needles (params);
    // The block is given the right side's screen type and style before the send, because the tip
    // is a pixel position and is worked out when the payload is written.
    needles.updateSideLayout (1, juce::qs::dsp_meter::ScreenType::vuQuad, 3);
    setNa (354, -40.0);
    send (needles);
    EXPECT_EQ (display.sides[1].needles[3], (SimulatedUnitDisplay::Tip { 460, 359 }));

    setNa (360, 4);
    HidNaPrms_DorroughCfg dorroughConfig (params);
    send (dorroughConfig);
    EXPECT_EQ (display.sides[1].dorrough.name, "Dorrough R");
    EXPECT_EQ (display.sides[1].dorrough.scaleType, 4);

    // The zone masks run from 361, four to a side: 366 is the second one of the right side,
    // higherA.
    setNa (366, 0x00F00);
    HidNaPrms_DorroughData masks (params);
    send (masks);
    EXPECT_EQ (display.sides[1].dorrough.higherA, 0x00F00u);
    // Counts add up over the whole test, so this also shows that no other send used this block id.
    EXPECT_EQ (display.received[0xD8], 1);
}

/* Every element of every repeated block gets a value of its own, so that a field written to the
   wrong channel, bar, band or side shows on the unit in the wrong place. */
TEST_F (UnitDisplay, EveryChannelBarBandAndFieldShowsAtItsOwnPlace)
{
    // K-meter bars of both sides.
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 4; ++k)
        {
            // The ids come in the order extra, level, hold, clip. n runs from 0 to 7 over both
            // sides, so no two bars share a level or a hold.
            const auto ids = HidNaPrms_KmtrData::kmtrDataParamIds (side, k);
            const auto n = 4 * side + k;
            // Bars 0 and 1 take a whole count, the others a level in dB. Right bar 2 has n = 6:
            // -7.0 dB, expected below as -70 tenths.
            setNa (ids[0], k < 2 ? juce::var (100 + n) : juce::var (-1.0 - n));
            setNa (ids[1], -10.0 - n);
            setNa (ids[2], -30.0 - n);
            setNa (ids[3], n % 3 == 0);
        }

    HidNaPrms_KmtrData bars (params);
    send (bars);

    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE (testing::Message() << "K-meter side " << side << " bar " << k);
            const auto n = 4 * side + k;
            const auto& bar = display.sides[static_cast<std::size_t> (side)].kmtrBars[static_cast<std::size_t> (k)];
            EXPECT_EQ (bar.extra, k < 2 ? 100 + n : -10 * (1 + n));
            EXPECT_FLOAT_EQ (bar.level, -10.0f - static_cast<float> (n));
            EXPECT_FLOAT_EQ (bar.hold, -30.0f - static_cast<float> (n));
            EXPECT_EQ (bar.clip, n % 3 == 0);
        }

    // Level meters: names and scale labels of all sixteen, channels of both sides at the -84 dB floor.
    for (int b = 0; b < 4; ++b)
        for (int k = 0; k < 4; ++k)
        {
            // A block has 20 ids, in groups of four, one id per meter. Meter 4 * b + k gets its
            // own number as name and as negative scale label, so meter 6 (b = 1, k = 2) is "M6"
            // with -6.
            setNa (68 + 20 * b + k, "M" + juce::String (4 * b + k));
            setNa (76 + 20 * b + k, -(4 * b + k));
        }

    // All sixteen meters are set before the first block goes out, so a block that read another
    // block's ids would show wrong names.
    for (int b = 0; b < 4; ++b)
    {
        HidNaPrms_LevelsCfg config (params, b);
        send (config);
    }

    for (int side = 0; side < 2; ++side)
        for (int m = 0; m < 8; ++m)
        {
            const auto& meter = display.sides[static_cast<std::size_t> (side)].levelMeters[static_cast<std::size_t> (m)];
            // Blocks 0 and 1 make up the left side and 2 and 3 the right, hence 8 * side + m:
            // right meter 2 is "M10".
            EXPECT_EQ (meter.name, ("M" + juce::String (8 * side + m)).toStdString());
            EXPECT_EQ (meter.scaleLabel, -(8 * side + m));
        }

    for (int side = 0; side < 2; ++side)
        for (int c = 0; c < 16; ++c)
        {
            // One side takes 48 ids: 16 levels, 16 peaks and 16 clip flags. The lowest level, -2 *
            // 15 - 32 = -62 dB, stays above the floor, so no two channels of a side end up on the
            // same code.
            const auto d = 48 * side;
            setNa (148 + c + d, -2.0 * c - 32.0 * side);
            setNa (164 + c + d, -1.0 * c - 16.0 * side);
            setNa (180 + c + d, c % 5 == side);
        }

    for (int side = 0; side < 2; ++side)
    {
        // setScale is not called here, so the codes are based on the floor the block starts with,
        // which the checks below take as -84 dB.
        HidNaPrms_LevelsData data (params, side);
        send (data);

        for (int c = 0; c < 16; ++c)
        {
            SCOPED_TRACE (testing::Message() << "levels side " << side << " channel " << c);
            const auto& channel = display.sides[static_cast<std::size_t> (side)].levelChannels[static_cast<std::size_t> (c)];
            // About 0.21 dB. Neighbouring channels are at least 1 dB apart, so this tolerance
            // covers rounding but not a swapped channel.
            const auto step = 84.0f / 399.0f; // one code
            EXPECT_NEAR (SimulatedUnitDisplay::levelDecibels (channel.level, -84.0f), -2.0f * static_cast<float> (c) - 32.0f * static_cast<float> (side), step);
            EXPECT_NEAR (SimulatedUnitDisplay::levelDecibels (channel.peak, -84.0f), -1.0f * static_cast<float> (c) - 16.0f * static_cast<float> (side), step);
            EXPECT_EQ (channel.clip, c % 5 == side);
        }
    }

    // Loudness numbers of both sides.
    for (int side = 0; side < 2; ++side)
    {
        // Fields 0 to 6 are the levels: -0.3 to -6.3 on the left and -20.3 to -26.3 on the right,
        // so the ranges of the two sides do not overlap.
        for (int field = 0; field < 7; ++field)
            setNa (HidNaPrms_LufsData::fieldParamId (side, field), -(20.0 * side + field) - 0.3);

        setNa (HidNaPrms_LufsData::fieldParamId (side, 7), 7 + side);
        setNa (HidNaPrms_LufsData::fieldParamId (side, 8), 9 + side);
        setNa (HidNaPrms_LufsData::fieldParamId (side, 9), -1.5 - side);
        setNa (HidNaPrms_LufsData::fieldParamId (side, 10), -2.5 - side);
        setNa (HidNaPrms_LufsData::fieldParamId (side, 11), side == 0 ? "left A" : "right A");
        setNa (HidNaPrms_LufsData::fieldParamId (side, 12), side == 0 ? "left B" : "right B");
    }

    for (int side = 0; side < 2; ++side)
    {
        SCOPED_TRACE (testing::Message() << "loudness side " << side);
        HidNaPrms_LufsData loudness (params, side);
        send (loudness);

        const auto& l = display.sides[static_cast<std::size_t> (side)].loudness;
        // The order has to match field numbers 0 to 6 above, since the index is used to work out
        // the expected number.
        const std::array<float, 7> numbers { l.range, l.truePeak, l.momentary, l.shortTerm, l.integrated, l.minimum, l.maximum };

        for (std::size_t field = 0; field < numbers.size(); ++field)
            EXPECT_NEAR (numbers[field], -(20.0f * static_cast<float> (side) + static_cast<float> (field)) - 0.3f, 0.01f) << field;

        EXPECT_EQ (l.over, 7 + side);
        EXPECT_EQ (l.under, 9 + side);
        EXPECT_NEAR (l.momentaryPeak, -1.5f - static_cast<float> (side), 0.01f);
        EXPECT_NEAR (l.dbtpPeak, -2.5f - static_cast<float> (side), 0.01f);
        EXPECT_EQ (l.messageA, side == 0 ? "left A" : "right A");
        EXPECT_EQ (l.messageB, side == 0 ? "left B" : "right B");
    }

    // Spectrum bands: the four halves, each cell packed as the spectrum bridge packs it.
    for (int half = 0; half < 4; ++half)
    {
        qs::test::Bytes cells;

        for (int i = 0; i < 15; ++i)
        {
            // Counts through all 60 bands of both sides, so half 2 starts at band 30, the first on
            // the right.
            const auto band = 15 * half + i;
            // Level in bits 0 to 8, hold in bits 9 to 17, clip in bit 18, warning in bit 19. Band
            // 17 gets level 18, hold 37 and the warning bit. The largest hold, 2 * 59 + 3 = 121,
            // fits its nine bits and cannot spill into the flags.
            const auto word = static_cast<std::uint32_t> (band + 1) | (static_cast<std::uint32_t> (2 * band + 3) << 9)
                              | (band % 4 == 0 ? 1u << 18 : 0u) | (band % 4 == 1 ? 1u << 19 : 0u);
            // Low byte first; the 20 bits used fit in three bytes, which makes 45 bytes for a
            // half.
            cells.insert (cells.end(), { static_cast<std::uint8_t> (word), static_cast<std::uint8_t> (word >> 8), static_cast<std::uint8_t> (word >> 16) });
        }

        setNa (300 + half, qs::test::blockValue (cells));
        HidNaPrms_RtaData data (params, half);
        send (data);
    }

    for (int side = 0; side < 2; ++side)
        for (int b = 0; b < 30; ++b)
        {
            SCOPED_TRACE (testing::Message() << "spectrum side " << side << " band " << b);
            const auto band = 30 * side + b;
            const auto& shown = display.sides[static_cast<std::size_t> (side)].spectrumBands[static_cast<std::size_t> (b)];
            EXPECT_EQ (shown.level, band + 1);
            EXPECT_EQ (shown.hold, 2 * band + 3);
            EXPECT_EQ (shown.clip, band % 4 == 0);
            EXPECT_EQ (shown.warning, band % 4 == 1);
        }

    // Correlation bands: 32 per side in eight records of four.
    for (int side = 0; side < 2; ++side)
    {
        const auto ids = HidNaPrms_Corr::corrParamIds (side);

        for (int record = 0; record < 8; ++record)
        {
            // The four fields are all overwritten. The largest value is 9 * 31 + 1 = 280, within
            // the positions up to 299, and adding the side keeps left and right values apart.
            auto group = PackedBandGroup::uniform (0);

            for (int field = 0; field < 4; ++field)
                setPackedBandValue (group, field, 9 * (4 * record + field) + side);

            setNa (ids[static_cast<std::size_t> (record)], juce::var (static_cast<juce::int64> (group.toInt64())));
        }

        HidNaPrms_Corr correlation (params, side);
        send (correlation);

        for (int b = 0; b < 32; ++b)
            EXPECT_EQ (display.sides[static_cast<std::size_t> (side)].correlation.bands[static_cast<std::size_t> (b)], 9 * b + side) << "side " << side << " band " << b;
    }

    // Dorrough masks: four zones of both sides.
    for (int id = 361; id <= 368; ++id)
        setNa (id, 1 << (id - 361 + 2));

    HidNaPrms_DorroughData masks (params);
    send (masks);

    for (int side = 0; side < 2; ++side)
    {
        const auto& d = display.sides[static_cast<std::size_t> (side)].dorrough;
        // Each id from 361 on has one bit of its own, starting at bit 2. The right side begins at
        // id 365 with bit 6, so its higherA, id 366, is bit 7.
        const auto first = 4 * side + 2;
        EXPECT_EQ (d.lowerA, 1u << first);
        EXPECT_EQ (d.higherA, 1u << (first + 1));
        EXPECT_EQ (d.lowerB, 1u << (first + 2));
        EXPECT_EQ (d.higherB, 1u << (first + 3));
    }
}
