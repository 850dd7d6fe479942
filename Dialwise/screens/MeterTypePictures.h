#pragma once

#include <juce_graphics/juce_graphics.h>

/** The small pictures of the device screens that the meter-type tiles show: one per meter type
    (clock, K-meter, levels, loudness, spectrum, correlation, quad VU, Dorrough), each drawn in code
    from that screen's own look (seven-segment digits, LED bars, loudness readouts, bands, needles,
    LED arcs) on the screens' dark background. Pictures are designed on 252 x 151 units and drawn at
    any size; a drawn picture is kept in `juce::ImageCache` under its type's key, so all tiles of the
    process share it. Message thread. */
namespace MeterTypePictures
{
/** Size the pictures are designed on. */
inline constexpr int designWidth = 252;
inline constexpr int designHeight = 151;

/** The cache key of the screen type's picture; 0 for a type without one (only 1 and 3 to 15 have one:
    the loudness types share a picture, so do the correlation and the VU types). */
juce::int64 getCacheKey (int screenType) noexcept;

/** Draws the type's picture stretched into the area; nothing for a type without a picture. */
void draw (juce::Graphics& g, int screenType, juce::Rectangle<float> area);

/** Smallest picture made: twice what a tile of the editor's panel shows (83 x 50), so that a tile
    sees it sharp at editor scales up to 2. */
inline constexpr int minimumWidth = 166;
inline constexpr int minimumHeight = 100;

/** The type's picture from the image cache; when the cache has none, a new cleared ARGB image of the
    given size, but at least the minimum size, with the picture drawn into it, which is then cached. A
    cached picture keeps the size it was made with. Invalid for a type without a picture. */
juce::Image getPicture (int screenType, int width, int height);
} // namespace MeterTypePictures
