#pragma once

#include <array>

namespace juce::qs::dsp_meter
{

/** The VU and dBFS needle meters' record: five values per channel, all dB (dBFS inside the engine):
    a fast peak needle, a peak needle that holds, an RMS needle, and two markers (peak and RMS) that
    hold and then fall towards -180 dB, where they disappear. */
template <int NumDataChannels>
struct MData_VU_dbfs
{
    static constexpr float needleFloorDb = -180.0f;

    /** Markers rest here after a reset: just below the floor they fall to, so they stay hidden until
        the first hop raises them. */
    static constexpr float markerRestDb = -181.0f;

    using Values = std::array<float, static_cast<size_t> (NumDataChannels)>;

    static constexpr Values filled (float v) noexcept
    {
        Values a {};
        a.fill (v);
        return a;
    }

    Values peakNeedle = filled (needleFloorDb);
    Values heldPeakNeedle = filled (needleFloorDb);
    Values rmsNeedle = filled (needleFloorDb);
    Values peakMarker = filled (markerRestDb);
    Values rmsMarker = filled (markerRestDb);

    bool operator== (const MData_VU_dbfs&) const = default;
};

} // namespace juce::qs::dsp_meter
