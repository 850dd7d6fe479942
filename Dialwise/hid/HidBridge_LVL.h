#pragma once

#include "Dialwise/hid/HidBridge_iMeter.h"
#include "Dialwise/hid/HidLocalSources.h"

#include "framework/metering/MResponse_LEVEL.h"

#include <array>
#include <memory>

/** Feeds one of the eight stereo level meters of a screen side (meter 0..7) to the unit's levels
    screen. It follows the meter's node entry (NA 400 + meter left, 408 + meter right) and on every
    frame of the levels screen reads the meter's display values, smooths level and peak of both
    channels halfway towards them and writes level, peak and clip of both channels into the six data
    parameters (148 + 2 × meter + d, 149 + ..., 164 + ..., 165 + ..., 180 + ..., 181 + ..., with d = 0
    left and 48 right).

    Sources: no node assigned, the last values fall with the bridge's own level ballistics (32 dB/s,
    peaks after a 1 s hold); this instance, its level pipeline; another node, the node's reader.

    Threads: construction, destruction and paramChanged on the message thread; tick on the HID
    thread; the hooks register the HID thread with the node reader. */
class HidBridge_LVL final : public HidBridge_iMeter
{
public:
    /** Message thread. `nodeSources` may be null (no node readers); it must outlive the bridge. */
    HidBridge_LVL (Dwis_PluginInstance& processor, int side, int meter, HidNodeSources* nodeSources);
    ~HidBridge_LVL() override;

    void paramChanged (int id, juce::var value) override;
    void tick (double elapsedSeconds) override;

    HidSourceKind getSourceKind() const noexcept { return source.get(); }

private:
    const int side;
    const int nodeEntryId;
    std::array<int, 6> dataIds {}; // level 1, level 2, peak 1, peak 2, clip 1, clip 2

    HidLevelSource* const nodeSource;
    HidLocalLevelSource localSource;
    HidSourceSelection source;

    // HID thread.
    juce::qs::dsp_meter::MData_LEVEL record;
    juce::qs::dsp_meter::MResponse_LEVEL<2> fallResponse; // the bridge's own ballistics without data
    std::array<float, 4> smoothed { -181.0f, -181.0f, -181.0f, -181.0f };
};
