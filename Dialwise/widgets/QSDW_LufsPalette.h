#pragma once

#include "Dialwise/widgets/ScreenPalette.h"

#include <juce_graphics/juce_graphics.h>

/** Colours of the loudness screen's widgets beyond the screen palette. */
namespace QSDW_LufsPalette
{
inline const juce::Colour loudness { 0xFF98CFC9 };                                        // readout values
inline const juce::Colour bar = loudness.withAlpha (static_cast<juce::uint8> (0xBF));   // both bars
inline const juce::Colour warning { 0xFFFF0000 };                                         // a highlighted readout
inline const juce::Colour scaleText = juce::Colours::white.withAlpha (static_cast<juce::uint8> (0xD9));
inline const juce::Colour scaleTick = juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x59));
inline const juce::Colour blinkDim = ScreenPalette::grey;                                 // the dark phase of a paused value
} // namespace QSDW_LufsPalette
