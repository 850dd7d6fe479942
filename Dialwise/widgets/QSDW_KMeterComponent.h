#pragma once

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/widgets/Dwis_ClippDiode.h"
#include "Dialwise/widgets/KMeter_MonitorHorizontal.h"
#include "Dialwise/widgets/K_MeterDbToDimensionTranslator.h"
#include "Dialwise/widgets/K_MeterRullerHorizontal.h"
#include "framework/metering/MResponse_KMTR.h"
#include "shared/kit/QsAnimationFrameSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

/** The editor's K-meter of one screen side: for the left and the right channel a peak bar and an
    average (RMS) bar on the K-12, K-14 or K-20 scale, each with a clip diode and the readout of its
    held value, the over counts of both channels, channel names and one ruler laid over the bars.

    Settings come from the side's NA parameters (node entry 398/399, scale mode 24/30, standard
    colours 25/31, show overs 26/32, show peaks 27/33; the peak hold time 387 acts where the holds
    are made). The node entry chooses the source of the levels, read once per frame of the editor's
    frame source while the widget is visible:
    - an entry naming this main-plug-in instance: the processor's own K-meter pipeline;
    - an entry naming another instance: the side's node-side K-meter updater;
    - no entry (or no updater for the side): the last values fall with a K-meter response of the
      widget's own (bars 20 dB/s, holds 10 dB/s, down to -140 dB). The node updater's response
      belongs to the nodes manager's reader thread; the widget never touches it.
    Both readers are read through the message thread's reader slot, which the editor registers.
    Frames take their time from the frame source, so the fall is the same at any frame rate; the
    first frame after the widget is shown counts as 1/30 s.

    A click on the meters (the area from the left captions to the right end of the readouts, from the
    top bar to the bottom bar) clears the readouts and the over counts until the next frame shows the
    source's values again; the source's holds and counts stay.

    Geometry is fixed, in unscaled editor pixels (766 x 296 is the area the screen gives it). Every
    frame repaints only the strips of the bars whose values moved and the texts that changed.

    Message thread. */
class QSDW_KMeterComponent final : public juce::Component,
                                   public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    using Record = juce::qs::dsp_meter::MData_KMTR<2>;
    using FallResponse = juce::qs::dsp_meter::MResponse_KMTR<2, 2>;

    enum class Source
    {
        fallOnly,
        local,
        node
    };

    /** Held values at or below this level (dB) read "---". */
    static constexpr float readoutFloorDb = -66.0f;

    /** The seconds the first frame after showing counts as. */
    static constexpr double firstFrameSeconds = 1.0 / 30.0;

    /** Side 0 is the left screen, any other value the right. `frames` must outlive the widget. */
    QSDW_KMeterComponent (Dwis_PluginInstance& processor, int side, juce::QsAnimationFrameSource& frames);
    ~QSDW_KMeterComponent() override;

    void paramChanged (int id, juce::var value) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void resized() override;

    /** The text of an over count: its digits up to 9999, else the count as a mantissa with three
        decimals times a power of ten ("2.500*10^4"); a mantissa that rounds up to 10 moves on to the
        next power ("1.000*10^5" for 99999). */
    static juce::String overCountText (std::uint64_t count);

    /** The text of a held level (dB): one decimal, or "---" at or below -66 dB. */
    static juce::String holdReadoutText (float db);

    //==============================================================================================
    // What the widget shows, for its screen and for tests.

    Source getSource() const noexcept { return source; }
    const Record& getData() const noexcept { return data; }
    const K_MeterDbToDimensionTranslator& getTranslator() const noexcept { return translator; }
    bool isReceivingFrames() const noexcept { return frameAttachment != nullptr; }
    bool isShowingOvers() const noexcept { return showOvers; }
    bool isShowingPeaks() const noexcept { return showPeaks; }
    juce::Rectangle<int> getResetArea() const noexcept { return resetArea; }

    /** Channel 0 is left, 1 right. */
    KMeter_MonitorHorizontal& getPeakBar (int channel) { return *peakRow.bars[index (channel)]; }
    KMeter_MonitorHorizontal& getAverageBar (int channel) { return *averageRow.bars[index (channel)]; }
    Dwis_ClippDiode& getPeakDiode (int channel) { return peakRow.diodes[index (channel)]; }
    Dwis_ClippDiode& getAverageDiode (int channel) { return averageRow.diodes[index (channel)]; }
    juce::Label& getPeakReadout (int channel) { return peakRow.readouts[index (channel)]; }
    juce::Label& getAverageReadout (int channel) { return averageRow.readouts[index (channel)]; }
    juce::Label& getPeakCaption (int channel) { return peakRow.captions[index (channel)]; }
    juce::Label& getAverageCaption (int channel) { return averageRow.captions[index (channel)]; }
    juce::Label& getChannelLabel (int channel) { return channelLabels[index (channel)]; }
    juce::Label& getOverLabel (int channel) { return overLabels[index (channel)]; }
    K_MeterRullerHorizontal& getRuler() noexcept { return ruler; }

private:
    /** One row of bars (peak or average) of both channels. */
    struct Row
    {
        std::array<Dwis_ClippDiode, 2> diodes;
        std::array<std::unique_ptr<KMeter_MonitorHorizontal>, 2> bars;
        std::array<juce::Label, 2> readouts;
        std::array<juce::Label, 2> captions;
    };

    static std::size_t index (int channel) noexcept { return channel == 0 ? 0u : 1u; }

    void selectSource (bool assigned, bool own);
    void resetPeaks();
    void showOverCount (std::uint64_t count, int channel);
    void onFrame();
    void forEachBar (const std::function<void (KMeter_MonitorHorizontal&)>& fn);

    Dwis_PluginInstance& processor;
    juce::QsParamsManager& paramsManager;
    juce::QsAnimationFrameSource& frames;
    const int side;
    const int nodeEntryId, modeId, standardColoursId, showOversId, showPeaksId;
    static constexpr int peakHoldTimeId = 387;

    Shm_Updater_KMTR* const sideUpdater;
    Dwis_PluginInstance::KmtrPipeline& localPipeline;

    Record data;
    Source source = Source::fallOnly;
    FallResponse fallResponse;

    std::unique_ptr<juce::QsAnimationFrameSource::Attachment> frameAttachment;
    juce::uint32 lastFrameMs = 0;
    bool firstFrame = true;

    K_MeterDbToDimensionTranslator translator;
    std::array<juce::Label, 2> channelLabels;
    std::array<std::uint64_t, 2> overCount {};
    std::array<juce::Label, 2> overLabels;
    Row peakRow, averageRow;
    K_MeterRullerHorizontal ruler { translator };

    bool showOvers = true;
    bool showPeaks = true;
    juce::Rectangle<int> resetArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_KMeterComponent)
};
