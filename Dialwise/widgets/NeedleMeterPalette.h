#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours of the four needle meters (the VU screen's styles PPM, VU 1, VU 2 and dBFS): their
    faces, needles and readouts. */
namespace NeedleMeterPalette
{
// The white faces of the dBFS and VU 1 meters.
inline const juce::Colour paper { 0xffffffff };
inline const juce::Colour scaleInk { 0xff494949 };
inline const juce::Colour scaleRed { 0xffc72c22 };
inline const juce::Colour caption { 0xff808080 };
inline const juce::Colour holdPeakNeedle { 0xff555555 };
inline const juce::Colour blackNeedle { 0xff000000 };
inline const juce::Colour bezelShadow { 0x52000000 };
inline const juce::Colour windowShade { 0x1a000000 };

/** The unlit face is the lit one under this veil. */
inline const juce::Colour unlitVeil { 0x99000000 };

// The amber VU 2 face.
inline const juce::Colour amberCentre { 0xffffe749 };
inline const juce::Colour amberEdge { 0xff70521a };
inline const juce::Colour amberInk { 0xff1b1b1b };
inline const juce::Colour amberRedCentre { 0xffd60300 };
inline const juce::Colour amberRedEdge { 0xff970701 };
inline const juce::Colour vu2NeedleLit { 0xffff0000 };
inline const juce::Colour vu2NeedleUnlit { 0xff990000 };

// The black PPM face.
inline const juce::Colour ppmFace { 0xff161616 };
inline const juce::Colour ppmMarks { 0xffc7c7c7 };
inline const juce::Colour ppmFrame { 0xff232323 };
inline const juce::Colour ppmOuterRing { 0xff9c9c9c };
inline const juce::Colour ppmNeedleLit { 0xffffffff };
inline const juce::Colour ppmNeedleUnlit { 0xffaaaaaa };
} // namespace NeedleMeterPalette
