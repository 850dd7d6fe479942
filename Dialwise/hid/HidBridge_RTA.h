#pragma once

#include "Dialwise/hid/HidBridge_iMeter.h"
#include "Dialwise/hid/HidLocalSources.h"

#include "framework/metering/MResponse_FFT.h"
#include "platform/EngineClock.h"

#include <array>
#include <cstdint>

/** Feeds the 30-band spectrum screen of one side. It follows the side's spectrum node entry (NA 420
    left, 421 right), smooths every band halfway towards the source's level per frame, keeps a peak
    hold per band with a warning flag, and writes the bands as two 45-byte values, bands 1-15 and
    16-30 (NA 300 and 301 left, 302 and 303 right), that the spectrum data blocks send as they are.

    A band cell is a 24-bit little-endian word: bits 0-8 the level code, 9-17 the hold code (0 = 0 dB
    and above, 399 = -60 dB and below, round (dB × 399 / -60) between, ties to even), bit 18 clip
    (always 0), bit 19 warning: set when the hold rises to -12 dB or above, cleared when the falling
    hold passes below -12 dB. A hold stays 2000 ms after its last rise, timed by the clock, then falls
    by 1/32 of its distance to -60 dB per frame.

    Sources as HidBridge_LVL; without data every band above -180 dB falls at the source's fall rate.

    Threads: construction, destruction and paramChanged on the message thread; tick on the HID
    thread, which owns every band's state. */
class HidBridge_RTA final : public HidBridge_iMeter
{
public:
    static constexpr int numBands = 30;
    static constexpr int bandsPerHalf = 15;
    static constexpr float holdMs = 2000.0f;
    static constexpr float warningDb = -12.0f;

    /** Message thread. `clock` (seconds) times the holds; it and `nodeSources` (may be null) must
        outlive the bridge. */
    HidBridge_RTA (Dwis_PluginInstance& processor, int side, HidNodeSources* nodeSources,
                   const qs::platform::EngineClock& clock);
    ~HidBridge_RTA() override;

    void paramChanged (int id, juce::var value) override;
    void tick (double elapsedSeconds) override;

    HidSourceKind getSourceKind() const noexcept { return source.get(); }

    /** The code of a level on the 0 .. -60 dB scale; NaN reads as the floor. */
    static int spectrumCode (float decibels) noexcept;

private:
    const int side;
    const int nodeEntryId;
    const int firstHalfId;
    const qs::platform::EngineClock& clock;

    HidSpectrumSource* const nodeSource;
    HidLocalSpectrumSource localSource;
    HidSourceSelection source;

    // HID thread.
    juce::qs::dsp_meter::MData_FFT record;
    juce::qs::dsp_meter::MResponse_FFT<2> fallResponse;
    double previousTickMs = 0.0;
    std::array<bool, numBands> warnings {};
    std::array<float, numBands> smoothed {};
    std::array<float, numBands> holds {};
    std::array<float, numBands> holdTimersMs {};
    std::array<std::array<std::uint8_t, 3 * bandsPerHalf>, 2> halves {};
};
