#pragma once

#include <vector>

namespace juce::qs::dsp_meter
{

/** The spectrum meter's record: the level of each of its 30 bands in dB full scale (a full-scale sine
    on a bin centre reads 0 dB), band 0 first. Empty after default construction; the spectrum engine's
    records hold 30 bands of -180 dB from the start. */
struct MData_FFT
{
    static constexpr int numBands = 30;
    static constexpr float floorDb = -180.0f;

    std::vector<float> bands;

    /** A record of `numBands` bands at the floor. Allocates. */
    static MData_FFT atFloor() { return { std::vector<float> (static_cast<size_t> (numBands), floorDb) }; }

    bool operator== (const MData_FFT&) const = default;
};

} // namespace juce::qs::dsp_meter
