/*
 * Eases a triangular marker along a red-yellow-green track to show a correlation. setCorrelation
 * reads the marker's position from the ruler, moves it part of the way to the target and hands it
 * back, and the ruler repaints just the area the marker leaves and enters. The ruler works out its
 * geometry in resized() with the marker stored at the track's start, so painting only shifts it.
 * It reads the chart's `scale` by reference, so the chart sets that before the ruler's bounds.
 */
#include "Dialwise/widgets/QSDW_SCorrelChart.h"

#include "Dialwise/widgets/QSDW_FrameTicker.h"
#include "Dialwise/widgets/ScreenPalette.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
const juce::Colour QSDW_SCorrelChartTrackRed { 0xFFFF0000 };
const juce::Colour QSDW_SCorrelChartTrackYellow { 0xFFFFFF00 };
const juce::Colour QSDW_SCorrelChartTrackGreen { 0xFF008000 };
} // namespace

// The ruler holds a reference to `scale`, which the class declares before `ruler` so that it
// outlives it.
QSDW_SCorrelChart::QSDW_SCorrelChart() : ruler (std::make_unique<PhaseRuller> (scale))
{
    setOpaque (true);
    addAndMakeVisible (*ruler);
}

QSDW_SCorrelChart::~QSDW_SCorrelChart() = default;

void QSDW_SCorrelChart::setCorrelation (float correlation, double dt)
{
    // A NaN counts as no correlation; the clamp keeps every other value on the track.
    const auto target = std::isnan (correlation) ? 0.5f : (correlation + 1.0f) * 0.5f;
    const auto position = ruler->getMarkerPosition();
    // With a share of 0.5, correlation +1 (target 1) takes the marker from 0.5 to 0.75, then
    // 0.875. The clamp acts on the result, not the target: correlation 3 gives target 2 and a step
    // to 1.25, which is held at 1.
    ruler->setMarkerPosition (std::clamp (position + (target - position) * QSDW_FrameTicker::shareAfter (0.5f, dt), 0.0f, 1.0f));
}

float QSDW_SCorrelChart::getMarkerPosition() const noexcept
{
    return ruler->getMarkerPosition();
}

void QSDW_SCorrelChart::paint (juce::Graphics& g)
{
    g.fillAll (ScreenPalette::background);
}

void QSDW_SCorrelChart::resized()
{
    scale = 1.0f;
    // A chart 935 wide puts the ruler at x = 200; one narrower than 535 gives a negative x, so the
    // ruler overhangs both sides equally.
    ruler->setBounds (juce::roundToInt ((static_cast<float> (getWidth()) - 535.0f * scale) * 0.5f), juce::roundToInt (330.0f * scale),
                      juce::roundToInt (535.0f * scale), juce::roundToInt (50.0f * scale));
    repaint();
}

//==============================================================================
QSDW_SCorrelChart::PhaseRuller::PhaseRuller (const float& layoutScale) : scale (layoutScale)
{
    setOpaque (true);

    const std::array<const char*, 3> texts { "-1", "phase", "+1" };

    for (size_t k = 0; k < labels.size(); ++k)
    {
        // `texts` and `labels` are paired by index, so both must keep the order minus, phase,
        // plus.
        auto& label = *labels[k];
        label.setText (texts[k], juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, ScreenPalette::midGrey);
        label.setJustificationType (juce::Justification::centred);
        label.setEditable (false);
        addAndMakeVisible (label);
    }
}

void QSDW_SCorrelChart::PhaseRuller::setMarkerPosition (float newPosition)
{
    if (newPosition == position)
        return;

    // The old bounds must be taken before `position` is overwritten, or the marker's former place
    // would not be redrawn.
    const auto before = getMarkerBounds (position);
    position = newPosition;
    repaint (before.getUnion (getMarkerBounds (position)).getSmallestIntegerContainer());
}

