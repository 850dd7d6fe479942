#pragma once

#include "Dialwise/widgets/QSDW_BarPainter.h"
#include "Dialwise/widgets/QSDW_FrameTicker.h"
#include "Dialwise/widgets/QSDW_LayerCache.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "Dialwise/widgets/QSDW_RtaRuller.h"

#include "framework/metering/MData_FFT.h"
#include "framework/metering/MResponse_FFT.h"

#include <array>
#include <optional>

/** The spectrum view of the RTA screen ("RTA new view"): 30 bars, one per band of the spectrum
    engine, each with a falling peak marker, over dim band backgrounds, with the band and level scale
    of a QSDW_RtaRuller. Bars show 0 dB at the top of the bar area and the scale's floor at its
    bottom; a level above 0 dB fills the bar and lifts its peak marker 4 pixels over the area.

    It follows four parameters of its side s: the node entry (NA 420 + s), which picks the source
    (this instance's own spectrum pipeline, the side's node-side spectrum updater, or nothing, when
    the bars fall at the scale's return rate through a response of the view's own: 32, 16 or
    8 dB/s), the scale block (NA 288 + 6s, 9 signed levels from 0 dB down to -96, -48 or -24 dB),
    peak markers on or off (292 + 6s) and standard colours (291 + 6s: a red-amber-green gradient
    by height instead of flat amber).

    While visible it reads its source once per frame of the context's frame source (time from the
    frame), smooths each band halfway towards the source per 60 Hz frame, holds each peak marker
    2 s and then lets it fall by 1/32 of its distance to the bottom per 60 Hz frame; a click
    releases every held marker. A frame repaints, band by band, only the span over which the bar or
    the marker moved.

    Message thread only. */
class QSDW_RtaComponent final : public juce::Component,
                                private juce::QsParamsManager::NonAutomatableParamListener
{
public:
    static constexpr int numBands = QSDW_RtaRuller::numBands;
    static constexpr float startDb = -240.0f;       // below every floor: an empty bar
    static constexpr float peakHoldMs = 2000.0f;
    static constexpr float peakMarkerHeight = 4.0f;

    /** side: 0 left screen, anything else the right one. */
    QSDW_RtaComponent (const QSDW_MeterContext& context, int side);
    ~QSDW_RtaComponent() override;

    /** The floor (dB) of a scale parameter value: -96 or -48 for a 9-byte block whose last byte says
        so, -24 for any other 9-byte block (as the nodes manager derives the return rate: a block
        from a saved state or a preset may hold anything, and a floor of 0 or above would divide by
        zero or turn the bars upside down); nothing for a value that is not a 9-byte block. */
    static std::optional<float> scaleFloorOf (const juce::var& value);

    /** The fall rate (dB/s) of a view with this floor when no node is assigned: 32, 16 or 8. */
    static float returnRateFor (float floorDb) noexcept;

    QSDW_MeterSource getSource() const noexcept { return source; }
    float getFloorDb() const noexcept { return ruler.minDb; }
    bool isShowingPeaks() const noexcept { return showPeaks; }
    bool usesStandardColours() const noexcept { return useStandardColours; }

    /** The bar area; the bars of band i span x from area x + 1 + i × slot, 2 pixels less than a slot. */
    juce::Rectangle<float> getBarArea() const noexcept { return barArea; }
    float getBarTop (int band) const { return barTops[static_cast<size_t> (band)]; }
    float getPeakTop (int band) const { return peakTops[static_cast<size_t> (band)]; }
    float getSmoothedLevel (int band) const { return smoothedBands[static_cast<size_t> (band)]; }

    /** The band levels (dB) that the source gave at the last frame. */
    const juce::qs::dsp_meter::MData_FFT& getBandData() const noexcept { return bandData; }

    /** What the last frame repainted: for each band whose bar or marker moved, the span between
        their old and new places. */
    const juce::RectangleList<int>& getLastFrameArea() const noexcept { return frameArea; }

    /** y of a level (dB) on the bars' scale: 0 dB at the top of the bar area, the floor at its bottom. */
    float levelToY (float db) const noexcept;

    const QSDW_RtaRuller& getRuler() const noexcept { return ruler; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    void paramChanged (int id, juce::var value) override;
    void selectSource (const juce::NodeEntry& entry);
    void onFrame (double dt);
    void updateBars (double dt);

    const int side;
    const int nodeEntryParamId, standardColoursParamId, showPeaksParamId, scaleParamId;
    Dwis_ParamsManager& params;
    const QSDW_MeterContext context;
    Shm_Updater_FFT* const nodeUpdater;
    QSDW_MeterContext::FftPipeline* const localPipeline;

    QSDW_MeterSource source = QSDW_MeterSource::fallOnly;
    juce::qs::dsp_meter::MData_FFT bandData;
    juce::qs::dsp_meter::MResponse_FFT<2> fallResponse;
    QSDW_FrameTicker ticker;

    juce::Rectangle<float> barArea;
    QSDW_RtaRuller ruler;
    QSDW_LayerCache layer { true };
    juce::Path bandBackgrounds;
    std::array<float, numBands> barTops {}, peakTops {}, peakHeldMs {}, smoothedBands {};

    // The bars and markers of the last frame (an empty bar: none). Filled one by one, and only where
    // the repainted area meets them, which keeps a frame cheap however many spans it repaints.
    std::array<juce::Rectangle<float>, numBands> barRects {}, peakRects {};
    QSDW_BarPainter barPainter;
    bool showPeaks = true;
    bool useStandardColours = false;
    juce::ColourGradient barGradient;
    bool laidOut = false;
    juce::RectangleList<int> frameArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_RtaComponent)
};
