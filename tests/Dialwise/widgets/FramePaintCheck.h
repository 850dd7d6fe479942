#pragma once

#include "tests/support/EditorTestBench.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>

namespace qs::test
{

/** What a live widget shows after a frame: the image of the frame before, with only the area that
    the frame repainted painted again, at the scale. */
inline juce::Image paintFrameOver (juce::Component& component, const juce::Image& before, const juce::RectangleList<int>& area, float scale)
{
    auto image = before.createCopy();
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));

    if (g.reduceClipRegion (area))
        component.paintEntireComponent (g, true);

    return image;
}

/** The largest difference of any channel of any pixel of two images of one size. */
inline int largestPixelDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
        }
    }

    return largest;
}

} // namespace qs::test
