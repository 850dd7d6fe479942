#pragma once

#include "Dialwise/hid/HidBridge_iMeter.h"
#include "Dialwise/hid/HidLocalSources.h"

#include "framework/metering/MResponse_Dorr.h"

#include <array>
#include <atomic>
#include <cstdint>

/** Turns the Dorrough meter values of one side into the LED masks of the unit's Dorrough screen. It
    follows the side's Dorrough node entry (NA 436 left, 437 right) and scale type (NA 359, 360), and
    on every Dorrough frame smooths the bar (the RMS) and two markers (the peak and the held peak)
    halfway towards the source's values and writes, for meter A and, with the two-meter types 3 and 4,
    meter B, a lower and a higher zone of 20 LEDs each (NA 361-364 left, 365-368 right).

    | type | low | middle | top | meters                          |
    |------|-----|--------|-----|---------------------------------|
    | 0    | -25 | -6     | 14  | A                               |
    | 1    | -36 | -17    | 3   | A                               |
    | 2    | -20 | -1     | 20  | A                               |
    | 3    | -39 | -20    | 0   | A and B                         |
    | 4    | -57 | -20    | 0   | A and B, non-linear lower zone  |
    Other type values count as the unit shows them (the low three bits, 4 above 4).

    Channels by the entry's mode: with one meter, mono and left show channel 0, right channel 1,
    stereo the louder of the two value by value; with two meters, mono shows channel 0 on both, every
    other mode channel 0 on A and channel 1 on B.

    Sources as HidBridge_LVL; without data the values fall with the bridge's own Dorrough ballistics
    towards the floor of the scale, with every peak hold ended.

    Threads: construction, destruction and paramChanged on the message thread; tick on the HID
    thread. The entry and the type are single atomic words. */
class HidBridge_DORR final : public HidBridge_iMeter
{
public:
    static constexpr int numLeds = 20;
    static constexpr std::uint32_t allLeds = 0xFFFFF;

    /** Zone limits (dB) of a scale type. */
    struct Zones
    {
        float low, middle, top;
    };

    /** Message thread. `nodeSources` may be null; it must outlive the bridge. */
    HidBridge_DORR (Dwis_PluginInstance& processor, int side, HidNodeSources* nodeSources);
    ~HidBridge_DORR() override;

    void paramChanged (int id, juce::var value) override;
    void tick (double elapsedSeconds) override;

    static Zones zonesOf (int scaleType) noexcept;

    /** LED position of x on a linear zone z0..z1: round (20 / (z1 - z0) × x - z0 × 20 / (z1 - z0)). */
    static int linearLed (float x, float z0, float z1) noexcept;

    /** LED position on the 40-LED type-4 scale (0 at -57 dB, 20 at -20 dB, 40 at 0 dB). */
    static int dorroughNonlinearLed (float x) noexcept;

    /** The p bottom LEDs (bit 19 the bottom one). */
    static std::uint32_t barMask (int position) noexcept;

    /** A lower zone: the bar of `bar`, each marker that lies inside the zone as a single LED. */
    static std::uint32_t lowerZoneMask (float bar, float marker1, float marker2, float low, float middle) noexcept;

    /** The type-4 lower zone, on the non-linear scale. */
    static std::uint32_t dorroughNonlinearLowerMask (float bar, float marker1, float marker2) noexcept;

    /** A higher zone: as the lower one, but a marker above the top stays lit on the top LED. */
    static std::uint32_t higherZoneMask (float bar, float marker1, float marker2, float middle, float top) noexcept;

private:
    struct ChannelSet
    {
        float bar = 0.0f, marker1 = -181.0f, marker2 = 0.0f;
    };

    const int side;
    const int nodeEntryId, scaleTypeId, firstMaskId;

    HidDorroughSource* const nodeSource;
    HidLocalDorroughSource localSource;

    // Written by paramChanged, read by tick.
    std::atomic<std::uint32_t> entryInstanceId { 0 };
    std::atomic<int> channelMode { 0 };
    std::atomic<int> scaleType { 0 };
    std::atomic<bool> endHolds { true };

    // HID thread.
    juce::qs::dsp_meter::MData_Dorr<2> data;
    juce::qs::dsp_meter::MResponse_Dorr<2, 2> fallResponse;
    int appliedType = 0;
    Zones zones = zonesOf (0);
    std::array<ChannelSet, 2> sets {};
};
