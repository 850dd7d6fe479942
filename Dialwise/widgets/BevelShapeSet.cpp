/*
 * Turns a size and an edge thickness into the paths and gradient of a bevelled face, and picks its
 * label font.
 */
#include "Dialwise/widgets/BevelShapeSet.h"

#include "shared/kit/QsTypefaceResolver.h"

void BevelShapeSet::buildBevelShapes (float w, float h, float t)
{
    thickness = t;
    bounds = { 0, 0, juce::roundToInt (w), juce::roundToInt (h) };

    juce::Path outline;
    outline.addRoundedRectangle (t / 2.0f, t / 2.0f, w - t, h - t, cornerFactor * t);
    edgePath.clear();
    juce::PathStrokeType (t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (edgePath, outline, {}, 1.0f);

    facePath.clear();
    // Leaves a gap of half a thickness inside the edge: with t = 2 and w = 100 the edge covers 0
    // to 2 and the face 3 to 97. Below three thicknesses the size stops at zero.
    facePath.addRoundedRectangle (1.5f * t, 1.5f * t, juce::jmax (0.0f, w - 3.0f * t), juce::jmax (0.0f, h - 3.0f * t),
                                  innerCornerFactor * t);

    edgeGradient = juce::ColourGradient (juce::Colour (0xFF3B3B3B), 0.0f, t / 2.0f, juce::Colour (0xFF6A6A6A), 0.0f, h - t / 2.0f, false);
}

void BevelShapeSet::setLabelFont (float height)
{
    font = juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, height);
}
