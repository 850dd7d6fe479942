#include "Dialwise/editor/Dwis_MetalFrameImage.h"

#include <gtest/gtest.h>

namespace
{

using namespace DwisMetalFrame;

int brightness (juce::Colour c)
{
    return (c.getRed() + c.getGreen() + c.getBlue()) / 3;
}

/** Pixels of the area brighter than the metal can be (its grain stays below 61 before lighting). */
int countLetteringPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += brightness (image.getPixelAt (x, y)) > 110 ? 1 : 0;

    return count;
}

TEST (Dwis_MetalFrameImage, IsMadeOnceAndSharedThroughTheImageCache)
{
    const auto first = buildMetalFrameImage();
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getWidth(), 3884);
    EXPECT_EQ (first.getHeight(), 1264);
    EXPECT_EQ (first.getFormat(), juce::Image::ARGB);

    EXPECT_EQ (juce::ImageCache::getFromHashCode (metalFrameCacheKey), first);
    EXPECT_EQ (buildMetalFrameImage(), first) << "a second frame shares the first one's pixels";
}

TEST (Dwis_MetalFrameImage, TheWindowsAreGlassAndTheRestIsOpaqueMetal)
{
    const auto image = buildMetalFrameImage();

    for (const auto window : { leftWindow, rightWindow })
    {
        SCOPED_TRACE (window.toString());
        const auto centre = window.getCentre();

        // Glass: almost transparent away from the shadowed edges, never opaque.
        EXPECT_LT (image.getPixelAt (centre.x, centre.y + 5).getAlpha(), 0x30);
        EXPECT_GT (image.getPixelAt (centre.x, centre.y + 5).getAlpha(), 0);

        // A scan line (0.5 pixel about y = 96 + 4 + 10k) is brighter glass than the rows between.
        const auto line = image.getPixelAt (centre.x, 580).getAlpha() + image.getPixelAt (centre.x, 579).getAlpha();
        const auto between = image.getPixelAt (centre.x, 585).getAlpha() + image.getPixelAt (centre.x, 584).getAlpha();
        EXPECT_GT (line, between + 8);

        // The frame's shadow falls in from the right and the top (offset -8, 8), not from the left.
        EXPECT_GT (image.getPixelAt (window.getRight() - 3, centre.y).getAlpha(), 0x60);
        EXPECT_GT (image.getPixelAt (centre.x, window.getY() + 3).getAlpha(), 0x60);
        EXPECT_LT (image.getPixelAt (window.getX() + 3, centre.y).getAlpha(),
                   image.getPixelAt (window.getRight() - 3, centre.y).getAlpha());

        // Just outside, a thin bright edge, then metal.
        EXPECT_GE (image.getPixelAt (window.getX() - 1, centre.y).getAlpha(), 0xFE);
        EXPECT_GT (brightness (image.getPixelAt (window.getX() - 1, centre.y)),
                   brightness (image.getPixelAt (window.getX() - 6, centre.y)) + 20);
    }

    // The metal is opaque everywhere outside the windows.
    for (const auto point : { juce::Point<int> (0, 0), { 100, 40 }, { 1940, 600 }, { 3800, 1200 }, { 3883, 1263 }, { 1000, 1150 } })
        EXPECT_GE (image.getPixelAt (point.x, point.y).getAlpha(), 0xFE) << point.toString();
}

TEST (Dwis_MetalFrameImage, TheMetalIsGrainedInFourPixelBlocksUnderALightFromTheTopRight)
{
    const auto image = buildMetalFrameImage();

    // Within one 4 x 4 block the grain is one colour; only the lighting's slow gradient varies.
    int blocksThatDiffer = 0;
    int blocksSeen = 0;

    for (int by = 1; by < 20; ++by)
    {
        const auto x0 = 3700, y0 = 200 + by * 4;
        const auto reference = image.getPixelAt (x0, y0);

        for (int i = 0; i < 16; ++i)
            EXPECT_LE (std::abs (brightness (image.getPixelAt (x0 + i % 4, y0 + i / 4)) - brightness (reference)), 1);

        blocksThatDiffer += image.getPixelAt (x0 + 4, y0) != reference ? 1 : 0;
        ++blocksSeen;
    }

    EXPECT_GT (blocksThatDiffer, blocksSeen / 2) << "neighbouring blocks take their own random colours";

    // Darker towards the bottom left, lighter towards the top right: average over many blocks.
    auto meanBrightness = [&] (juce::Rectangle<int> area)
    {
        double sum = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += brightness (image.getPixelAt (x, y));
        return sum / area.getWidth() / area.getHeight();
    };

    EXPECT_GT (meanBrightness ({ 3700, 20, 160, 60 }), meanBrightness ({ 1600, 1180, 160, 60 }) + 3);
}

TEST (Dwis_MetalFrameImage, TheArtworkShowsOnTheLeftAndBottomStripsOnly)
{
    const auto image = buildMetalFrameImage();

    EXPECT_GT (countLetteringPixels (image, { 20, 228, 200, 996 }), 2000) << "the logo and maker's name";
    EXPECT_GT (countLetteringPixels (image, { 228, 1060, 1280, 160 }), 4000) << "product name and description";
    EXPECT_EQ (countLetteringPixels (image, { 3670, 100, 200, 1000 }), 0) << "the right strip is plain metal";
    EXPECT_EQ (countLetteringPixels (image, { 1840, 1070, 2000, 180 }), 0) << "under the right screen: plain metal";

    const auto artwork = getMetalFrameArtwork();
    EXPECT_EQ (artwork.getBounds(), artworkArea.withZeroOrigin());
    EXPECT_EQ (juce::ImageCache::getFromHashCode (artworkCacheKey), artwork);
}

} // namespace
