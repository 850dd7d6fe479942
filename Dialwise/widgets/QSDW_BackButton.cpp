/*
 * Shows a cream arrow whose outline is rebuilt on each resize and then only filled and stroked
 * when painting. Its measures derive from the height alone, one unit being a fortieth of it, so
 * the width never alters the shape.
 */
#include "Dialwise/widgets/QSDW_BackButton.h"

#include <cmath>

namespace
{
const juce::Colour backButtonCream (0xFFE6DAC6);
}

QSDW_BackButton::QSDW_BackButton() : juce::Qs_ComponentWithHint<juce::Button> (juce::String())
{
    setOpaque (false);
}

void QSDW_BackButton::resized()
{
    const auto u = static_cast<float> (getHeight()) / 40.0f;
    const auto cy = static_cast<float> (getHeight()) / 2.0f;
    unit = u;
    arrowPath.clear();

    // The head, then the tail: a quarter circle out to the right and a flatter arc back in.
    arrowPath.startNewSubPath (6.0f * u, cy);
    arrowPath.lineTo (15.0f * u, cy - 9.0f * u);
    arrowPath.lineTo (15.0f * u, cy - 3.375f * u);
    arrowPath.addCentredArc (15.0f * u, cy + 9.0f * u, 12.375f * u, 12.375f * u, 0.0f, 0.0f, juce::MathConstants<float>::halfPi, false);

    const juce::Point<float> innerCentre (15.0f * u, cy + 19.8f * u);
    const auto current = arrowPath.getCurrentPosition();
    // The radius is taken from where the first arc ended, so the two join without a gap. It comes
    // to about 16.4 units, which ends this arc 3.4 units below the middle, mirroring the tail's
    // upper edge.
    const auto radius = innerCentre.getDistanceFrom (current);
    arrowPath.addCentredArc (innerCentre.x, innerCentre.y, radius, radius, 0.0f, innerCentre.getAngleToPoint (current), 0.0f, false);

    arrowPath.lineTo (15.0f * u, cy + 9.0f * u);
    arrowPath.closeSubPath();

    // Wider and flatter, then into place.
    arrowPath.applyTransform (juce::AffineTransform::fromTargetPoints (0.0f, 0.0f, -1.0f, 0.0f, 10.0f, 0.0f, 11.0f, 0.0f, 0.0f, 10.0f, -1.0f, 8.5f)
                                  .translated (0.8f * u, 2.75f * u));
}

void QSDW_BackButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.setColour (backButtonCream);
    g.fillPath (arrowPath);
    // The outline adds 1.25 units on each side of the path.
    g.strokePath (arrowPath, juce::PathStrokeType (2.5f * unit, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
