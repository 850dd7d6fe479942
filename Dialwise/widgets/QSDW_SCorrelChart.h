#pragma once

#include "shared/kit/QsTypefaceResolver.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The main phase chart of a correlation screen: a dark area with, 330 pixels down and centred, the
    phase ruler (535 by 50): a track from red (-1) over yellow (0) to green (+1) with three ticks and
    a triangular marker that stands where the overall correlation lies, and the captions "-1",
    "phase" and "+1" under it.

    It has no data source of its own: once per frame its screen's feed hands it the overall
    correlation (setCorrelation). The marker moves halfway towards the value per 60 Hz frame.

    Message thread only. */
class QSDW_SCorrelChart final : public juce::Component
{
public:
    class PhaseRuller;

    QSDW_SCorrelChart();
    ~QSDW_SCorrelChart() override;

    /** Moves the marker towards `correlation` (-1 .. +1; values beyond stop at the ends) by the share
        of the way a 60 Hz frame takes in `dt` seconds: halfway per frame. */
    void setCorrelation (float correlation, double dt);

    /** The marker's place on the track, 0 (correlation -1) to 1 (+1); 0.5 at construction. */
    float getMarkerPosition() const noexcept;

    PhaseRuller& getRuler() noexcept { return *ruler; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    float scale = 1.0f; // the layout's scale; the editor scales the whole screen by a transform
    std::unique_ptr<PhaseRuller> ruler;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_SCorrelChart)
};

/** The chart's ruler. With s the chart's layout scale, W x H its size, d = H / 2.5, e = d / 2,
    f = (d + e) / 2 and g = 0.85 f the marker width: the track runs from 5s + g to W - (5s + g),
    the ticks are 3s wide and d high at y 4s, the track d - e high below the ticks' upper half, and
    the marker's apex points down at the track's position. */
class QSDW_SCorrelChart::PhaseRuller final : public juce::Component
{
public:
    explicit PhaseRuller (const float& layoutScale);

    /** 0 .. 1 along the track. Repaints what the marker covered and covers when it moved. */
    void setMarkerPosition (float newPosition);
    float getMarkerPosition() const noexcept { return position; }

    float getTrackStart() const noexcept { return trackStart; }
    float getTrackEnd() const noexcept { return trackEnd; }
    juce::Rectangle<float> getTrack() const noexcept { return track; }
    juce::Rectangle<float> getTick (int k) const noexcept { return ticks[static_cast<size_t> (k)]; }

    /** The marker's bounds with its outline (component coordinates) at a position. */
    juce::Rectangle<float> getMarkerBounds (float atPosition) const noexcept;

    /** The marker's apex (component coordinates) at the current position. */
    juce::Point<float> getMarkerApex() const noexcept;

    juce::Label& getLabel (int k) noexcept { return *labels[static_cast<size_t> (k)]; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    const float& scale;
    float trackStart = 0.0f, trackEnd = 0.0f, trackLength = 0.0f, markerHeight = 0.0f;
    float position = 0.5f;
    juce::Path marker;
    std::array<juce::Rectangle<float>, 3> ticks;
    juce::Rectangle<float> track;
    juce::ColourGradient trackGradient;
    juce::QsTypefaceResolver typefaces;
    juce::Label minusLabel, phaseLabel, plusLabel;
    std::array<juce::Label*, 3> labels { &minusLabel, &phaseLabel, &plusLabel };
};
