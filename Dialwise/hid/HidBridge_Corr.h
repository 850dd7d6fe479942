#pragma once

#include "Dialwise/hid/HidBridge_iMeter.h"
#include "Dialwise/hid/HidLocalSources.h"
#include "Dialwise/hid/PackedBandGroup.h"

#include "framework/metering/MResponse_Correl_WMB.h"

#include <array>
#include <vector>

/** Feeds a correlation screen of one side: variant 0 the 30-band screen (type 10), 1 the 10-band
    screen (11), 2 the 3-band screen (12). It follows the variant's node entry (NA 422, 424, 426 left,
    + 1 right) and on every frame of its screen smooths the overall correlation and every band
    halfway towards the source's values and publishes:
    - the phase, (correlation + 1) / 2 within 0..1, to NA 314 (left) or 327 (right);
    - the band positions (+1 → 0, 0 → 150, -1 → 299) in records of four, band b in group b mod 4 of
      record b div 4, to NA 304 + record (left) or 317 + record (right). A record is published as
      soon as its first band is placed, so its other bands carry the previous frame's positions.
    The three variants of a side share those ids: whichever is ticked publishes.

    Sources as HidBridge_LVL; without data the bridge's own correlation ballistics sink the values
    towards 0.

    Threads: construction, destruction and paramChanged on the message thread; tick on the HID
    thread, which owns the smoothing and the records. */
template <int Variant>
class HidBridge_Corr final : public HidBridge_iMeter
{
public:
    static_assert (Variant >= 0 && Variant <= 2, "30, 10 or 3 bands");

    static constexpr int numBands = Variant == 0 ? 30 : Variant == 1 ? 10 : 3;
    static constexpr int numRecords = (numBands + 3) / 4;

    /** Message thread. `nodeSources` may be null; it must outlive the bridge. */
    HidBridge_Corr (Dwis_PluginInstance& processor, int side, HidNodeSources* nodeSources);
    ~HidBridge_Corr() override;

    void paramChanged (int id, juce::var value) override;
    void tick (double elapsedSeconds) override;

    HidSourceKind getSourceKind() const noexcept { return source.get(); }

    /** The position of a smoothed correlation on the 300-step scale. */
    static int bandPosition (float correlation) noexcept;

private:
    const int side;
    const int nodeEntryId, firstRecordId, phaseId;

    HidCorrelationSource* const nodeSource;
    HidLocalCorrelationSource localSource;
    HidSourceSelection source;

    // HID thread.
    juce::qs::dsp_meter::MData_Correl_WMB buffer;
    juce::qs::dsp_meter::MResponse_Correl_WMB fallResponse;
    std::array<PackedBandGroup, numRecords> records {};
    std::array<float, numBands> smoothed {};
    float phase = 0.5f;
};

extern template class HidBridge_Corr<0>;
extern template class HidBridge_Corr<1>;
extern template class HidBridge_Corr<2>;
