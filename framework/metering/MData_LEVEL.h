#pragma once

#include <array>
#include <cstdint>

namespace juce::qs::dsp_meter
{

/** The level meter's record: per channel (0, 1) the level, a peak that holds for a second and then
    falls, a maximum that holds until reset (all dBFS, -120 floor), and a clip flag (0 or 1). */
struct MData_LEVEL
{
    static constexpr float floorDb = -120.0f;

    std::array<float, 2> level { floorDb, floorDb };
    std::array<float, 2> peak { floorDb, floorDb };
    std::array<float, 2> max { floorDb, floorDb };
    std::array<std::uint8_t, 2> clip { 0, 0 };

    bool operator== (const MData_LEVEL&) const = default;
};

} // namespace juce::qs::dsp_meter
