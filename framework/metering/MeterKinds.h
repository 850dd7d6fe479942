#pragma once

#include <cstdint>

namespace juce::qs::dsp_meter
{

/** The meter kinds, one bit each of a 16-bit mask. A mask holds any combination of these values;
    bit 3 and bits 11 to 15 are never set. Records indexed by meter kind use the bit number, not the
    value. */
struct MeterKindBits
{
    using Mask = std::uint16_t;

    static constexpr Mask clock = 0x0001;          // shown by the clock screen; no engine measures it
    static constexpr Mask kMeter = 0x0002;
    static constexpr Mask levels = 0x0004;
    static constexpr Mask loudness = 0x0010;
    static constexpr Mask spectrum = 0x0020;
    static constexpr Mask correlation30 = 0x0040;  // correlation in 30 bands
    static constexpr Mask correlation10 = 0x0080;  // correlation in 10 bands
    static constexpr Mask correlation3 = 0x0100;   // correlation in 3 bands
    static constexpr Mask vuNeedles = 0x0200;      // VU and dBFS needles
    static constexpr Mask dorrough = 0x0400;

    /** Every bit a mask may hold. */
    static constexpr Mask all = clock | kMeter | levels | loudness | spectrum | correlation30
                              | correlation10 | correlation3 | vuNeedles | dorrough;
};

/** The measured kinds of a mask as flags, so that the audio thread tests a flag per block instead of
    bits. */
struct MeterKindFlags
{
    bool kMeter = false, levels = false, loudness = false, spectrum = false, correlation30 = false,
         correlation10 = false, correlation3 = false, vu = false, dorrough = false;

    static constexpr MeterKindFlags of (MeterKindBits::Mask mask) noexcept
    {
        const auto has = [mask] (MeterKindBits::Mask kind) { return (mask & kind) != 0; };

        MeterKindFlags flags;
        flags.kMeter = has (MeterKindBits::kMeter);
        flags.levels = has (MeterKindBits::levels);
        flags.loudness = has (MeterKindBits::loudness);
        flags.spectrum = has (MeterKindBits::spectrum);
        flags.correlation30 = has (MeterKindBits::correlation30);
        flags.correlation10 = has (MeterKindBits::correlation10);
        flags.correlation3 = has (MeterKindBits::correlation3);
        flags.vu = has (MeterKindBits::vuNeedles);
        flags.dorrough = has (MeterKindBits::dorrough);
        return flags;
    }
};

/** What one of the two hardware screens shows: a signed 32-bit id, 0 to 17. Side 0 is the left
    screen, side 1 the right one. */
struct ScreenType
{
    static constexpr std::int32_t intro = 0;
    static constexpr std::int32_t clock = 1;
    static constexpr std::int32_t metronome = 2;
    static constexpr std::int32_t kMeter = 3;
    static constexpr std::int32_t levels = 4;
    static constexpr std::int32_t loudnessS = 5;
    static constexpr std::int32_t loudnessL = 6;
    static constexpr std::int32_t loudnessA = 7;
    static constexpr std::int32_t loudnessB = 8;
    static constexpr std::int32_t spectrum = 9;
    static constexpr std::int32_t correlation30 = 10;
    static constexpr std::int32_t correlation10 = 11;
    static constexpr std::int32_t correlation3 = 12;
    static constexpr std::int32_t vuSingle = 13;
    static constexpr std::int32_t vuQuad = 14;
    static constexpr std::int32_t dorrough = 15;
    static constexpr std::int32_t message = 16;
    static constexpr std::int32_t service = 17;

    /** Number of screen types (ids 0 to count - 1). */
    static constexpr std::int32_t count = 18;
};

/** The text id of a screen type ("sv_intro" ... "sv_service"), a static zero-terminated text.
    Every value that is not 0 to 16 (17, negative values, values above 17) gives "sv_service".
    Any thread; allocates nothing. */
const char* screenTypeName (std::int32_t type) noexcept;

/** The meter kind that a screen type shows. The four loudness types share one kind, as do the two
    VU types; the screens that show no measured meter (intro, clock, metronome, message, service) and
    any value outside 0..17 give the clock kind 0x0001. Any thread. */
MeterKindBits::Mask meterKindOfScreenType (std::int32_t type) noexcept;

} // namespace juce::qs::dsp_meter
