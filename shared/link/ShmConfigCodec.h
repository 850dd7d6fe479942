#pragma once

#include "shared/link/ShmSegmentAccess.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace juce
{

/** The 48 configuration bytes of a request body (body offset 8, entry offset 72). */
using ShmConfiguration = std::array<std::uint8_t, 48>;

/** K-meter settings of one screen side (the 7 bytes of the K-meter configuration). */
struct ShmKmeterSettings
{
    std::uint8_t mode = 0;
    std::uint8_t sdColour = 0;
    std::uint8_t showOvers = 0;
    std::uint8_t showPeaks = 0;
    std::uint8_t showDbfs = 0;
    std::uint8_t itur = 0;
    std::uint8_t peakHoldTime = 0;

    bool operator== (const ShmKmeterSettings&) const = default;
};

/** Settings of one level meter slot. */
struct ShmLevelSettings
{
    std::int32_t rmsMode = 0;
    std::uint8_t stereo = 0;
    std::uint8_t reset = 0;

    bool operator== (const ShmLevelSettings&) const = default;
};

/** Loudness settings of one screen side: the 72-byte record the main plug-in keeps per side and the
    node's unpacked form of a loudness configuration. Flags are 0 or 1. */
struct ShmLufsSettings
{
    std::array<char, 16> messageA {};  // 15 bytes of text and a NUL
    std::array<char, 16> messageB {};
    std::int32_t numbersColour = 0;    // 0xRRGGBB
    std::int32_t warningColour = 0;
    std::uint8_t integralWarning = 0;
    std::uint8_t unit = 0;
    std::uint8_t ebuScale = 0;
    std::uint8_t showRelative = 0;
    std::uint8_t truePeakWarning = 0;
    std::uint8_t showLra = 0;
    std::uint8_t enableWarnMessage = 0;
    std::uint8_t holdAllWarnings = 0;
    std::uint8_t integrationTime = 0;  // 0..3
    std::uint8_t propertyButton = 0;   // 0..7 travel
    std::uint8_t playState = 0;        // 0..3
    std::uint8_t autoPlay = 0;
    float target = 0.0f;               // LU
    float shortTermMin = 0.0f;
    float shortTermMax = 0.0f;
    float truePeakLimit = 0.0f;
    std::uint8_t reset = 0;
    std::uint8_t truePeakReset = 0;
    std::uint8_t momentaryReset = 0;

    /** The node's copy before any request: numbers colour 0xFFFFFF, warning colour 0xFF0000,
        target -23, short-term minimum -30 and maximum -12, all else zero. */
    static ShmLufsSettings nodeDefaults() noexcept;

    /** Message texts up to their NUL. */
    std::string messageAText() const;
    std::string messageBText() const;

    /** Stores a text into a message field: at most 15 bytes, never splitting a character. */
    static void setMessage (std::array<char, 16>& field, const std::string& text) noexcept;

    bool operator== (const ShmLufsSettings&) const = default;
};

static_assert (sizeof (ShmLufsSettings) == 72);
static_assert (offsetof (ShmLufsSettings, numbersColour) == 32);
static_assert (offsetof (ShmLufsSettings, integralWarning) == 40);
static_assert (offsetof (ShmLufsSettings, target) == 52);
static_assert (offsetof (ShmLufsSettings, reset) == 68);

/** Spectrum settings of one screen side. */
struct ShmSpectrumSettings
{
    std::int32_t mode = 0;
    std::uint8_t sdColour = 0;
    std::uint8_t showPeaks = 0;
    std::array<std::uint8_t, 9> grid {}; // the dB grid; the node looks only at its last byte

    bool operator== (const ShmSpectrumSettings&) const = default;
};

/** Correlation settings of one screen side. */
struct ShmCorrelationSettings
{
    std::uint8_t showPhase = 0;
    std::uint8_t sdColour = 0;

    bool operator== (const ShmCorrelationSettings&) const = default;
};

/** Dorrough settings of one screen side. */
struct ShmDorroughSettings
{
    std::int32_t scaleType = 0;
    std::int32_t peakHoldTimeId = 0;
    float referenceShift = 0.0f; // dB
    std::uint8_t resetPeakHold = 0;

    bool operator== (const ShmDorroughSettings&) const = default;
};

/** The configuration encodings of request bodies: what a main plug-in sends a node for each meter
    kind, byte by byte, and how the node reads it back. Little-endian; bytes a kind does not use
    are 0.

    Decoding treats the bytes as outside input: texts come back as valid UTF-8 of at most 15 bytes,
    flags as 0 or 1, floats finite. Modes, styles and types come back as sent; the engines that take
    them refuse values outside their ranges. Plain functions; any thread; no allocation unless a
    text is returned. */
struct ShmConfigCodec
{
    /** K-meter, kind 0x0002: bytes 0..6 mode, SD colour, show overs, show peaks, show dBFS, ITU-R,
        peak hold time. */
    static ShmConfiguration encodeKmeter (const ShmKmeterSettings& settings) noexcept;
    static ShmKmeterSettings decodeKmeter (const ShmConfiguration& configuration) noexcept;

    /** Levels, kind 0x0004: bytes 0..3 RMS mode, 4 stereo, 5 reset trigger; all zero for a level
        slot outside 0..7. */
    static ShmConfiguration encodeLevel (const ShmLevelSettings& settings, int levelSlot) noexcept;
    static ShmLevelSettings decodeLevel (const ShmConfiguration& configuration) noexcept;

    /** Loudness, kind 0x0010: all 48 bytes. Messages at 0 and 16 (15 bytes, NUL-padded), colours
        red, green, blue at 32 and 35, flag byte 38, byte 39 (integration time, property button, play
        state, auto play), target byte 40, packed levels at 41..44, reset triggers 45..47.

        The levels are scaled in single precision and rounded halves away from zero: target
        (t + 33) × 10 into 8 bits; short-term minimum (m + 90) × 10 into bits 0-9, maximum
        (x + 36) × 10 into bits 10-17 and true-peak limit (p + 8) × 10 into bits 18-24 of a 32-bit
        word. Values outside the fields wrap; the encoder does not clamp. */
    static ShmConfiguration encodeLufs (const ShmLufsSettings& settings) noexcept;
    static ShmLufsSettings decodeLufs (const ShmConfiguration& configuration) noexcept;

    /** Spectrum, kind 0x0020: bytes 0..3 mode, 4 SD colour, 5 show peaks, 6..14 the dB grid. */
    static ShmConfiguration encodeSpectrum (const ShmSpectrumSettings& settings) noexcept;
    static ShmSpectrumSettings decodeSpectrum (const ShmConfiguration& configuration) noexcept;

    /** Correlation, kinds 0x0040, 0x0080, 0x0100: byte 0 show phase, 1 SD colour. */
    static ShmConfiguration encodeCorrelation (const ShmCorrelationSettings& settings) noexcept;
    static ShmCorrelationSettings decodeCorrelation (const ShmConfiguration& configuration) noexcept;

    /** VU/dBFS, kind 0x0200: bytes 0..3 the VU style. */
    static ShmConfiguration encodeVu (std::int32_t style) noexcept;
    static std::int32_t decodeVu (const ShmConfiguration& configuration) noexcept;

    /** Dorrough, kind 0x0400: bytes 0..3 scale type, 4..7 peak hold time id, 8..11 reference shift
        (f32 dB), 12 reset peak hold trigger. */
    static ShmConfiguration encodeDorrough (const ShmDorroughSettings& settings) noexcept;
    static ShmDorroughSettings decodeDorrough (const ShmConfiguration& configuration) noexcept;

    /** True for the kinds that carry a configuration (K-meter, levels, loudness, spectrum, the three
        correlations, VU/dBFS, Dorrough). */
    static bool hasConfiguration (std::uint16_t kind) noexcept;

    /** A request body: the kind word is the enable mask in the high half and the kind in the low
        half; a kind without a configuration (or kind 0) carries an all-zero configuration; the last
        word is 0. */
    static ShmRequestBody makeBody (std::uint32_t subscriberId, std::uint16_t kind, std::uint16_t enableMask,
                                    const ShmConfiguration& configuration) noexcept;
};

} // namespace juce
