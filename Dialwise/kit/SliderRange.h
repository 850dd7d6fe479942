#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{

/** Gives a kit slider a copy of the range (start, end, interval, skew and any mapping functions) and
    makes defaultValue its double-click return value, with the double-click reset itself switched off
    and the single-click reset modifier set to Alt in the AAX build and Ctrl otherwise; the reset
    gesture of a `juce::QsSlider` then uses that value. Message thread. */
void setupSliderRange (Slider& slider, const NormalisableRange<double>& range, double defaultValue);

} // namespace juce
