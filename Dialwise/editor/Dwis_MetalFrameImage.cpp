#include "Dialwise/editor/Dwis_MetalFrameImage.h"

#include "shared/kit/QsTypefaceResolver.h"
#include "shared/kit/SoftShadows.h"

#include <cstring>
#include <vector>

using namespace juce;

namespace
{
using namespace DwisMetalFrame;

Path screenWindows()
{
    Path windows;
    windows.addRectangle (leftWindow.toFloat());
    windows.addRectangle (rightWindow.toFloat());
    return windows;
}

/** Opaque dark metal in blocks of 4 x 4 pixels, each of one colour drawn from the process's random
    generator: red varies a little more than green and blue, which gives the metal its warm cast. */
Image makeGrain()
{
    constexpr int block = 4;
    Image grain (Image::ARGB, imageWidth, imageHeight, false);
    const Image::BitmapData pixels (grain, Image::BitmapData::writeOnly);
    auto& random = Random::getSystemRandom();
    std::vector<PixelARGB> row ((size_t) imageWidth);

    // One row of blocks at a time: draw its colours left to right, then copy the row down the block.
    for (int y = 0; y < imageHeight; y += block)
    {
        for (int x = 0; x < imageWidth; x += block)
        {
            const auto red = (uint8) (20 + random.nextInt (41));
            const auto green = (uint8) (20 + random.nextInt (31));
            const auto blue = (uint8) (20 + random.nextInt (31));
            const PixelARGB colour (255, red, green, blue);
            std::fill (row.begin() + x, row.begin() + jmin (x + block, imageWidth), colour);
        }

        for (int line = y; line < jmin (y + block, imageHeight); ++line)
            std::memcpy (pixels.getLinePointer (line), row.data(), row.size() * sizeof (PixelARGB));
    }

    return grain;
}

//==============================================================================
// The artwork, drawn in its own space of artworkWidth x artworkHeight units. Of it only the strips
// outside the screen windows show: the left one (x below about 630 units) and the bottom one (y above
// about 2510 units).

const Colour letteringColour (0xE6ECE6DA);
const Colour engravingColour (0x99000000);

/** The maker's mark: a dial with its scale, a needle and the arc of its swing. */
void drawLogoMark (Graphics& g, Point<float> centre, float radius)
{
    const auto ring = radius * 0.09f;
    g.setColour (letteringColour);
    g.drawEllipse (Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre), ring);

    // Scale: eleven ticks across the upper 100 degrees, every fifth one longer.
    const auto start = degreesToRadians (-50.0f);
    const auto end = degreesToRadians (50.0f);

    for (int i = 0; i <= 10; ++i)
    {
        const auto angle = start + (end - start) * (float) i / 10.0f;
        const auto outer = radius * 0.78f;
        const auto inner = radius * (i % 5 == 0 ? 0.52f : 0.62f);
        const Point<float> direction (std::sin (angle), -std::cos (angle));
        g.drawLine (Line<float> (centre + direction * inner, centre + direction * outer), radius * 0.06f);
    }

    Path arc;
    arc.addCentredArc (centre.x, centre.y, radius * 0.45f, radius * 0.45f, 0.0f, start, end, true);
    g.strokePath (arc, PathStrokeType (radius * 0.04f));

    // The needle rests a little right of centre, as on a meter reading a healthy level.
    const auto needleAngle = degreesToRadians (22.0f);
    const Point<float> needle (std::sin (needleAngle), -std::cos (needleAngle));
    g.drawLine (Line<float> (centre + needle * (radius * 0.1f), centre + needle * (radius * 0.84f)), radius * 0.07f);
    g.fillEllipse (Rectangle<float> (radius * 0.3f, radius * 0.3f).withCentre (centre + Point<float> (0.0f, radius * 0.35f)));
    g.drawLine (Line<float> (centre + Point<float> (0.0f, radius * 0.35f), centre + needle * (radius * 0.1f)), radius * 0.07f);
}

/** Text with a dark engraving a little below and right of it, so that it reads as cut into the metal. */
void drawEngravedText (Graphics& g, const String& text, const Font& font, Rectangle<float> area,
                       Justification justification)
{
    const auto depth = font.getHeight() * 0.04f;
    g.setFont (font);
    g.setColour (engravingColour);
    g.drawText (text, area.translated (depth, depth), justification, false);
    g.setColour (letteringColour);
    g.drawText (text, area, justification, false);
}

