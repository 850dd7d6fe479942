#pragma once

#include "Dialwise/widgets/ScreenPalette.h"

#include <juce_graphics/juce_graphics.h>

/** Colours that the spectrum and correlation views share beyond the screen palette. */
namespace QSDW_MeterPalette
{
inline const juce::Colour bandBackground = ScreenPalette::teal.withAlpha (static_cast<juce::uint8> (0x40));
inline const juce::Colour scaleLabel = ScreenPalette::light;
inline const juce::Colour gridLine = ScreenPalette::light.withAlpha (static_cast<juce::uint8> (0x40));
/** The hatching of a band without a reading. */
inline const juce::Colour noReading = ScreenPalette::midGrey;
inline const juce::Colour standardGreen { 0xff0a7029 };
inline const juce::Colour standardAmber { 0xfffad02c };

/** The "standard colours" of the bars, by the height of each pixel: red at `top`, amber over the
    upper half (stops at 0.25 and 0.5) and green towards `bottom`. */
inline juce::ColourGradient standardBarGradient (float top, float bottom)
{
    juce::ColourGradient gradient (ScreenPalette::red, 0.0f, top, standardGreen, 0.0f, bottom, false);
    gradient.addColour (0.25, standardAmber);
    gradient.addColour (0.5, standardAmber);
    return gradient;
}
} // namespace QSDW_MeterPalette
