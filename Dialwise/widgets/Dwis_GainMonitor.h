#pragma once

#include "Dialwise/widgets/DbToDimensionTranslator.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Dwis_ClippDiode;

/** A meter bar: a level drawn along the bar through a translator shared with the meter's other bars
    and its ruler, and a peak marker.

    The owner sets the level and the marker's position with setLevels, which repaints only the strips
    of the bar that they change, so that a live meter costs little per frame. After a change of the
    translator's scale the owner repaints the whole bar.

    Levels are in the translator's dB; both start at -500 (nothing drawn, the marker at the low end).
    Message thread. */
class Dwis_GainMonitor : public juce::Component
{
public:
    /** `translator` and `pairedDiode` (the clip diode beside the bar; may be null) are only pointed
        to and must outlive the bar. */
    Dwis_GainMonitor (const DbToDimensionTranslator& translator, Dwis_ClippDiode* pairedDiode);

    static constexpr float initialLevelDb = -500.0f;
    static constexpr float peakMarkerWidth = 4.0f;

    /** The level and the peak marker's position (dB); repaints what changed. */
    void setLevels (float value, float peakValue);

    /** Whether the peak marker shows; repaints it when that changes. */
    void setShowPeak (bool shouldShow);

    float getValue() const noexcept { return value; }
    float getPeakValue() const noexcept { return peakValue; }
    bool isShowingPeak() const noexcept { return showPeak; }
    Dwis_ClippDiode* getPairedDiode() const noexcept { return pairedDiode; }
    const DbToDimensionTranslator& getTranslator() const noexcept { return translator; }

    /** The left edge of the peak marker (pixels): it is centred on the peak's position, but never
        leaves the scale. */
    float getPeakMarkerX() const noexcept;

    void paint (juce::Graphics& g) final { paintBar (g); }

protected:
    /** Draws the bar's zones, its level and (when shown) its peak marker. */
    virtual void paintBar (juce::Graphics& g) = 0;

    /** Fills the peak marker, when it shows. */
    void paintPeakMarker (juce::Graphics& g) const;

    const DbToDimensionTranslator& translator;

    /** The lower zone's shading; the subclass builds it in resized. */
    juce::ColourGradient mainGradient;

private:
    void repaintColumns (float fromPx, float toPx);

    Dwis_ClippDiode* const pairedDiode;
    float value = initialLevelDb;
    float peakValue = initialLevelDb;
    bool showPeak = true;
};
