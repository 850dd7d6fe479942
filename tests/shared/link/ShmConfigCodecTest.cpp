/*
 * Pins the byte layout of the configuration blocks that carry meter settings. The tests encode a
 * settings struct, compare chosen bytes or 32-bit words with literal values, then decode the block
 * and compare the result with the input. Both halves are needed: a round trip alone would still
 * pass if encoder and decoder moved a field together. The last two tests leave that path: one
 * checks how a block is attached to a request body, the other decodes a block filled by hand.
 */
#include "shared/link/ShmConfigCodec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

using juce::ShmConfigCodec;
using juce::ShmConfiguration;

namespace
{

// Copies four bytes in host order, with memcpy rather than a cast because callers pass offsets
// such as 41 that are not aligned for a 32-bit read.
std::uint32_t wordAt (const ShmConfiguration& c, std::size_t offset)
{
    std::uint32_t v = 0;
    std::memcpy (&v, c.data() + offset, 4);
    return v;
}

bool zeroFrom (const ShmConfiguration& c, std::size_t offset)
{
    for (auto i = offset; i < c.size(); ++i)
        if (c[i] != 0)
            return false;
    return true;
}

juce::ShmLufsSettings lufsSettings (float target, float minimum, float maximum, float limit)
{
    auto s = juce::ShmLufsSettings::nodeDefaults();
    s.target = target;
    s.shortTermMin = minimum;
    s.shortTermMax = maximum;
    s.truePeakLimit = limit;
    return s;
}

} // namespace

TEST (ShmConfigCodec, LoudnessLevelsPackIntoTheirBitFields)
{
    const auto c = ShmConfigCodec::encodeLufs (lufsSettings (-23.0f, -30.0f, -12.0f, -1.0f));
    EXPECT_EQ (c[40], 100);
    // Each level is stored in tenths above its lowest value: -1.0 over -8.0 gives 70 in bits 18 to
    // 24, -12.0 over -36.0 gives 240 in bits 10 to 17, -30.0 over -90.0 gives 600 in bits 0 to 9.
    EXPECT_EQ (wordAt (c, 41), (70u << 18) | (240u << 10) | 600u);

    const auto back = ShmConfigCodec::decodeLufs (c);
    EXPECT_EQ (back.target, -23.0f);
    EXPECT_EQ (back.shortTermMin, -30.0f);
    EXPECT_EQ (back.shortTermMax, -12.0f);
    EXPECT_EQ (back.truePeakLimit, -1.0f);

    // Every step of 0.1 over the ranges survives the trip (single precision both ways).
    struct Range
    {
        float first, last;
        float juce::ShmLufsSettings::* field;
    };

    // The ends are the limits of the bit fields: 255 tenths above -33.0 is -7.5, 1023 above -90.0
    // is 12.3, 255 above -36.0 is -10.5 and 127 above -8.0 is 4.7.
    const Range ranges[] = {
        { -33.0f, -7.5f, &juce::ShmLufsSettings::target },
        { -90.0f, 12.3f, &juce::ShmLufsSettings::shortTermMin },
        { -36.0f, -10.5f, &juce::ShmLufsSettings::shortTermMax },
        { -8.0f, 4.7f, &juce::ShmLufsSettings::truePeakLimit },
    };

    for (const auto& range : ranges)
    {
        // The 0.01 margin lets the last step in when the single-precision sum lands just above the
        // end, and is too small to admit one more step.
        for (int step = 0; range.first + static_cast<float> (step) / 10.0f <= range.last + 0.01f; ++step)
        {
            auto s = juce::ShmLufsSettings::nodeDefaults();
            // Dividing a whole number of tenths gives the float nearest to the decimal, with no
            // error carried over from earlier steps; the exact comparison below relies on that.
            const auto value = static_cast<float> (static_cast<int> (std::lround (range.first * 10.0f)) + step) / 10.0f;
            s.*range.field = value;
            EXPECT_EQ (ShmConfigCodec::decodeLufs (ShmConfigCodec::encodeLufs (s)).*range.field, value);
        }
    }

    // Out of range, the target wraps within its byte: the encoder does not clamp.
    const auto wrapped = ShmConfigCodec::encodeLufs (lufsSettings (-35.0f, -30.0f, -12.0f, -1.0f));
    // (-35.0 + 33.0) * 10 is -20, stored as 236, which reads back as about -9.4.
    EXPECT_EQ (wrapped[40], static_cast<std::uint8_t> (-20));
    EXPECT_NE (ShmConfigCodec::decodeLufs (wrapped).target, -35.0f);
}

