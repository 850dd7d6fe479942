#pragma once

#include <juce_graphics/juce_graphics.h>

/** The shapes of a bevelled widget face: a rounded edge stroked `thickness` wide and filled with a
    gradient that runs from dark at the top to light at the bottom, and the rounded face inside it.
    A plain record; the flat slider and the loudness readouts build one in their resized. Message
    thread (it holds a font). */
struct BevelShapeSet
{
    float cornerFactor = 6.0f;       // corner size of the edge, times the thickness
    float thickness = 1.0f;
    float innerCornerFactor = 5.0f;  // corner size of the face, times the thickness
    juce::Rectangle<int> bounds;
    juce::Path facePath;
    juce::Path edgePath;
    juce::Font font;
    juce::Colour colour { 0xFFE6DAC6 };
    juce::ColourGradient edgeGradient;

    /** Rebuilds the edge, face and gradient for a face of w x h pixels with an edge t pixels thick. */
    void buildBevelShapes (float w, float h, float t);

    /** The label font: the regular face of the embedded family at the height. */
    void setLabelFont (float height);
};
