#pragma once

#include "Dialwise/hid/HidBridge_iMeter.h"
#include "Dialwise/hid/HidLocalSources.h"

#include "framework/metering/MResponse_KMTR.h"

#include <array>
#include <atomic>

/** Feeds the K-meter screen of one side. It follows the side's K-meter node entry (NA 398 left, 399
    right) and on every K-meter frame writes the source's display values as they are, without
    smoothing, into NA 36-51 (left) or 52-67 (right):

    | value                  | left NA | written while |
    |------------------------|---------|---------------|
    | peak, RMS of channel 1 | 40, 42  | always        |
    | peak, RMS holds, ch. 1 | 44, 46  | show peaks    |
    | overs of channel 1     | 36      | show overs    |
    | peak, RMS of channel 2 | 43, 41  | always        |
    | peak, RMS holds, ch. 2 | 47, 45  | show peaks    |
    | overs of channel 2     | 37      | show overs    |
    | RMS on the K scale     | 38      | always        |
    | crest factor           | 39      | always        |

    The K-scale RMS is the louder RMS hold minus the K reference of the mode (NA 24/30: 0 → 12 dB,
    1 → 14, 2 → 20; other values keep it), within -70..0 dB; the crest factor is the louder peak hold
    minus the louder RMS hold, at least 0. An overs count is written as its low 16 bits, sign-extended.

    Sources as HidBridge_LVL; without data the bridge's own K-meter ballistics let the values fall.

    Threads: construction, destruction and paramChanged on the message thread; tick on the HID
    thread. The flags and the reference are single atomic words. */
class HidBridge_Kmtr final : public HidBridge_iMeter
{
public:
    /** Message thread. `nodeSources` may be null; it must outlive the bridge. */
    HidBridge_Kmtr (Dwis_PluginInstance& processor, int side, HidNodeSources* nodeSources);
    ~HidBridge_Kmtr() override;

    void paramChanged (int id, juce::var value) override;
    void tick (double elapsedSeconds) override;

    float getKReference() const noexcept { return kReference.load(); }
    HidSourceKind getSourceKind() const noexcept { return source.get(); }

private:
    const int side;
    const int nodeEntryId, modeId, showPeaksId, showOversId;

    HidKmtrSource* const nodeSource;
    HidLocalKmtrSource localSource;
    HidSourceSelection source;

    // Written by paramChanged, read by tick.
    std::atomic<bool> showOvers { true };
    std::atomic<bool> showPeaks { true };
    std::atomic<float> kReference { 12.0f };

    // HID thread.
    juce::qs::dsp_meter::MData_KMTR<2> record;
    juce::qs::dsp_meter::MResponse_KMTR<2, 2> fallResponse;
};
