#pragma once

#include <array>
#include <cstdint>

namespace juce::qs::dsp_meter
{

/** The K-meter's record: per channel the peak, the RMS over 600 ms, their held maxima (all dB on the
    K scale: dBFS plus the scale's offset, -140 floor) and the over count (hops of 1/60 s of audio whose
    samples or whose window were above full scale). */
template <int NumChannels>
struct MData_KMTR
{
    static constexpr float floorDb = -140.0f;

    std::array<float, NumChannels> peak = filled (floorDb);
    std::array<float, NumChannels> peakMax = filled (floorDb);
    std::array<float, NumChannels> rms = filled (floorDb);
    std::array<float, NumChannels> rmsMax = filled (floorDb);
    std::array<std::uint64_t, NumChannels> overCount {};

    bool operator== (const MData_KMTR&) const = default;

private:
    static constexpr std::array<float, NumChannels> filled (float v) noexcept
    {
        std::array<float, NumChannels> a {};
        a.fill (v);
        return a;
    }
};

} // namespace juce::qs::dsp_meter