TEST (ShmConfigCodec, LoudnessMessagesFlagsAndColours)
{
    auto s = juce::ShmLufsSettings::nodeDefaults();
    juce::ShmLufsSettings::setMessage (s.messageA, "A message longer than fifteen");
    // The literal is split because f is a hex digit and would be read as part of the escape before
    // it. The text takes 16 bytes, the last two being one character, so a cut at 15 has to drop
    // both and keep 14.
    juce::ShmLufsSettings::setMessage (s.messageB, "Pr\xC3\xBC" "fung 12345\xC3\xA9");
    s.numbersColour = 0x123456;
    s.warningColour = 0xFFABCDEF; // the alpha byte does not travel
    s.unit = 1;
    s.showLra = 1;
    s.holdAllWarnings = 1;
    s.integrationTime = 3;
    s.propertyButton = 5;
    s.playState = 2;
    s.autoPlay = 1;
    s.truePeakReset = 1;

    const auto c = ShmConfigCodec::encodeLufs (s);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (c.data()), 16), std::string ("A message longe\0", 16));
    EXPECT_EQ (c[15], 0);
    EXPECT_EQ (c[31], 0);
    EXPECT_EQ (c[32], 0x12);
    EXPECT_EQ (c[33], 0x34);
    EXPECT_EQ (c[34], 0x56);
    EXPECT_EQ (c[35], 0xAB);
    EXPECT_EQ (c[38], 0b1010'0010);
    // Four fields share this byte: integrationTime in bits 0 and 1, propertyButton in bits 2 to 4,
    // playState in bits 5 and 6, autoPlay in bit 7. Here 3 + 20 + 64 + 128 = 215.
    EXPECT_EQ (c[39], 3 | 5 << 2 | 2 << 5 | 1 << 7);
    EXPECT_EQ (c[45], 0);
    EXPECT_EQ (c[46], 1);

    const auto back = ShmConfigCodec::decodeLufs (c);
    EXPECT_EQ (back.messageAText(), "A message longe");
    EXPECT_EQ (back.messageBText(), "Pr\xC3\xBC" "fung 12345") << "at most 15 bytes, never half a character";
    EXPECT_EQ (back.numbersColour, 0x123456);
    EXPECT_EQ (back.warningColour, 0xABCDEF);
    EXPECT_EQ (back.unit, 1);
    EXPECT_EQ (back.ebuScale, 0);
    EXPECT_EQ (back.showLra, 1);
    EXPECT_EQ (back.holdAllWarnings, 1);
    EXPECT_EQ (back.integrationTime, 3);
    EXPECT_EQ (back.propertyButton, 5);
    EXPECT_EQ (back.playState, 2);
    EXPECT_EQ (back.autoPlay, 1);
    EXPECT_EQ (back.reset, 0);
    EXPECT_EQ (back.truePeakReset, 1);
}

