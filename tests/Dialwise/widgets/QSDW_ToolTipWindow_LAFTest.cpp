/*
 * Tests a tooltip look in three steps: where it places the box, how it breaks long text into
 * lines, and what it draws. The expected box sizes come from the look's own static text layout,
 * the same for every font, plus a fixed margin. Placement is checked near each corner of an area
 * and at its very edge, and drawing on a transparent image, so that the box's own alpha can be
 * read.
 */
#include "Dialwise/widgets/QSDW_ToolTipWindow_LAF.h"

#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

TEST (ScreenTooltipLook, OpensAwayFromTheNearerEdgesAndStaysInsideTheArea)
{
    QSDW_ToolTipWindow_LAF laf;
    const juce::Rectangle<int> area (0, 0, 800, 480);
    const juce::String tip ("Resets the meter");

    const auto layout = QSDW_ToolTipWindow_LAF::layoutTooltipText (tip, juce::Colours::black);
    // Text size depends on the installed font, so the expected box is measured: the layout plus 20
    // pixels in each direction.
    const auto w = juce::roundToInt (layout.getWidth() + 20.0f);
    const auto h = juce::roundToInt (layout.getHeight() + 20.0f);

    struct Case
    {
        juce::Point<int> position;
        juce::Point<int> topLeft;
    };

    // Near the top-left: below and right; near the bottom-right: above and left.
    for (const auto& c : { Case { { 100, 100 }, { 124, 106 } }, Case { { 700, 400 }, { 700 - w - 12, 400 - h - 6 } },
                           Case { { 700, 100 }, { 700 - w - 12, 106 } }, Case { { 100, 400 }, { 124, 400 - h - 6 } } })
    {
        // Each axis picks its side alone. At (100, 100) the box starts 24 to the right and 6
        // below; at (700, 400) it ends 12 to the left, at x 688, and 6 above, at y 394. At (700,
        // 100) it goes left but below.
        const auto bounds = laf.getTooltipBounds (tip, c.position, area);
        EXPECT_EQ (bounds, juce::Rectangle<int> (c.topLeft.x, c.topLeft.y, w, h)) << c.position.toString();
    }

    // At the very corners the box is pushed back inside.
    EXPECT_TRUE (area.contains (laf.getTooltipBounds (tip, { 799, 479 }, area)));
    EXPECT_TRUE (area.contains (laf.getTooltipBounds (tip, { 795, 2 }, area)));
}

TEST (ScreenTooltipLook, LongTipsWrapIntoBalancedLinesNoWiderThan400)
{
    const auto text = juce::String ("Shows the loudness range of the programme measured since the last reset, ")
                      + "in loudness units, with the integration time set in the settings panel of this screen.";
    const auto layout = QSDW_ToolTipWindow_LAF::layoutTooltipText (text, juce::Colours::black);

    // Stops the test here if the text did not wrap, since comparing the first and last line means
    // nothing with a single one.
    ASSERT_GE (layout.getNumLines(), 2);
    EXPECT_LE (layout.getWidth(), 400.0f);

    // Balanced: the last line is not a short remainder of a greedy wrap.
    const auto& lines = layout;
    const auto first = lines.getLine (0).getLineBoundsX().getLength();
    const auto last = lines.getLine (lines.getNumLines() - 1).getLineBoundsX().getLength();
    // A greedy wrap fills the early lines and may leave a word or two at the end; here the last
    // line must exceed half the first.
    EXPECT_GT (last, first * 0.5f);

    QSDW_ToolTipWindow_LAF laf;
    const auto bounds = laf.getTooltipBounds (text, { 10, 10 }, { 0, 0, 1000, 1000 });
    // The widest layout of 400 plus the 20 pixel margin; the area is 1000 wide, so it does not
    // limit the box.
    EXPECT_LE (bounds.getWidth(), 420);
}

TEST (ScreenTooltipLook, DrawsADarkBoxWithACreamOutline)
{
    QSDW_ToolTipWindow_LAF laf;
    // Cleared to transparent, so the alpha read back below is what drawTooltip itself put there.
    juce::Image image (juce::Image::ARGB, 200, 60, true);
    {
        // The inner scope ends the drawing context before any pixel is read.
        juce::Graphics g (image);
        laf.drawTooltip (g, "Tip", 200, 60);
    }

    const auto inside = image.getPixelAt (100, 50);
    EXPECT_EQ (inside.getAlpha(), 0xE6);
    // Alpha was checked on its own, so it is set to opaque here to compare the colour alone. The
    // tolerance absorbs rounding from premultiplied storage.
    EXPECT_TRUE (qs::test::coloursClose (inside.withAlpha (1.0f), juce::Colour (0xFF0B0909), 2));

    const auto edge = image.getPixelAt (100, 0);
    EXPECT_GT (edge.getRed(), inside.getRed() + 40);
    // The corner pixel is less than half covered, as a rounded box leaves it.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha() < 0x80, true);
}

} // namespace