juce::Rectangle<float> QSDW_SCorrelChart::PhaseRuller::getMarkerBounds (float atPosition) const noexcept
{
    // The outline's mitred corners reach past the triangle by a few stroke widths.
    return marker.getBounds().translated (trackLength * atPosition, 0.0f).expanded (4.0f * scale);
}

juce::Point<float> QSDW_SCorrelChart::PhaseRuller::getMarkerApex() const noexcept
{
    return { trackStart + trackLength * position, markerHeight + 4.0f * scale };
}

void QSDW_SCorrelChart::PhaseRuller::resized()
{
    const auto s = scale;
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // For a height of 50 and s = 1: d = 20, e = 10, f = 15, g = 12.75. At width 535 the track then
    // runs from 17.75 to 517.25.
    const auto d = h / 2.5f, e = d * 0.5f, f = (d - e) * 0.5f + e, g = 0.85f * f;

    trackStart = 5.0f * s + g;
    trackEnd = w - trackStart;
    trackLength = trackEnd - trackStart;
    markerHeight = f;

    ticks = { juce::Rectangle<float> (trackStart - 1.5f * s, 4.0f * s, 3.0f * s, d),
              juce::Rectangle<float> ((w - 3.0f * s) * 0.5f, 4.0f * s, 3.0f * s, d),
              juce::Rectangle<float> (trackEnd - 1.5f * s, 4.0f * s, 3.0f * s, d) };
    // In that example the ticks span y 4 to 24 and the track y 14 to 24, their lower half.
    track = { trackStart, 4.0f * s + e, trackLength, d - e };

    trackGradient = juce::ColourGradient (QSDW_SCorrelChartTrackRed, trackStart, 0.0f, QSDW_SCorrelChartTrackGreen, trackEnd, 0.0f, false);
    trackGradient.addColour (0.5, QSDW_SCorrelChartTrackYellow);

    marker.clear();
    // The apex sits at position 0; paint() and getMarkerBounds() both add trackLength * position
    // to it.
    marker.addTriangle (trackStart, f + 4.0f * s, trackStart - g / 2.0f, 4.0f * s, trackStart + g / 2.0f, 4.0f * s);

    const auto font = typefaces.getFont (juce::QsTypefaceResolver::Face::regular, 14.0f * s);
    const auto labelWidth = juce::roundToInt (30.0f * s), captionWidth = juce::roundToInt (56.0f * s), gap = juce::roundToInt (2.0f * s);
    const auto top = static_cast<int> (4.0f * s + d + static_cast<float> (gap));
    const auto labelHeight = getHeight() - top - gap;

    for (auto* label : labels)
        label->setFont (font);

    // Half the label's width is taken off so that the caption is centred under its tick.
    minusLabel.setBounds (static_cast<int> (trackStart - static_cast<float> (labelWidth / 2)), top, labelWidth, labelHeight);
    phaseLabel.setBounds (static_cast<int> ((w - static_cast<float> (captionWidth)) * 0.5f), top, captionWidth, labelHeight);
    plusLabel.setBounds (static_cast<int> (trackEnd - static_cast<float> (labelWidth / 2)), top, labelWidth, labelHeight);
}

void QSDW_SCorrelChart::PhaseRuller::paint (juce::Graphics& g)
{
    g.fillAll (ScreenPalette::background);
    g.setGradientFill (trackGradient);
    g.fillRect (track);

    g.setColour (ScreenPalette::cream);

    for (const auto& tick : ticks)
        g.fillRect (tick);

    // The marker is empty until resized() has run.
    if (g.getClipBounds().isEmpty() || marker.isEmpty())
        return;

    const auto shift = juce::AffineTransform::translation (trackLength * position, 0.0f);
    g.fillPath (marker, shift);
    g.setColour (juce::Colours::black);
    // A thicker outline needs a wider margin in getMarkerBounds(), or a moving marker leaves
    // traces behind.
    g.strokePath (marker, juce::PathStrokeType (2.0f * scale, juce::PathStrokeType::mitered, juce::PathStrokeType::butt), shift);
}
