#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace qs::test
{

/** What the simulated unit shows: every output report the host sends is decoded, as the unit's
    firmware reads it, into the state of its two screens. Tests assert on bars, needle tips, codes
    and texts rather than on payload bytes.

    A plain value; the unit keeps one under its lock and hands out copies. */
struct SimulatedUnitDisplay
{
    struct Clock
    {
        int hour = 0, minute = 0;
        int counterHours = 0, counterMinutes = 0, counterSeconds = 0;
        std::uint32_t colour = 0, alarmColour = 0; // 0xRRGGBB
        bool alarm = false;
    };

    struct KmtrSettings
    {
        int mode = 0;
        bool sdColour = false, showOvers = false, showPeaks = false, showDbfs = false, itur = false;
    };

    /** One K-meter bar: bars 0..3 of a side show the peak of channel 1, the RMS of channel 2, the RMS
        of channel 1 and the peak of channel 2. */
    struct KmtrBar
    {
        int extra = 0;           // bars 0, 1: an overs count; bars 2, 3: tenths of dB
        float level = 0.0f;      // dB
        float hold = 0.0f;       // dB
        bool clip = false;

        float extraDecibels() const noexcept { return static_cast<float> (extra) / 10.0f; }
    };

    struct LevelMeter
    {
        std::string name;
        std::uint32_t colour = 0;
        int scaleLabel = 0;      // dB
        bool rms = false, stereo = false;
    };

    struct LevelChannel
    {
        int level = 0, peak = 0; // codes: 0 = 0 dB, 399 = the floor
        bool clip = false;
    };

    struct Loudness
    {
        float range = 0, truePeak = 0, momentary = 0, shortTerm = 0, integrated = 0, minimum = 0, maximum = 0;
        int over = 0, under = 0;
        float momentaryPeak = 0, dbtpPeak = 0;
        std::string messageA, messageB;
        std::uint32_t numbersColour = 0, warningColour = 0;
        bool integralWarning = false, unit = false, ebuScale = false, relative = false, truePeakWarning = false,
             showLra = false, warnMessage = false;
    };

    struct SpectrumSettings
    {
        std::array<std::uint8_t, 9> scale {};
        std::uint32_t colour = 0, warningColour = 0;
        bool sdColour = false, showPeaks = false;
        int mode = 0;
    };

    struct SpectrumBand
    {
        int level = 0, hold = 0; // codes: 0 = 0 dB, 399 = -60 dB
        bool clip = false, warning = false;
    };

    struct Correlation
    {
        std::array<int, 32> bands {}; // positions: 0 = +1, 150 = 0, 299 = -1
        std::uint32_t colour = 0, warningColour = 0;
        int phase = 0;                // 0..699, 350 = no correlation
        bool showPhase = false, sdColour = false;
    };

    struct VuMeter
    {
        std::string label;
        std::uint32_t colour = 0;
    };

    struct VuScreen
    {
        std::array<VuMeter, 4> meters;
        int style = 0;
    };

    struct Tip
    {
        int x = 0, y = 0;
        bool operator== (const Tip&) const = default;
    };

    struct Dorrough
    {
        std::string name;
        std::uint32_t colour = 0;
        int scaleType = 0;
        std::uint32_t lowerA = 0, higherA = 0, lowerB = 0, higherB = 0;
    };

    struct Side
    {
        KmtrSettings kmtr;
        std::array<KmtrBar, 4> kmtrBars {};
        std::array<LevelMeter, 8> levelMeters {};
        std::array<LevelChannel, 16> levelChannels {};
        Loudness loudness;
        SpectrumSettings spectrum;
        std::array<SpectrumBand, 30> spectrumBands {};
        Correlation correlation;
        VuScreen vu;
        std::array<Tip, 4> needles {};
        Dorrough dorrough;
        Clock clock;
    };

    /** Takes one report: its block id and the payload behind it. Unknown ids are only counted. */
    void apply (std::uint8_t blockId, std::span<const std::uint8_t> payload);

    /** The state bytes the host last told the unit: screen types, brightness, external I/O. */
    std::array<std::uint8_t, 4> state {};
    std::array<Side, 2> sides {};

    /** Reports taken per block id. */
    std::array<int, 256> received {};

    /** The level in dB that a levels code stands for with a floor (dB). */
    static float levelDecibels (int code, float floorDb) noexcept { return static_cast<float> (code) * floorDb / 399.0f; }

    /** The level in dB that a spectrum code stands for. */
    static float spectrumDecibels (int code) noexcept { return static_cast<float> (code) * -60.0f / 399.0f; }
};

} // namespace qs::test
