/*
 * Checks a button's drawing in two ways: by reading pixels from a rendering of the component, and
 * by measuring the bounds of its disc, cross and caption paths. The buttons are never put in a
 * window; each test sets a size, or leaves it out, and then looks at the result.
 */
#include "Dialwise/widgets/CloseButton.h"

#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{
// Renders the whole button again on each call, so the pixel shows the state set just before.
juce::Colour closeButtonPixel (CloseButton& button, int x, int y)
{
    return qs::test::renderComponent (button).getPixelAt (x, y);
}
} // namespace

TEST (CloseButton, TheDiscTakesTheColourOfEachStateUnderABlackCross)
{
    CloseButton button ({}, "CloseButton");
    button.setSize (30, 30);

    const struct
    {
        juce::Button::ButtonState state;
        juce::uint32 disc;
    } states[] = {
        { juce::Button::buttonNormal, CloseButton::normalColour },
        { juce::Button::buttonOver, CloseButton::overColour },
        { juce::Button::buttonDown, CloseButton::downColour },
    };

    for (const auto& s : states)
    {
        button.setState (s.state);
        // On the disc above the centre, between the arms of the X; the centre is the crossing.
        EXPECT_TRUE (qs::test::coloursClose (closeButtonPixel (button, 15, 7), juce::Colour (s.disc), 2)) << s.state;
        EXPECT_EQ (closeButtonPixel (button, 15, 15), juce::Colours::black) << s.state;
        // Pixel (1, 1) lies about 19 from the centre, well outside the disc's radius of 11.4, so
        // the corner must stay transparent.
        EXPECT_EQ (closeButtonPixel (button, 1, 1).getAlpha(), 0) << s.state;
    }

    // The disc spans 12 % to 88 % of the height; the X's arms end on the diagonals inside it.
    const auto disc = button.getDiscPath().getBounds();
    EXPECT_NEAR (disc.getX(), 3.6f, 0.001f);
    EXPECT_NEAR (disc.getBottom(), 26.4f, 0.001f);
    EXPECT_NEAR (disc.getWidth(), 22.8f, 0.001f);
    const auto cross = button.getCrossPath().getBounds();
    EXPECT_NEAR (cross.getCentreX(), 15.0f, 0.01f);
    EXPECT_NEAR (cross.getCentreY(), 15.0f, 0.01f);
    // A square inscribed in the disc is 22.8 / sqrt (2) = 16.1 wide; the limit of 17.1 leaves a
    // little room above that.
    EXPECT_LT (cross.getWidth(), 22.8f * 0.75f);
}

TEST (CloseButton, AWideButtonKeepsItsDiscInTheLeftSquareAndItsCaptionRightOfIt)
{
    CloseButton plain ({}, "CloseButton");
    plain.setSize (90, 30);
    auto image = qs::test::renderComponent (plain);
    EXPECT_EQ (qs::test::countPixelsDifferentFrom (image, juce::Colours::transparentBlack, 0, { 30, 0, 60, 30 }), 0);
    // Without this check, a button that painted nothing at all would pass the one above.
    EXPECT_GT (qs::test::countPixelsDifferentFrom (image, juce::Colours::transparentBlack, 0, { 0, 0, 30, 30 }), 0);

    CloseButton captioned ("CLOSE", "CloseButton");
    captioned.setSize (90, 30);
    EXPECT_GE (captioned.getCaptionPath().getBounds().getX(), 30.0f);
    image = qs::test::renderComponent (captioned);
    EXPECT_GT (qs::test::countPixelsDifferentFrom (image, juce::Colours::transparentBlack, 0, { 30, 0, 60, 30 }), 20);
}

TEST (CloseButton, AButtonWithoutHeightDrawsNothing)
{
    CloseButton button ({}, "CloseButton");
    EXPECT_TRUE (button.getDiscPath().isEmpty());
    EXPECT_TRUE (button.getCrossPath().isEmpty());

    // A size and then none again leaves nothing behind either.
    button.setSize (24, 24);
    EXPECT_FALSE (button.getDiscPath().isEmpty());
    // The width stays 24, so the missing height alone has to empty the path.
    button.setSize (24, 0);
    EXPECT_TRUE (button.getDiscPath().isEmpty());
}
