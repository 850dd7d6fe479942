/*
 * Checks how the popup-menu look and feel paints separators, items and the background, and which
 * font it measures with. The drawing tests paint into a transparent ARGB image and read the pixels
 * back, so they need no window. Because the image starts clear, counting the pixels that differ
 * from transparent black also catches paint outside the expected shape. Colours are compared with
 * small tolerances, since gradients and half-transparent pixels are rounded to 8 bits.
 */
#include "shared/kit/PopupMenu_LAF.h"

#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

using juce::Colour;
using juce::Image;
using juce::Rectangle;

constexpr juce::uint32 itemColour = juce::PopupMenu_LAF::itemColour;

Image drawItem (juce::PopupMenu_LAF& lookAndFeel, Rectangle<int> area, bool separator, bool active, bool highlighted,
                const juce::String& text = {})
{
    // The two spare pixels to the right and below show up any paint beyond the area, and they keep
    // the image from being empty when the item has no height.
    Image image (Image::ARGB, area.getRight() + 2, area.getBottom() + 2, true);
    juce::Graphics g (image);
    lookAndFeel.drawPopupMenuItem (g, area, separator, active, highlighted, false, false, text, {}, nullptr, nullptr);
    return image;
}

TEST (PopupMenu_LAF, SeparatorLineSitsInTheMiddleAndVanishesWithTheItem)
{
    struct Case
    {
        Rectangle<int> area;
        Rectangle<int> line;
    };

    // Each line is inset by 5 pixels at both ends: a width of 50 at x = 3 gives x = 8 and width
    // 40. A width of 6 would leave 6 - 10 = -4, which is clamped to 0.
    const Case cases[] = {
        { { 0, 0, 100, 10 }, { 5, 4, 90, 1 } },   // d = round (4.5) = 4 (ties to even)
        { { 3, 20, 50, 7 }, { 8, 23, 40, 1 } },   // d = 3
        { { 0, 0, 100, 1 }, { 5, 0, 90, 1 } },    // a 1-pixel item: the line at its top
        { { 0, 0, 100, 0 }, { 5, 0, 90, 0 } },    // nothing
        { { 0, 0, 6, 10 }, { 5, 4, 0, 1 } },      // too narrow for a line
    };

    juce::PopupMenu_LAF lookAndFeel;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString());
        EXPECT_EQ (juce::PopupMenu_LAF::getSeparatorLine (c.area), c.line);

        const auto image = drawItem (lookAndFeel, c.area, true, true, false);
        const auto drawn = qs::test::countPixelsDifferentFrom (image, juce::Colours::transparentBlack);
        // The exact count proves that a separator item paints its line and nothing else: 90 pixels
        // in the first case, 0 for the item without height and for the one that is too narrow.
        EXPECT_EQ (drawn, c.line.getWidth() * c.line.getHeight());

        // An empty line has no pixel of its own to sample.
        if (! c.line.isEmpty())
        {
            EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (c.line.getX(), c.line.getY()), Colour (itemColour).withAlpha (static_cast<juce::uint8> (0x4C)), 3));
        }
    }
}

TEST (PopupMenu_LAF, OnlyAnActiveHighlightedItemGetsTheGradient)
{
    juce::PopupMenu_LAF lookAndFeel;
    const Rectangle<int> area (0, 0, 120, 24);

    // The highlight fills the item less one pixel all round; a pixel near its top-left shows it.
    const auto highlighted = drawItem (lookAndFeel, area, false, true, true);
    EXPECT_TRUE (qs::test::coloursClose (highlighted.getPixelAt (2, 1), Colour (0xFF414141), 4));
    // Row 22 is the last one filled in an item 24 pixels high, so it shows the dark end of the
    // gradient.
    EXPECT_TRUE (qs::test::coloursClose (highlighted.getPixelAt (2, 22), Colour (0xFF1E1E1E), 4));
    EXPECT_EQ (highlighted.getPixelAt (0, 0), juce::Colours::transparentBlack);

    const auto inactive = drawItem (lookAndFeel, area, false, false, true);
    EXPECT_EQ (qs::test::countPixelsDifferentFrom (inactive, juce::Colours::transparentBlack), 0)
        << "an inactive item without text draws nothing, even when highlighted";
}

