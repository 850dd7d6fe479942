#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The bezel that the dBFS and VU 1 needle meters share: a white window with rounded corners, a
    metal pivot plate standing on the window's bottom edge, and the black hood mask that covers
    everything outside the window and the roots of the needles.

    Shapes are in component pixels of a meter of size w × h with length unit s (the meter's draw
    scale). Any thread that owns its graphics context; the texture is made on first use. */
namespace NeedleMeterBezel
{
/** The window: (11s, 7s) to (w - 11s, h - 7s) with corner radius 20s. */
juce::Path makeWindow (float w, float h, float s);

/** The pivot plate: a tombstone 108s wide whose half-circle top (radius 54s) is centred at
    (w/2, h - 39s), standing on the window's bottom edge. */
juce::Path makePivotPlate (float w, float h, float s);

/** The hood mask (even-odd): the whole meter but the window, plus a low hood 117s wide over the
    needle roots, whose top lies at h - 36.0244s. It is black and lies over the needles. */
juce::Path makeHoodMask (float w, float h, float s);

/** The part of the hood mask that needles can pass under: the hood over their roots and the
    window's bottom edge beside it. Needles never reach the rest of the mask. */
juce::Rectangle<int> getHoodArea (float w, float h, float s);

/** Draws the bezel's layers into a lit face, in face units (two per component pixel): the white
    window, a shade from the top, the window's inner shadow, the textured plate with its inner
    shadow, and a second shade inside the window. `u` is the shadow unit of the style. */
void drawFaceLayers (juce::Graphics& g, float w, float h, float s, float u);

/** The region between two curves of a scale: the inner points and the outer points (both from the
    low end to the high end of the region) joined into polylines, each with its corners rounded by
    `cornerRadius`, and closed into one outline. */
juce::Path makeScaleBand (const std::vector<juce::Point<float>>& inner, const std::vector<juce::Point<float>>& outer,
                          float cornerRadius);

/** The brushed metal of the pivot plate: 400 × 110 pixels, drawn once per process and kept in the
    image cache. */
juce::Image getPlateTexture();
} // namespace NeedleMeterBezel