TEST (ShmConfigCodec, KindsRoundTripInTheirBytesAndLeaveTheRestZero)
{
    const juce::ShmKmeterSettings k { 2, 1, 0, 1, 1, 0, 2 };
    const auto kc = ShmConfigCodec::encodeKmeter (k);
    EXPECT_EQ (ShmConfigCodec::decodeKmeter (kc), k);
    EXPECT_TRUE (zeroFrom (kc, 7));

    const juce::ShmLevelSettings level { 1, 1, 1 };
    const auto lc = ShmConfigCodec::encodeLevel (level, 7);
    EXPECT_EQ (ShmConfigCodec::decodeLevel (lc), level);
    EXPECT_EQ (wordAt (lc, 0), 1u);
    EXPECT_TRUE (zeroFrom (lc, 6));

    juce::ShmSpectrumSettings spectrum;
    spectrum.mode = 2;
    spectrum.sdColour = 1;
    spectrum.grid = { 0x00, 0xF4, 0xE8, 0xDC, 0xD0, 0xC4, 0xB8, 0xAC, 0xA0 };
    const auto sc = ShmConfigCodec::encodeSpectrum (spectrum);
    EXPECT_EQ (ShmConfigCodec::decodeSpectrum (sc), spectrum);
    EXPECT_EQ (sc[14], 0xA0);
    EXPECT_TRUE (zeroFrom (sc, 15));

    const juce::ShmCorrelationSettings correlation { 1, 0 };
    EXPECT_EQ (ShmConfigCodec::decodeCorrelation (ShmConfigCodec::encodeCorrelation (correlation)), correlation);
    EXPECT_TRUE (zeroFrom (ShmConfigCodec::encodeCorrelation (correlation), 2));

    EXPECT_EQ (ShmConfigCodec::decodeVu (ShmConfigCodec::encodeVu (3)), 3);
    EXPECT_TRUE (zeroFrom (ShmConfigCodec::encodeVu (3), 4));

    const juce::ShmDorroughSettings dorrough { 4, 2, -6.5f, 1 };
    const auto dc = ShmConfigCodec::encodeDorrough (dorrough);
    EXPECT_EQ (ShmConfigCodec::decodeDorrough (dc), dorrough);
    EXPECT_EQ (wordAt (dc, 8), std::bit_cast<std::uint32_t> (-6.5f));
    // The float fills bytes 8 to 11 and one more byte follows it, so the zeros start at 13.
    EXPECT_TRUE (zeroFrom (dc, 13));
}

TEST (ShmConfigCodec, LevelSlotsBeyondTheEighthSendAnEmptyConfiguration)
{
    const juce::ShmLevelSettings level { 1, 1, 1 };

    for (const int slot : { 8, 9, 15, -1 })
        EXPECT_EQ (ShmConfigCodec::encodeLevel (level, slot), ShmConfiguration {}) << slot;

    // Shows that these settings do encode to something, so the empty blocks above come from the
    // slot number alone.
    EXPECT_NE (ShmConfigCodec::encodeLevel (level, 0), ShmConfiguration {});
}

TEST (ShmConfigCodec, ABodyCarriesAConfigurationOnlyForAKindThatHasOne)
{
    ShmConfiguration c;
    c.fill (0x5A);

    const auto body = ShmConfigCodec::makeBody (0xCAFE, 0x0010, 0x0214, c);
    EXPECT_EQ (body.subscriberId, 0xCAFEu);
    EXPECT_EQ (body.kindWord, 0x02140010u);
    EXPECT_EQ (body.kind(), 0x0010);
    EXPECT_EQ (body.enableMask(), 0x0214);
    EXPECT_EQ (body.configuration, c);
    EXPECT_EQ (body.last, 0u);

    // 0x0012 combines two kind bits, 0x0010 and 0x0002; a block describes one kind, so such a word
    // gets none.
    for (const std::uint16_t kind : { 0x0000, 0x0001, 0x0008, 0x0800, 0x0012 })
        EXPECT_EQ (ShmConfigCodec::makeBody (1, kind, 0x0004, c).configuration, ShmConfiguration {}) << kind;
}

TEST (ShmConfigCodec, DecodedFieldsAreSaneWhateverTheBytes)
{
    ShmConfiguration c;
    c.fill (0xFF);
    std::memcpy (c.data() + 8, "\xFF\xFF\xC0\x7F", 4); // a NaN reference shift

    EXPECT_EQ (ShmConfigCodec::decodeDorrough (c).referenceShift, 0.0f);
    EXPECT_EQ (ShmConfigCodec::decodeDorrough (c).resetPeakHold, 1);
    EXPECT_EQ (ShmConfigCodec::decodeKmeter (c).sdColour, 1);
    EXPECT_EQ (ShmConfigCodec::decodeLevel (c).stereo, 1);

    const auto lufs = ShmConfigCodec::decodeLufs (c);
    EXPECT_EQ (lufs.messageAText(), "") << "0xFF is no UTF-8";
    // With all bits set, the two-bit fields give 3 and the three-bit field gives 7; the target
    // byte 255 gives 25.5 - 33.0 = -7.5.
    EXPECT_EQ (lufs.integrationTime, 3);
    EXPECT_EQ (lufs.propertyButton, 7);
    EXPECT_EQ (lufs.playState, 3);
    EXPECT_EQ (lufs.target, -7.5f);
}
