/*
 * Checks the remove button's bin icon as a shape, its placement inside the button, and the colours
 * painted for the button's states. The shape is tested on its design grid, the placement by the
 * bounds of the scaled path, and the painting by single pixels of a rendered image. The background
 * colour affects both placement and painting, so the order in which a test sets it matters.
 */
#include "Dialwise/widgets/RemoveButton.h"

#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

TEST (RemoveButton, TheIconIsABinWithSlotsWhoseHolesFollowTheWindingOfItsOutlines)
{
    const auto& icon = RemoveButton::wasteBinIcon();
    // The grid bounds of the icon, 17 wide and 20 high; the placement tests below derive their
    // scale from them.
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<float> (3.5f, 2.0f, 17.0f, 20.0f));

    const struct
    {
        // A point on the design grid, not in button pixels.
        float x, y;
        bool filled;
        const char* where;
    } points[] = {
        { 10.0f, 3.0f, true, "handle" },     { 12.0f, 5.0f, false, "hole in the handle" },
        { 19.0f, 7.0f, true, "lid" },        { 12.0f, 9.0f, false, "gap under the lid" },
        { 12.0f, 11.0f, true, "bin's rim" }, { 6.4f, 16.0f, true, "bin's left wall" },
        { 10.0f, 16.0f, true, "left slot" }, { 12.0f, 16.0f, false, "between the slots" },
        { 14.0f, 16.0f, true, "right slot" }, { 12.0f, 19.0f, false, "inside, under the slots" },
        { 12.0f, 21.0f, true, "bin's bottom" },
    };

    // Under non-zero winding, JUCE's default, an inner outline cuts a hole only if it runs against
    // the outer one. Turning one outline round would fill a gap or empty a slot here.
    for (const auto& p : points)
        EXPECT_EQ (icon.contains (p.x, p.y), p.filled) << p.where;
}

TEST (RemoveButton, TheIconFitsWithAOnePixelMarginOrFourBehindABackground)
{
    RemoveButton button;
    button.setSize (28, 28);

    // 17 × 20 units scaled to the free height, centred across.
    auto bounds = button.getIconPath().getBounds();
    // With a margin of 1 the free height is 28 - 2 = 26, so the scale is 26 / 20 = 1.3 and the
    // width 17 * 1.3 = 22.1.
    EXPECT_NEAR (bounds.getY(), 1.0f, 0.01f);
    EXPECT_NEAR (bounds.getHeight(), 26.0f, 0.01f);
    EXPECT_NEAR (bounds.getWidth(), 22.1f, 0.01f);
    EXPECT_NEAR (bounds.getCentreX(), 14.0f, 0.01f);

    // Setting a background alone must move the icon: margins of 4 leave 28 - 8 = 20 pixels, a
    // scale of exactly 1.
    button.setBackgroundColour (juce::Colour (0x88000000));
    bounds = button.getIconPath().getBounds();
    EXPECT_NEAR (bounds.getY(), 4.0f, 0.01f);
    EXPECT_NEAR (bounds.getHeight(), 20.0f, 0.01f);
    EXPECT_NEAR (bounds.getCentreX(), 14.0f, 0.01f);

    // Too small for any icon.
    button.setSize (8, 8);
    // The background is still set, so its margins of 4 and 4 use up all 8 pixels.
    EXPECT_TRUE (button.getIconPath().isEmpty());
}

TEST (RemoveButton, PaintsItsStateColourOverItsBackgroundAndFrame)
{
    RemoveButton button;
    button.setSize (48, 48);

    // The left slot's middle, (10, 16) on the design grid: 2.3 pixels a unit, so the pixel there lies
    // wholly in the slot.
    const auto slot = button.getIconPath().getBounds().getTopLeft()
                    + juce::Point<float> (10.0f - 3.5f, 16.0f - 2.0f) * (46.0f / 20.0f);
    // The icon's left edge is at 24 - 39.1 / 2 = 4.45, so the slot's middle is at about (19.4,
    // 33.2), and cutting off the fractions gives pixel (19, 33).
    const auto slotPixel = slot.toInt();

    const struct
    {
        juce::Button::ButtonState state;
        juce::uint32 colour;
    } states[] = {
        { juce::Button::buttonNormal, RemoveButton::normalColour },
        { juce::Button::buttonOver, RemoveButton::overColour },
        { juce::Button::buttonDown, RemoveButton::downColour },
    };

    for (const auto& s : states)
    {
        button.setState (s.state);
        const auto image = qs::test::renderComponent (button);
        EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (slotPixel.x, slotPixel.y), juce::Colour (s.colour), 2)) << s.state;
        // The icon starts more than 4 pixels from the left edge, so only a frame or a background
        // could colour this pixel.
        EXPECT_EQ (image.getPixelAt (0, 24).getAlpha(), 0) << "no frame, no background";
    }

    button.setState (juce::Button::buttonNormal);
    button.setFrameShown (true);
    auto image = qs::test::renderComponent (button);
    // The frame takes the colour of the state, like the icon, and reaches the outermost column.
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (0, 24), juce::Colour (RemoveButton::normalColour), 2));

    // Switched off again so that the edge pixels below show the background alone.
    button.setFrameShown (false);
    button.setBackgroundColour (juce::Colour (0x88000000));
    image = qs::test::renderComponent (button);
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (1, 24), juce::Colour (0x88000000), 2));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
}
