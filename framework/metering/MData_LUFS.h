#pragma once

#include <cstdint>

namespace juce::qs::dsp_meter
{

namespace lufs
{

/** What a loudness measurement is doing; the owner requests it (host transport or screen buttons),
    the engine applies it on the worker. */
enum class LufsPlayState : std::int32_t
{
    READY = 0,   // values run, nothing counts as a measurement
    STOPPED = 1, // the measurement stands; PLAYING starts a new one
    PLAYING = 2, // the measurement runs (measured time, statistics)
    PAUSED = 3   // the measurement stands; PLAYING continues it
};

} // namespace lufs

/** One published loudness result. Loudness in LUFS, ranges in LU, peaks in dBTP, times in ms. */
struct MData_LUFS
{
    double truePeak = -120.0;         // true-peak maximum of the input in the newest hop
    float momentary = -120.0f;        // 400 ms loudness
    float shortTerm = -120.0f;        // 3 s loudness
    float integrated = -120.0f;       // gated integrated loudness since the last reset
    float loudnessRange = 0.0f;       // LU; -1 while there is not enough material
    std::int32_t shortTermBelowMin = 0; // short-term values below the lower limit
    std::int32_t shortTermAboveMax = 0; // short-term values above the upper limit
    float truePeakMax = -120.0f;      // highest true peak of the measurement
    float momentaryMax = -120.0f;     // highest momentary loudness of the measurement
    float lastIntegrated = -120.0f;   // integrated value last taken into the statistics
    float integratedMin = 120.0f;     // lowest integrated value since the timer was reached
    float integratedMax = -120.0f;    // highest integrated value since the timer was reached
    std::uint8_t warning = 0;         // the integrated value is off target now
    std::uint8_t warningHeld = 0;     // it was off target within the last 3 s (or held)
    std::uint8_t timerReached = 0;    // the measured time has reached the timer
    double measuredTime = 0.0;        // ms of audio measured while PLAYING since the measurement started
    std::int32_t measurementNumber = 0;

    bool operator== (const MData_LUFS&) const = default;
};

} // namespace juce::qs::dsp_meter
