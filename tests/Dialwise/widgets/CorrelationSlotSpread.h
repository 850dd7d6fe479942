#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

namespace qs::test
{

/** How unevenly the lower half of band `band`'s slot is filled, inside its edges, in a rendering at
    scale 1 of 30 correlation bars over `barArea`: the largest spread of the pixels' brightness (0..1)
    along a row. Row by row, so that the scale's grid lines across the view count as even: 0 for an
    even fill (the band background of a band at 0 or above), large for a hatching. */
inline float correlationSlotSpread (const juce::Image& image, juce::Rectangle<float> barArea, int band)
{
    const auto slot = barArea.getWidth() / 30.0f;
    const auto left = barArea.getX() + slot * static_cast<float> (band);
    auto spread = 0.0f;

    for (auto y = juce::roundToInt (barArea.getCentreY()) + 8; y < juce::roundToInt (barArea.getBottom()) - 8; ++y)
    {
        auto lowest = 1.0f, highest = 0.0f;

        for (auto x = juce::roundToInt (left) + 3; x < juce::roundToInt (left + slot) - 3; ++x)
        {
            const auto brightness = image.getPixelAt (x, y).getPerceivedBrightness();
            lowest = std::min (lowest, brightness);
            highest = std::max (highest, brightness);
        }

        spread = std::max (spread, highest - lowest);
    }

    return spread;
}

} // namespace qs::test
