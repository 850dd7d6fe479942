#pragma once

#include "Dialwise/hid/HidBridge_iMeter.h"
#include "Dialwise/hid/HidLocalSources.h"
#include "Dialwise/meters/LufsResetWatch.h"

#include "framework/metering/MResponse_LUFS.h"

#include <atomic>
#include <cstdint>

/** Feeds the loudness screens of one side. On every loudness frame it reads the newest loudness
    result of the side's source (NA 416 left, 418 right names it), publishes every value that changed
    into the side's loudness data parameters (the even ids of 244-287 on the left, the odd ones on the
    right) and shows the measuring time, or the property the screen selected, as message A.

    Always published: true peak, dBTP peak, momentary (plus 23 LU while relative values are shown),
    momentary peak and the show-LRA flag; once the measurement has reached its timer (show LRA) also
    the integral warning and its colour, short-term, range, integrated value, the counts over and under
    the short-term limits and the integrated value's extremes.

    The screen's controls: the property button and the four property values, relative values and
    the three reset triggers; and the own input's play state (READY clears the display, PLAYING from
    READY or STOPPED restarts it) and integration time (a new one stops a running measurement, clears
    the display and publishes nothing until the source has a new measurement) while the side shows
    the own input or nothing. The side's play state and integration time are the own input's: while
    the side shows a node they change nothing here.

    Sources: no node assigned, the last values decay (true peak and momentary fall 12 dB/s); this
    instance, its loudness pipeline; another node, the node's reader. The second message line shows
    the play state of the source: a node's as the node publishes it (READY until it reports, and
    once it has gone), otherwise the own input's, which the processor writes as well; a node's start
    from READY or STOPPED and its change of integration time restart the display as the own input's
    do. Only the source's own readings are published: another source clears the display, a node is
    read once its reader holds that node's results, and a node that has gone is no reading and
    READY. After a reset nothing of the measurement before it is published again (LufsResetWatch).

    Threads: construction, destruction and paramChanged on the message thread; tick on the HID
    thread. The parameter reactions only leave requests and settings in atomic words; the tick, which
    owns the snapshot and the published values, carries them out, so resets and ticks never meet. */
class HidBridge_Lufs final : public HidBridge_iMeter
{
public:
    static constexpr int warningColour = 0xEE1122;
    static constexpr int normalColour = 0xE3A018;

    /** Message thread. `nodeSources` may be null; it must outlive the bridge. */
    HidBridge_Lufs (Dwis_PluginInstance& processor, int side, HidNodeSources* nodeSources);
    ~HidBridge_Lufs() override;

    void paramChanged (int id, juce::var value) override;
    void tick (double elapsedSeconds) override;

    HidSourceKind getSourceKind() const noexcept { return source.get(); }

private:
    using Record = juce::qs::dsp_meter::MData_LUFS;

    enum Request : std::uint32_t
    {
        clearRequest = 1u << 0,
        fullResetRequest = 1u << 1,
        truePeakResetRequest = 1u << 2,
        momentaryResetRequest = 1u << 3,
        awaitFreshRequest = 1u << 4,
        timeResetRequest = 1u << 5,
        messageRequest = 1u << 6,
        sourceRequest = 1u << 7
    };

    int dataId (int field) const noexcept { return 244 + 2 * field + side; }
    void request (std::uint32_t bits) noexcept { requests.fetch_or (bits); }
    void applyRequests();
    /** HID thread: every value to its rest, but the true peak and the momentary loudness when they
        are to fall from where they are. */
    void clearDisplay (bool keepFalling);
    void publishMessage (const juce::String& text);
    void publishChanged();
    void readNode();
    /** HID thread: the display starts afresh and waits for the source's next measurement, its time
        text at 0 with `resetTime`. */
    void restartDisplay (bool resetTime);

    const int side;
    const int nodeEntryId, playId, integrationId, propertyId, relativeId;
    const int resetId, truePeakResetId, momentaryResetId;
    const std::array<int, 4> propertyValueIds; // target, short min, short max, dBTP limit

    HidLoudnessSource* const nodeSource;
    HidLocalLoudnessSource localSource;
    HidSourceSelection source;

    // Written by paramChanged, read by tick.
    std::atomic<std::uint32_t> requests { 0 };
    std::atomic<float> relativeOffset { 0.0f };
    std::atomic<int> propertyShown { 0 };
    std::atomic<std::uint32_t> entryNodeId { 0 }; // the instance the side's entry names
    std::atomic<bool> showsNode { false };         // that instance is a node, not this one
    std::atomic<int> ownPlayState { 0 };           // the side's play parameter: the own input's state
    std::array<std::atomic<double>, 4> propertyValues {};

    // Message thread.
    int integrationTimeMs = 5000;
    bool constructed = false;

    // HID thread.
    Record snapshot;
    Record sent;
    float sentOffset = 0.0f; // the relative offset the momentary value was published with
    juce::qs::dsp_meter::MResponse_LUFS<2> decay;
    static constexpr int noNodeReport = -1;
    int nodePlayState = noNodeReport;       // the node's state and time reported last
    int nodeIntegrationTime = noNodeReport;
    int shownPlayState = noNodeReport;      // the state the second message line shows
    std::int64_t shownTenths = -1;
    LufsResetWatch resetWatch; // after a reset or a new integration time, until the source has a new measurement
};