TEST (PopupMenu_LAF, ItemTextIsTheFixedColourAtHalfAlphaWhenInactive)
{
    juce::PopupMenu_LAF lookAndFeel;
    const Rectangle<int> area (0, 0, 200, 30);

    // Glyph edges are antialiased and only partly covered. The highest alpha in the image
    // therefore comes from fully covered pixels and equals the alpha of the text colour itself.
    const auto maxAlpha = [] (const Image& image)
    {
        int alpha = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                alpha = juce::jmax (alpha, static_cast<int> (image.getPixelAt (x, y).getAlpha()));

        return alpha;
    };

    // Pure red differs clearly from the item colour, so text drawn with the passed colour would
    // fail the comparison below.
    const Colour ignoredTextColour (0xFFFF0000);
    Image active (Image::ARGB, 200, 30, true), inactive (Image::ARGB, 200, 30, true);
    {
        juce::Graphics g (active);
        lookAndFeel.drawPopupMenuItem (g, area, false, true, false, false, false, "Plugin version", {}, nullptr, &ignoredTextColour);
    }
    {
        juce::Graphics g (inactive);
        lookAndFeel.drawPopupMenuItem (g, area, false, false, false, false, false, "Plugin version", {}, nullptr, &ignoredTextColour);
    }

    EXPECT_EQ (maxAlpha (active), 255);
    // Half of 255 is 127.5, so either rounding is accepted.
    EXPECT_NEAR (maxAlpha (inactive), 128, 1);

    // Only opaque pixels are compared, because antialiased ones lose colour precision when stored
    // premultiplied. ASSERT stops at the first wrong pixel instead of reporting each one.
    for (int y = 0; y < active.getHeight(); ++y)
        for (int x = 0; x < active.getWidth(); ++x)
            if (active.getPixelAt (x, y).getAlpha() == 255)
            {
                ASSERT_TRUE (qs::test::coloursClose (active.getPixelAt (x, y), Colour (itemColour), 1)) << "not the text colour argument";
            }
}

TEST (PopupMenu_LAF, BackgroundIsADarkGradientInAThinFrame)
{
    juce::PopupMenu_LAF lookAndFeel;
    // With 101 rows, row 50 is the exact middle of the gradient: halfway between 0x37 (55) and
    // 0x28 (40) is 47.5, which gives the 0x30 expected at the left edge below.
    Image image (Image::ARGB, 80, 101, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuBackground (g, 80, 101);
    }

    // The frame is 0x99000000 over the gradient; inside, the gradient runs from 0x373737 to 0x282828.
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (40, 1), Colour (0xFF373737), 2));
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (40, 99), Colour (0xFF282828), 2));
    // 0x99 is 60 per cent black, so the frame keeps 40 per cent of the gradient beneath it: 55
    // becomes 22.
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (40, 0), Colour (0xFF373737).overlaidWith (Colour (0x99000000)), 2));
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (0, 50), Colour (0xFF303030).overlaidWith (Colour (0x99000000)), 2));
}

TEST (PopupMenu_LAF, MenusAreMeasuredInLato)
{
    juce::PopupMenu_LAF lookAndFeel;
    const juce::QsTypefaceResolver resolver;
    const auto font = lookAndFeel.getPopupMenuFont();
    // Comparing typeface pointers works across separate resolvers because they hand out the same
    // shared faces.
    EXPECT_EQ (font.getTypefacePtr(), resolver.getTypeface (juce::QsTypefaceResolver::Face::regular));
    EXPECT_FLOAT_EQ (font.getHeight(), 17.0f);
}

} // namespace
