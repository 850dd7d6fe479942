#pragma once

#include <array>

namespace juce::qs::dsp_meter
{

/** The Dorrough meter's record: per channel the RMS (average) over the window, the peak of the newest
    hop and a held peak, all dBFS inside the engine; readers get them with the reference shift
    added (MResponse_Dorr). */
template <int NumDataChannels>
struct MData_Dorr
{
    static constexpr float floorDb = -180.0f;

    using Values = std::array<float, static_cast<size_t> (NumDataChannels)>;

    static constexpr Values filled (float v) noexcept
    {
        Values a {};
        a.fill (v);
        return a;
    }

    Values rms = filled (floorDb);
    Values peak = filled (floorDb);
    Values heldPeak = filled (floorDb);

    bool operator== (const MData_Dorr&) const = default;
};

} // namespace juce::qs::dsp_meter
