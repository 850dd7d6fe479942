/*
 * Paints a frame and a centred caption over a solid field.
 */
#include "Dialwise/editor/Dwis_EditorPlaceholder.h"

Dwis_EditorPlaceholder::Dwis_EditorPlaceholder (const juce::String& text)
    : juce::Component (text), caption (text)
{
    // paint fills the whole area, so nothing behind needs drawing.
    setOpaque (true);
}

void Dwis_EditorPlaceholder::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (fillColour));
    g.setColour (juce::Colour (frameColour));
    g.drawRect (getLocalBounds(), 1);
    g.setColour (juce::Colour (captionColour));
    // A field 24 high gets size 12; 18 is the limit.
    g.setFont (juce::Font (juce::jmin (18.0f, static_cast<float> (getHeight()) * 0.5f)));
    g.drawText (caption, getLocalBounds(), juce::Justification::centred, true);
}
