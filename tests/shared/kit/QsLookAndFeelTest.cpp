/*
 * Checks the colours, fonts and resizer bars supplied by the kit's look and feel. The two schemes,
 * one for the main editor and one for popup menus, are compared entry by entry, followed by the
 * kit's own colour record and some JUCE colour ids. Font requests must resolve to the embedded
 * faces whatever name they carry. Resizer bars are tested twice: first as a bare path, for
 * geometry, then painted, for the colour of each mouse state.
 */
#include "shared/kit/QsLookAndFeel.h"

#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

using juce::Colour;
using juce::QsLookAndFeel;
using Scheme = juce::LookAndFeel_V4::ColourScheme;

TEST (QsLookAndFeel, TheTwoColourSchemesInUse)
{
    struct Row
    {
        Scheme::UIColour colour;
        juce::uint32 mainEditor;
        juce::uint32 popupMenus;
    };

    // The schemes differ in two rows only, defaultText and highlightedText, which are slightly
    // yellow in the main editor and pure white in popup menus.
    const Row table[] = {
        { Scheme::windowBackground, 0xFF323E44, 0xFF323E44 }, { Scheme::widgetBackground, 0xFF263238, 0xFF263238 },
        { Scheme::menuBackground, 0xFF323E44, 0xFF323E44 },   { Scheme::outline, 0xFF8E989B, 0xFF8E989B },
        { Scheme::defaultText, 0xFFEEEEDD, 0xFFFFFFFF },      { Scheme::defaultFill, 0xFF42A2C8, 0xFF42A2C8 },
        { Scheme::highlightedText, 0xFFFFFFEE, 0xFFFFFFFF },  { Scheme::highlightedFill, 0xFF181F22, 0xFF181F22 },
        { Scheme::menuText, 0xFFFFFFFF, 0xFFFFFFFF },
    };

    QsLookAndFeel mainEditor (QsLookAndFeel::getMainEditorColourScheme());
    QsLookAndFeel popupMenus (QsLookAndFeel::getPopupMenuColourScheme());

    for (const auto& row : table)
    {
        EXPECT_EQ (mainEditor.getCurrentColourScheme().getUIColour (row.colour), Colour (row.mainEditor)) << row.colour;
        EXPECT_EQ (popupMenus.getCurrentColourScheme().getUIColour (row.colour), Colour (row.popupMenus)) << row.colour;
    }
}

TEST (QsLookAndFeel, KitColoursAndColourIds)
{
    const QsLookAndFeel lookAndFeel (QsLookAndFeel::getMainEditorColourScheme());
    // The entries follow the order of QsColourScheme::Index. The loop below runs to numColours, so
    // a colour added there needs its entry here too.
    const juce::uint32 expected[] = { 0xFF252629, 0xFF252629, 0x00000000, 0xFFD63232, 0xFFB3B6BD, 0xFF51565F, 0xFF0092FF };

    for (int i = 0; i < juce::QsColourScheme::numColours; ++i)
        EXPECT_EQ (lookAndFeel.getKitColours()[static_cast<juce::QsColourScheme::Index> (i)], Colour (expected[i])) << i;

    // A default-constructed record has to equal the look and feel's own, so that a component
    // without this look and feel shows the same colours.
    EXPECT_EQ (lookAndFeel.getKitColours(), juce::QsColourScheme()) << "the fallback record holds the same values";
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), Colour (0xFF36383D));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), Colour (0xFF252629));
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonColourId), Colour (0xFF252629));
}

TEST (QsLookAndFeel, EveryFontGetsLatoByItsStyleFlagsOnly)
{
    QsLookAndFeel lookAndFeel (QsLookAndFeel::getMainEditorColourScheme());
    const juce::QsTypefaceResolver resolver;

    // The unknown family name plays no part; the bold flag alone selects the face.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font ("Whatever", 12.0f, juce::Font::bold)),
               resolver.getTypeface (juce::QsTypefaceResolver::Face::bold));
    // The flags are matched as a whole set, not bit by bit, so adding underline to bold no longer
    // matches the bold face.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (12.0f, juce::Font::bold | juce::Font::underlined)),
               resolver.getTypeface (juce::QsTypefaceResolver::Face::regular))
        << "an underlined bold font gets Lato Regular";
}

