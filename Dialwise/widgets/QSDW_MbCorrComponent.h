#pragma once

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/widgets/QSDW_BarPainter.h"
#include "Dialwise/widgets/QSDW_LayerCache.h"
#include "Dialwise/widgets/QSDW_MultiBandCorrelRuller.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

/** The multi-band correlation bars of a correlation screen ("Correlation new view"): one bar per
    band over a dim band background, growing from the centre line (correlation 0) up to +1 at the top
    of the bar area or down to -1 at its bottom, under the frequency axis and correlation scale of a
    QSDW_MultiBandCorrelRuller. Variant 0 has 30 bands, 1 has 10 and 2 has 3.

    Bars are flat amber, or with "standard colours" (NA 316 left, 329 right) a red-amber-green
    gradient by the height of each pixel. It has no data source of its
    own: once per frame its screen's feed hands it the band values (updateBands), which it smooths
    halfway per 60 Hz frame. It repaints, band by band, only the span over which a bar moved.

    A band without a reading (setBandsWithReading: the 30th band of a node's result) shows no bar and
    no band background but a hatched slot, so that it never reads as a measured 0.

    Message thread only. */
template <int Variant>
class QSDW_MbCorrComponent final : public juce::Component,
                                   private juce::QsParamsManager::NonAutomatableParamListener
{
public:
    static_assert (Variant >= 0 && Variant <= 2, "30, 10 or 3 bands");
    static constexpr int numBands = Variant == 0 ? 30 : Variant == 1 ? 10 : 3;

    /** side: 0 left screen, anything else the right one. */
    QSDW_MbCorrComponent (Dwis_ParamsManager& params, int side);
    ~QSDW_MbCorrComponent() override;

    /** Moves each bar towards its band's value (bands 0 .. numBands - 1; a band the vector lacks
        counts as 0) by the share of the way a 60 Hz frame takes in `dt` seconds: halfway per frame.
        Values beyond ±1 fill their half of the area. */
    void updateBands (const std::vector<float>& bands, double dt);

    /** The bands from `count` on (clamped to 0 .. numBands) have no reading: they show the hatched
        slot, and no bar, until a later count gives them one again. The whole view repaints when the
        count changes. */
    void setBandsWithReading (int count);
    int getBandsWithReading() const noexcept { return bandsWithReading; }

    bool usesStandardColours() const noexcept { return useStandardColours; }
    float getSmoothedBand (int band) const { return smoothedBands[static_cast<size_t> (band)]; }

    /** The bar area: (40, 8) to 40 pixels from the right and 30 from the bottom. */
    juce::Rectangle<float> getBarArea() const noexcept { return area; }

    /** The rectangle of band `band`'s bar after the last update (zero high on the centre line for 0). */
    juce::Rectangle<float> getBarBounds (int band) const { return barBounds[static_cast<size_t> (band)]; }

    const QSDW_MultiBandCorrelRuller& getRuler() const noexcept { return ruler; }

    /** What the last update repainted: for each band whose bar moved, the span it moved over. */
    const juce::RectangleList<int>& getLastFrameArea() const noexcept { return frameArea; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void paramChanged (int id, juce::var value) override;
    void layOutBandBackgrounds();
    void drawNoReadingSlots (juce::Graphics& g) const;

    Dwis_ParamsManager& params;
    const int side;
    const int standardColoursParamId;
    juce::Rectangle<float> area;
    QSDW_MultiBandCorrelRuller ruler;
    QSDW_LayerCache layer { true };
    juce::Path bandBackgrounds; // of the bands with a reading
    std::array<juce::Rectangle<float>, numBands> bandSlots {}; // each band's background area
    int bandsWithReading = numBands;
    bool useStandardColours = false;
    juce::ColourGradient barGradient;
    std::array<float, numBands> smoothedBands {};
    std::array<juce::Rectangle<float>, numBands> barBounds {};
    juce::RectangleList<int> frameArea;
    QSDW_BarPainter barPainter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_MbCorrComponent)
};

extern template class QSDW_MbCorrComponent<0>;
extern template class QSDW_MbCorrComponent<1>;
extern template class QSDW_MbCorrComponent<2>;