void drawArtwork (Graphics& g)
{
    const QsTypefaceResolver typefaces;

    // Left strip: the mark at the top, the maker's name set vertically below it, read from the bottom.
    drawLogoMark (g, { 330.0f, 480.0f }, 210.0f);
    {
        Graphics::ScopedSaveState state (g);
        const Point<float> centre (330.0f, 1700.0f);
        g.addTransform (AffineTransform::rotation (-MathConstants<float>::halfPi, centre.x, centre.y));
        auto font = typefaces.getFont (QsTypefaceResolver::Face::bold, 200.0f);
        font.setExtraKerningFactor (0.2f);
        drawEngravedText (g, "QUILLSTRAND", font, Rectangle<float> (2000.0f, 260.0f).withCentre (centre),
                          Justification::centred);
    }

    // Bottom strip: the product's name and, below it, what it does.
    auto nameFont = typefaces.getFont (QsTypefaceResolver::Face::bold, 270.0f);
    nameFont.setExtraKerningFactor (0.06f);
    drawEngravedText (g, "QS Dialwise", nameFont, { 720.0f, 2540.0f, 3700.0f, 290.0f }, Justification::centredLeft);

    auto lineFont = typefaces.getFont (QsTypefaceResolver::Face::regular, 118.0f);
    lineFont.setExtraKerningFactor (0.08f);
    drawEngravedText (g, "Two-screen meter bridge: levels, loudness, spectrum, VU",
                      lineFont, { 728.0f, 2840.0f, 3780.0f, 140.0f }, Justification::centredLeft);
}
} // namespace

juce::Image getMetalFrameArtwork()
{
    if (auto cached = ImageCache::getFromHashCode (artworkCacheKey); cached.isValid())
        return cached;

    Image artwork (Image::ARGB, artworkArea.getWidth(), artworkArea.getHeight(), true);
    {
        Graphics g (artwork);
        g.addTransform (AffineTransform::scale ((float) artwork.getWidth() / (float) artworkWidth,
                                                (float) artwork.getHeight() / (float) artworkHeight));
        drawArtwork (g);
    }

    ImageCache::addImageToCache (artwork, artworkCacheKey);
    return artwork;
}

juce::Image buildMetalFrameImage()
{
    if (auto cached = ImageCache::getFromHashCode (metalFrameCacheKey); cached.isValid())
        return cached;

    Image image (Image::ARGB, imageWidth, imageHeight, true);
    {
        Graphics g (image);
        const auto windows = screenWindows();

        // Glass: a sheen that brightens towards the top right of the pair of screens.
        g.setGradientFill (ColourGradient (Colour (0x00000000), 228.0f, 1056.0f, Colour (0x22FFFFFF), 3660.0f, 96.0f, false));
        g.fillPath (windows);

        // Scan lines every ten pixels (five frame units), the first four pixels below the window's top.
        g.setColour (Colour (0x22FFFFFF));

        for (const auto window : { leftWindow, rightWindow })
            for (int y = window.getY() + 4; y < window.getBottom(); y += 10)
                g.drawLine ((float) window.getX(), (float) y, (float) window.getRight(), (float) y, 0.5f);

        // A faint slanted reflection on each screen.
        Path reflection;
        reflection.startNewSubPath (1148.0f, 76.0f);
        reflection.lineTo (208.0f, 76.0f);
        reflection.lineTo (208.0f, 1076.0f);
        reflection.lineTo (908.0f, 1076.0f);
        reflection.closeSubPath();
        g.setColour (Colour (0x07FFFFFF));
        reflection.applyTransform (AffineTransform::translation (20.0f, 0.0f));
        g.fillPath (reflection);
        reflection.applyTransform (AffineTransform::translation ((float) (rightWindow.getX() - leftWindow.getX()), 0.0f));
        g.fillPath (reflection);

        // The frame's edge throws a shadow into the screens from the top right.
        QsShadowStyle shadow;
        setShadowParams (shadow, Colour (0xCC000000), { -8, 8 }, 64, 8);
        drawShadowForShape (shadow, g, windows);

        // From here on only the metal: the whole image less the windows.
        Path metal;
        metal.addRectangle (0.0f, 0.0f, (float) imageWidth, (float) imageHeight);
        metal.addPath (windows);
        metal.setUsingNonZeroWinding (false);
        g.reduceClipRegion (metal);

        // Images are drawn with the context's opacity, which the reflection's colour left faint.
        g.setOpacity (1.0f);
        g.drawImageAt (makeGrain(), 0, 0);

        // Thin bright edges hug each window from outside and trace the image's border.
        g.setColour (Colour (0x66EEEEEE));
        g.drawRect (Rectangle<float> (227.16f, 95.16f, 1601.68f, 961.68f), 0.84f);
        g.drawRect (Rectangle<float> (2059.16f, 95.16f, 1601.68f, 961.68f), 0.84f);
        g.drawRect (Rectangle<float> (0.0f, 0.0f, (float) imageWidth, (float) imageHeight), 0.84f);

        // Light from the top right, the same direction as the glass's sheen.
        g.setGradientFill (ColourGradient (Colour (0x88000000), 228.0f, 1056.0f, Colour (0x11000000), 3660.0f, 96.0f, false));
        g.fillAll();

        g.setOpacity (1.0f);
        g.drawImage (getMetalFrameArtwork(), artworkArea.toFloat());
    }

    ImageCache::addImageToCache (image, metalFrameCacheKey);
    return image;
}
