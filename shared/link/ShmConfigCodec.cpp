/*
 * Packs the settings of each meter kind into the 48 configuration bytes of a request and unpacks
 * them again. A sender encodes the settings and passes the result to makeBody, which adds the
 * subscriber id and kind word; the receiver uses the matching decoder. Each encoder starts from an
 * all-zero array, so bytes it does not write stay 0. The encoder and decoder of a kind share no
 * layout table, so their offsets, masks and scales must be changed together.
 */
#include "shared/link/ShmConfigCodec.h"

#include "shared/link/ShmText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace juce
{

namespace
{

constexpr std::size_t messageBytes = 16;

// Writing single bytes allows any offset up to 44, including the unaligned 41 that the loudness
// levels use.
void putU32 (ShmConfiguration& c, std::size_t offset, std::uint32_t value) noexcept
{
    for (std::size_t i = 0; i < 4; ++i)
        c[offset + i] = static_cast<std::uint8_t> (value >> (8 * i));
}

std::uint32_t getU32 (const ShmConfiguration& c, std::size_t offset) noexcept
{
    std::uint32_t value = 0;

    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t> (c[offset + i]) << (8 * i);

    return value;
}

// Reducing to 0 or 1 matters wherever flags share a byte: a stored 2 shifted into bit 1 would
// otherwise land in bit 2, the neighbouring flag.
std::uint8_t flag (std::uint8_t value) noexcept
{
    return value != 0 ? 1 : 0;
}

std::uint8_t bit (std::uint8_t byte, int n) noexcept
{
    return static_cast<std::uint8_t> ((byte >> n) & 1u);
}

/** (value + offset) × 10 in single precision, rounded halves away from zero. Non-finite and absurd
    values are kept finite first (they wrap like any other value that does not fit). */
std::int32_t scaled (float value, float offset) noexcept
{
    // A target of -23 with offset 33 gives 100. The clamp keeps the product far inside the 32-bit
    // range, so lround and the cast cannot overflow; NaN and infinities become 0.
    const auto product = std::isfinite (value) ? std::clamp ((value + offset) * 10.0f, -1.0e6f, 1.0e6f) : 0.0f;
    return static_cast<std::int32_t> (std::lround (product));
}

// Here the offset is already in tenths, unlike in scaled: field 100 with offset 330 gives -23.0,
// the inverse of offset 33 there.
float unscaled (std::int32_t field, std::int32_t offset) noexcept
{
    return static_cast<float> (field - offset) / 10.0f;
}

void takeMessage (const ShmConfiguration& c, std::size_t offset, std::array<char, 16>& message)
{
    // Only 15 of the 16 bytes are read, so the last one is ignored whatever it holds, and
    // setMessage stores the text in its usual terminated form.
    ShmLufsSettings::setMessage (message, ShmText::fromField (c.data() + offset, messageBytes - 1));
}

std::string textOf (const std::array<char, 16>& field)
{
    return ShmText::fromField (reinterpret_cast<const std::uint8_t*> (field.data()), field.size());
}

} // namespace

//==============================================================================
ShmLufsSettings ShmLufsSettings::nodeDefaults() noexcept
{
    ShmLufsSettings s;
    s.numbersColour = 0xFFFFFF;
    s.warningColour = 0xFF0000;
    // These three values fit their packed fields: they encode to 100 (8 bits), 600 (10 bits) and
    // 240 (8 bits).
    s.target = -23.0f;
    s.shortTermMin = -30.0f;
    s.shortTermMax = -12.0f;
    return s;
}

std::string ShmLufsSettings::messageAText() const { return textOf (messageA); }
std::string ShmLufsSettings::messageBText() const { return textOf (messageB); }

void ShmLufsSettings::setMessage (std::array<char, 16>& field, const std::string& text) noexcept
{
    ShmText::toField (text, reinterpret_cast<std::uint8_t*> (field.data()), field.size());
}

//==============================================================================
ShmConfiguration ShmConfigCodec::encodeKmeter (const ShmKmeterSettings& s) noexcept
{
    // Flags leave here exactly as stored; decodeKmeter reduces them to 0 or 1.
    ShmConfiguration c {};
    c[0] = s.mode;
    c[1] = s.sdColour;
    c[2] = s.showOvers;
    c[3] = s.showPeaks;
    c[4] = s.showDbfs;
    c[5] = s.itur;
    c[6] = s.peakHoldTime;
    return c;
}

ShmKmeterSettings ShmConfigCodec::decodeKmeter (const ShmConfiguration& c) noexcept
{
    // The values are matched to the members by position, so reordering ShmKmeterSettings would
    // silently swap settings.
    return { c[0], flag (c[1]), flag (c[2]), flag (c[3]), flag (c[4]), flag (c[5]), c[6] };
}

ShmConfiguration ShmConfigCodec::encodeLevel (const ShmLevelSettings& s, int levelSlot) noexcept
{
    ShmConfiguration c {};

    // Only the eight level slots of a side are sent; the others keep an empty configuration.
    if (levelSlot < 0 || levelSlot > 7)
        return c;

    // The cast keeps the bit pattern, so a negative mode comes back unchanged from decodeLevel.
    putU32 (c, 0, static_cast<std::uint32_t> (s.rmsMode));
    c[4] = flag (s.stereo);
    c[5] = flag (s.reset);
    return c;
}

ShmLevelSettings ShmConfigCodec::decodeLevel (const ShmConfiguration& c) noexcept
{
    return { static_cast<std::int32_t> (getU32 (c, 0)), flag (c[4]), flag (c[5]) };
}

ShmConfiguration ShmConfigCodec::encodeLufs (const ShmLufsSettings& s) noexcept
{
    ShmConfiguration c {};

    const auto putText = [&c] (std::size_t offset, const std::array<char, 16>& field)
    {
        const auto text = textOf (field);
        // A field filled to all 16 bytes is shortened to at most 15 here; the zeros already in the
        // array then serve as terminator and padding.
        const auto length = ShmText::fittingLength (text, messageBytes - 1);
        std::memcpy (c.data() + offset, text.data(), length);
    };

    putText (0, s.messageA);
    putText (16, s.messageB);

    const auto putColour = [&c] (std::size_t offset, std::int32_t rgb)
    {
        // Red goes first, the reverse of putU32's order: 0xFF0000 becomes FF 00 00. Anything above
        // the low 24 bits is dropped.
        const auto v = static_cast<std::uint32_t> (rgb);
        c[offset] = static_cast<std::uint8_t> (v >> 16);
        c[offset + 1] = static_cast<std::uint8_t> (v >> 8);
        c[offset + 2] = static_cast<std::uint8_t> (v);
    };

    putColour (32, s.numbersColour);
    putColour (35, s.warningColour);

    c[38] = static_cast<std::uint8_t> (flag (s.integralWarning) | flag (s.unit) << 1 | flag (s.ebuScale) << 2
                                       | flag (s.showRelative) << 3 | flag (s.truePeakWarning) << 4 | flag (s.showLra) << 5
                                       | flag (s.enableWarnMessage) << 6 | flag (s.holdAllWarnings) << 7);
    // Integration time 2, property button 5, play state 1 and auto play 1 give 2 + 20 + 32 + 128 =
    // 182 (0xB6). The masks keep a value that is too large out of the neighbouring bits: play
    // state 4 is sent as 0.
    c[39] = static_cast<std::uint8_t> ((s.integrationTime & 0x03u) | (s.propertyButton & 0x07u) << 2
                                       | (s.playState & 0x03u) << 5 | flag (s.autoPlay) << 7);

    // One byte covers -33.0 to -7.5. A target of -7.4 scales to 256, is stored as 0 and reads back
    // as -33.0.
    c[40] = static_cast<std::uint8_t> (scaled (s.target, 33.0f));

    // Unsigned values make the masks and shifts below wrap negative results in a defined way. The
    // fields cover -90.0 to 12.3 for the minimum, -36.0 to -10.5 for the maximum and -8.0 to 4.7
    // for the true-peak limit.
    const auto m = static_cast<std::uint32_t> (scaled (s.shortTermMin, 90.0f));
    const auto x = static_cast<std::uint32_t> (scaled (s.shortTermMax, 36.0f));
    const auto p = static_cast<std::uint32_t> (scaled (s.truePeakLimit, 8.0f));
    // The mask 0x7FFF is applied after the shift by 8, which leaves seven bits for p. With minimum
    // -30, maximum -12 and limit 0, m is 600, x is 240 and p is 80, so the word is 0x0143C258,
    // stored as 58 C2 43 01.
    putU32 (c, 41, ((((p << 8) & 0x7FFFu) | (x & 0xFFu)) << 10) | (m & 0x3FFu));

    c[45] = flag (s.reset);
    c[46] = flag (s.truePeakReset);
    c[47] = flag (s.momentaryReset);
    return c;
}

ShmLufsSettings ShmConfigCodec::decodeLufs (const ShmConfiguration& c) noexcept
{
    ShmLufsSettings s;
    takeMessage (c, 0, s.messageA);
    takeMessage (c, 16, s.messageB);

    // Three bytes fill at most 24 bits, so a decoded colour is never negative.
    s.numbersColour = static_cast<std::int32_t> (c[32] << 16 | c[33] << 8 | c[34]);
    s.warningColour = static_cast<std::int32_t> (c[35] << 16 | c[36] << 8 | c[37]);

    s.integralWarning = bit (c[38], 0);
    s.unit = bit (c[38], 1);
    s.ebuScale = bit (c[38], 2);
    s.showRelative = bit (c[38], 3);
    s.truePeakWarning = bit (c[38], 4);
    s.showLra = bit (c[38], 5);
    s.enableWarnMessage = bit (c[38], 6);
    s.holdAllWarnings = bit (c[38], 7);

    s.integrationTime = static_cast<std::uint8_t> (c[39] & 0x03u);
    s.propertyButton = static_cast<std::uint8_t> ((c[39] >> 2) & 0x07u);
    s.playState = static_cast<std::uint8_t> ((c[39] >> 5) & 0x03u);
    s.autoPlay = bit (c[39], 7);

    // Bits 25 to 31 are ignored. For 0x0143C258 the three masks recover 600, 240 and 80, which
    // unscaled turns into -30, -12 and 0.
    const auto b = getU32 (c, 41);
    s.target = unscaled (c[40], 330);
    s.shortTermMin = unscaled (static_cast<std::int32_t> (b & 0x3FFu), 900);
    s.shortTermMax = unscaled (static_cast<std::int32_t> ((b >> 10) & 0xFFu), 360);
    s.truePeakLimit = unscaled (static_cast<std::int32_t> ((b >> 18) & 0x7Fu), 80);

    s.reset = flag (c[45]);
    s.truePeakReset = flag (c[46]);
    s.momentaryReset = flag (c[47]);
    return s;
}

ShmConfiguration ShmConfigCodec::encodeSpectrum (const ShmSpectrumSettings& s) noexcept
{
    ShmConfiguration c {};
    putU32 (c, 0, static_cast<std::uint32_t> (s.mode));
    c[4] = flag (s.sdColour);
    c[5] = flag (s.showPeaks);
    std::copy (s.grid.begin(), s.grid.end(), c.begin() + 6);
    return c;
}

ShmSpectrumSettings ShmConfigCodec::decodeSpectrum (const ShmConfiguration& c) noexcept
{
    ShmSpectrumSettings s;
    s.mode = static_cast<std::int32_t> (getU32 (c, 0));
    s.sdColour = flag (c[4]);
    s.showPeaks = flag (c[5]);
    // The end, 15, is 6 plus the nine grid bytes. encodeSpectrum follows the grid's size by
    // itself, but this bound has to be changed by hand if the grid grows.
    std::copy (c.begin() + 6, c.begin() + 15, s.grid.begin());
    return s;
}

ShmConfiguration ShmConfigCodec::encodeCorrelation (const ShmCorrelationSettings& s) noexcept
{
    ShmConfiguration c {};
    c[0] = flag (s.showPhase);
    c[1] = flag (s.sdColour);
    return c;
}

ShmCorrelationSettings ShmConfigCodec::decodeCorrelation (const ShmConfiguration& c) noexcept
{
    return { flag (c[0]), flag (c[1]) };
}

ShmConfiguration ShmConfigCodec::encodeVu (std::int32_t style) noexcept
{
    ShmConfiguration c {};
    putU32 (c, 0, static_cast<std::uint32_t> (style));
    return c;
}

std::int32_t ShmConfigCodec::decodeVu (const ShmConfiguration& c) noexcept
{
    return static_cast<std::int32_t> (getU32 (c, 0));
}

ShmConfiguration ShmConfigCodec::encodeDorrough (const ShmDorroughSettings& s) noexcept
{
    ShmConfiguration c {};
    putU32 (c, 0, static_cast<std::uint32_t> (s.scaleType));
    putU32 (c, 4, static_cast<std::uint32_t> (s.peakHoldTimeId));
    // The float's bit pattern is sent, not a rounded number: 1.0 is 0x3F800000, stored as 00 00 80
    // 3F.
    putU32 (c, 8, std::bit_cast<std::uint32_t> (s.referenceShift));
    c[12] = flag (s.resetPeakHold);
    return c;
}

ShmDorroughSettings ShmConfigCodec::decodeDorrough (const ShmConfiguration& c) noexcept
{
    ShmDorroughSettings s;
    s.scaleType = static_cast<std::int32_t> (getU32 (c, 0));
    s.peakHoldTimeId = static_cast<std::int32_t> (getU32 (c, 4));

    const auto shift = std::bit_cast<float> (getU32 (c, 8));
    // Arbitrary bytes can form a NaN or an infinity, so those become a shift of 0 dB.
    s.referenceShift = std::isfinite (shift) ? shift : 0.0f;

    s.resetPeakHold = flag (c[12]);
    return s;
}

bool ShmConfigCodec::hasConfiguration (std::uint16_t kind) noexcept
{
    // The kind is compared as a whole value, not tested bit by bit: 0x0006 is refused although
    // 0x0002 and 0x0004 are both listed.
    switch (kind)
    {
        case 0x0002: case 0x0004: case 0x0010: case 0x0020: case 0x0040:
        case 0x0080: case 0x0100: case 0x0200: case 0x0400:
            return true;
        default:
            return false;
    }
}

ShmRequestBody ShmConfigCodec::makeBody (std::uint32_t subscriberId, std::uint16_t kind, std::uint16_t enableMask,
                                         const ShmConfiguration& configuration) noexcept
{
    ShmRequestBody body;
    body.subscriberId = subscriberId;
    // The mask is widened before the shift so that its top bit cannot reach a signed int's sign
    // bit. Mask 0x0003 with kind 0x0010 gives 0x00030010.
    body.kindWord = static_cast<std::uint32_t> (enableMask) << 16 | kind;

    // For other kinds the caller's configuration is ignored, whatever it contains.
    if (hasConfiguration (kind))
        body.configuration = configuration;

    return body;
}

} // namespace juce
