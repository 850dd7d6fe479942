#pragma once

#include <juce_graphics/juce_graphics.h>

/** The picture of the main view's metal frame: an ARGB image of 3884 x 1264 pixels, two pixels per
    frame unit of the 1942 x 632 main view. The two screen windows stay transparent but for the glass
    sheen, the scan lines, the reflection and the inset shadow drawn into them, so the screen views
    below the frame show through; around them lies grained, lit metal with the product's artwork on
    its left and bottom strips.

    Drawing it takes a while (grain, a blurred shadow of two large windows), so it is made once per
    process and kept in `juce::ImageCache` under `metalFrameCacheKey`: every main view built while the
    cache still holds it shares the same pixels. Message thread. */
namespace DwisMetalFrame
{
/** Size of the frame image, pixels. */
inline constexpr int imageWidth = 3884;
inline constexpr int imageHeight = 1264;

/** Pixels of the image per frame unit. */
inline constexpr int pixelsPerUnit = 2;

/** The screen windows in image pixels: left, right. */
inline const juce::Rectangle<int> leftWindow { 228, 96, 1600, 960 };
inline const juce::Rectangle<int> rightWindow { 2060, 96, 1600, 960 };

/** Where the artwork is drawn (stretched), image pixels; only its parts outside the windows show. */
inline const juce::Rectangle<int> artworkArea { 20, 228, 1496, 996 };

/** Key of the frame image in `juce::ImageCache`. */
inline constexpr juce::int64 metalFrameCacheKey = 0x5678901234567890;

/** Key of the artwork image in `juce::ImageCache`. */
inline constexpr juce::int64 artworkCacheKey = 0x5678901234560A57;

/** Size of the artwork's own drawing space: the logo along its left edge, the product name and its
    one-line description along its bottom. */
inline constexpr int artworkWidth = 4538;
inline constexpr int artworkHeight = 3019;
} // namespace DwisMetalFrame

/** The frame image: the cached one when `juce::ImageCache` holds it, otherwise a new one, drawn and
    put into the cache. Message thread. */
juce::Image buildMetalFrameImage();

/** The artwork (light lettering on a transparent background), drawn at the size it is shown in the
    frame image and cached under `DwisMetalFrame::artworkCacheKey`. Message thread. */
juce::Image getMetalFrameArtwork();
