#pragma once

#include "Dialwise/widgets/QSDW_LayerCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Fills the bars of a bar view (the spectrum and correlation bars) in a flat colour or in a
    vertical gradient, cheaply also under the ragged area a frame repaints (a span per bar that
    moved).

    A flat bar is one solid rectangle. A gradient bar in a frame's spans is copied from an image of
    every bar slot filled with the gradient at full height, kept at the painted scale: its whole
    pixel rows as a tiled-image fill of each span (QSDW_LayerCache), the part-covered rows at its ends
    as thin solid rectangles in the gradient's colour there. Any other paint fills the bars with the
    gradient itself.

    Message thread (the owner's layout and paint). */
class QSDW_BarPainter
{
public:
    /** Layout: the area the bars live in, the gradient and the full-height rectangle of each bar slot. */
    void setLayout (juce::Rectangle<int> barArea, const juce::ColourGradient& gradient, const juce::Rectangle<float>* slots, int numSlots);

    /** Paint: fills the non-empty bars that meet the clip. `frameSpans`: the frame's spans when the
        area to paint lies within them (see QSDW_LayerCache::clipLiesWithin), else null. */
    void paint (juce::Graphics& g, const juce::Rectangle<float>* bars, int numBars, bool useGradient, juce::Colour flat,
                const juce::RectangleList<int>* frameSpans);

private:
    void fillGradientBarIn (juce::Graphics& g, juce::Rectangle<float> bar);

    juce::Rectangle<int> area;
    juce::ColourGradient colours;
    juce::Array<juce::Rectangle<float>> slotRects;
    QSDW_LayerCache lit { false };
};