TEST (QsLookAndFeel, ResizerBarLinesFollowTheBarsLength)
{
    struct Case
    {
        int width, height;
        bool vertical;
        juce::Rectangle<float> edge, centre; // the first edge line and the centre line
    };

    // Edge lines are inset by 30 at each end and the centre line by 20: a length of 100 leaves 40
    // and 60, a length of 200 leaves 140 and 160. At length 30 the insets would leave nothing, so
    // the lines run the full length. The centre line is 1 thick and sits at (thickness - 1) / 2,
    // which is 2 for a bar of 5 and 4.5 for one of 10.
    const Case cases[] = {
        { 5, 100, true, { 0.0f, 30.0f, 0.4f, 40.0f }, { 2.0f, 20.0f, 1.0f, 60.0f } },
        { 5, 30, true, { 0.0f, 0.0f, 0.4f, 30.0f }, { 2.0f, 0.0f, 1.0f, 30.0f } },
        { 100, 6, false, { 30.0f, 0.0f, 40.0f, 0.4f }, { 20.0f, 2.5f, 60.0f, 1.0f } },
        { 200, 10, false, { 30.0f, 0.0f, 140.0f, 0.4f }, { 20.0f, 4.5f, 160.0f, 1.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + "x" + std::to_string (c.height));
        const auto path = QsLookAndFeel::createResizerBarPath (c.width, c.height, c.vertical);
        juce::Path expected;
        // Each corner radius is half the line's thickness, 0.2 for 0.4 and 0.5 for 1, which rounds
        // the ends completely.
        expected.addRoundedRectangle (c.edge, 0.2f);
        expected.addRoundedRectangle (c.centre, 0.5f);
        // The second edge line mirrors the first on the far side: in a bar 5 wide it starts at
        // 4.6.
        expected.addRoundedRectangle (c.vertical ? c.edge.withX (static_cast<float> (c.width) - 0.4f)
                                                 : c.edge.withY (static_cast<float> (c.height) - 0.4f), 0.2f);
        // Equal bounds only fix the outer extent of the path, so the points below check that the
        // lines themselves are there.
        EXPECT_EQ (path.getBounds(), expected.getBounds());

        // Each line is tested by points well inside it.
        EXPECT_TRUE (path.contains (c.centre.getCentre()));
        EXPECT_TRUE (path.contains (c.edge.getCentre()));
        // One pixel before the start of the centre line: in the first case that is (2.5, 19), also
        // clear of the edge lines at 0 to 0.4 and 4.6 to 5.
        EXPECT_FALSE (path.contains (c.vertical ? c.centre.getCentre().withY (c.centre.getY() - 1.0f)
                                                : c.centre.getCentre().withX (c.centre.getX() - 1.0f)))
            << "the centre line ends where its span ends";
    }

    // A bar only one pixel thick gets no lines at all.
    EXPECT_TRUE (QsLookAndFeel::createResizerBarPath (1, 100, true).isEmpty());
    EXPECT_TRUE (QsLookAndFeel::createResizerBarPath (100, 1, false).isEmpty());
}

TEST (QsLookAndFeel, ResizerBarBrightensWhenHoveredAndDragged)
{
    QsLookAndFeel lookAndFeel (QsLookAndFeel::getMainEditorColourScheme());

    // In a 5-pixel-wide bar the centre line covers pixel column 2 exactly.
    const auto centrePixel = [&] (bool over, bool dragging)
    {
        juce::Image image (juce::Image::ARGB, 5, 100, true);
        juce::Graphics g (image);
        lookAndFeel.drawStretchableLayoutResizerBar (g, 5, 100, true, over, dragging);
        return image.getPixelAt (2, 50);
    };

    // Pixels are stored premultiplied: a few units of rounding in the colour channels.
    EXPECT_TRUE (qs::test::coloursClose (centrePixel (false, false), Colour (0x40EEEEDD), 4));
    EXPECT_TRUE (qs::test::coloursClose (centrePixel (true, false), Colour (0x80EEEEDD), 4));
    EXPECT_TRUE (qs::test::coloursClose (centrePixel (true, true), Colour (0xBFFFFFEE), 4));
}

} // namespace
