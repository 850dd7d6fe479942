#pragma once

#include "Dialwise/widgets/ScreenPalette.h"

#include <juce_graphics/juce_graphics.h>

/** The colours of the K-meter's bars, ruler, clip diodes and texts. A zone is shaded like a
    cylinder: its "ends" colour along the top and bottom edge, its "middle" colour across the bar. */
namespace KMeterPalette
{
inline const juce::Colour standardLowEnds { 0xFF053820 };
inline const juce::Colour standardLowMiddle { 0xFF0A7029 };
inline const juce::Colour lowEnds = ScreenPalette::teal;
inline const juce::Colour lowMiddle = ScreenPalette::amber;
inline const juce::Colour redEnds { 0xFF6B0000 };
inline const juce::Colour redMiddle = ScreenPalette::red;
inline const juce::Colour yellowEnds { 0xFF7D6816 };
inline const juce::Colour yellowMiddle { 0xFFFAD02C };
inline const juce::Colour peakMarker { 0xFFFFFFFF };

inline const juce::Colour rulerLines { 0xFF353434 };
inline const juce::Colour rulerBand = ScreenPalette::background;
inline const juce::Colour rulerLabels = ScreenPalette::cream;

inline const juce::Colour captions = ScreenPalette::cream;
inline const juce::Colour readouts { 0xFFBBBBBB };
inline const juce::Colour overCounts = ScreenPalette::red;

inline const juce::Colour diodeLamp = ScreenPalette::red;
inline const juce::Colour diodeSlotEdge { 0x80820000 };
} // namespace KMeterPalette
