#pragma once

#include "Dialwise/hid/HidBridge_iMeter.h"
#include "Dialwise/hid/HidLocalSources.h"

#include "framework/metering/MResponse_VU_dbfs.h"

#include <atomic>
#include <memory>

/** Drives one needle of the unit's VU screens. A side shows four needles (variant 4, the quad layout)
    or one large needle (variants 0..3: the source of quad meter v); a single needle may span both
    screens, one channel on each.

    The bridge follows a node entry (NA 428 + index + 4 × side), reads the source's VU/dBFS display
    values, adds the reference shift of the meter style (NA 346: 0 PPM follows NA 390, 1 VU 1 NA 388,
    2 VU 2 NA 389, 3 dBFS none, that is 0; a new shift is reached by a ramp of 15 frames), smooths the
    needle halfway towards it per frame and writes it (dB) into its VU level parameter: 347 + index +
    4 × channel in the quad layout, 347 + 4 × channel in the single layout.

    Which of the record's two channels the needle shows: a mono or left-channel entry channel 0, a
    right-channel entry channel 1, a stereo entry the needle's own channel in the single layout and
    the louder of the two in the quad layout. A bridge built with another (`master`) shares its record
    and shows its own channel of it without reading a source.

    Sources as HidBridge_LVL; without data the bridge's own needle ballistics let the needle fall to
    the style's floor minus the shift. The bridge never gives its sources a shift: the processor
    applies it to its own VU engine and the nodes manager to the node readers, and every display
    (this bridge, the editor's needles) only adds it.

    Threads: construction, destruction and paramChanged on the message thread; tick and
    selectVariant on the HID thread. The entry, the layout, the style and the shift target are single
    atomic words; the ramp and the record belong to the HID thread. */
class HidBridge_VU final : public HidVuBridge
{
public:
    static constexpr int rampTicks = 15;

    /** Message thread. `side` is the side whose source the needle shows, `channel` the screen side it
        is drawn on (and the record channel it shows when spanning); `master` (or null) must outlive
        this bridge, and `nodeSources` (or null) both. */
    HidBridge_VU (Dwis_PluginInstance& processor, int side, int channel, int quadIndex, HidBridge_VU* master,
                  HidNodeSources* nodeSources);
    ~HidBridge_VU() override;

    void paramChanged (int id, juce::var value) override;
    void tick (double elapsedSeconds) override;

    /** HID thread or message thread: 4 the quad layout, 0..3 the single layout. */
    void selectVariant (int variant) override;

    /** The NA id the needle is written to now. */
    int getTargetDataId() const noexcept;

    /** The shift parameter followed now (388..390), or -1. */
    int getFollowedShiftId() const noexcept { return followedShiftId; }

private:
    using Record = juce::qs::dsp_meter::MData_VU_dbfs<2>;

    void followShiftOf (int style);
    HidSourceKind currentSource() const noexcept;

    const int side, channel;
    const int nodeEntryId, quadDataId, singleDataId;

    HidVuSource* const nodeSource;
    HidLocalVuSource localSource;
    const std::shared_ptr<Record> record; // shared with the bridges built with this one
    const bool sharesRecord;

    // Written by paramChanged and selectVariant, read by tick.
    std::atomic<std::uint32_t> entryInstanceId { 0 };
    std::atomic<int> channelMode { 0 };
    std::atomic<int> variant { 4 };
    std::atomic<int> style { 0 };
    std::atomic<float> shiftTarget { 0.0f };

    int followedShiftId = -1; // message thread

    // HID thread.
    juce::qs::dsp_meter::MResponse_VU_dbfs<2, 2> fallResponse;
    int fallStyle = -1;
    float smoothedNeedle = -181.0f;
    float shift = 0.0f, shiftRampTarget = 0.0f, shiftStep = 0.0f;
    int shiftStepsLeft = 0;
};
