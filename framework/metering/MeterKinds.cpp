/*
 * Two stateless lookups by screen type id, a text table and a switch to one kind bit, each with a
 * fallback for ids out of range.
 */
#include "framework/metering/MeterKinds.h"

namespace juce::qs::dsp_meter
{

const char* screenTypeName (std::int32_t type) noexcept
{
    static constexpr const char* names[] = {
        "sv_intro",  "sv_clock", "sv_metro", "sv_kmtr",  "sv_levels", "sv_lufsS",
        "sv_lufsL",  "sv_lufsA", "sv_lufsB", "sv_rta",   "sv_corrS",  "sv_corrM",
        "sv_corrL",  "sv_vuS",   "sv_vuQ",   "sv_dorr",  "sv_msg",    "sv_service",
    };

    // Catches a missing or extra text but not a wrong order: the id is the index, so "sv_rta" must
    // stay at 9.
    static_assert (sizeof (names) / sizeof (names[0]) == ScreenType::count);

    // The id is signed, so both ends need the test before it indexes the table: -1 and 18 alike
    // give entry 17.
    if (type < 0 || type >= ScreenType::count)
        return names[ScreenType::service];

    return names[type];
}

MeterKindBits::Mask meterKindOfScreenType (std::int32_t type) noexcept
{
    switch (type)
    {
        case ScreenType::kMeter:        return MeterKindBits::kMeter;
        case ScreenType::levels:        return MeterKindBits::levels;
        case ScreenType::loudnessS:
        case ScreenType::loudnessL:
        case ScreenType::loudnessA:
        case ScreenType::loudnessB:     return MeterKindBits::loudness;
        case ScreenType::spectrum:      return MeterKindBits::spectrum;
        case ScreenType::correlation30: return MeterKindBits::correlation30;
        case ScreenType::correlation10: return MeterKindBits::correlation10;
        case ScreenType::correlation3:  return MeterKindBits::correlation3;
        case ScreenType::vuSingle:
        case ScreenType::vuQuad:        return MeterKindBits::vuNeedles;
        case ScreenType::dorrough:      return MeterKindBits::dorrough;
        // Ids 0, 1, 2, 16 and 17 end here too. MeterKindFlags::of sets no flag for this bit, so a
        // new measured type needs its own case.
        default:                        return MeterKindBits::clock;
    }
}

} // namespace juce::qs::dsp_meter
