/*
 * Checks the caption, body colour and fading of a button by reading its paths and by rendering it
 * and sampling one pixel. Layout tests use the paths, which stay empty until the button has a size
 * and are rebuilt when the name changes. Colour tests go through one helper that renders the
 * parent, because the button's own alpha only shows there.
 */
#include "Dialwise/widgets/QSDW_ConvexButton.h"

#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

/** The button's body colour left of its caption, drawn through its parent (or a parent made for
    it) so that its alpha shows. */
juce::Colour convexBodyColour (QSDW_ConvexButton& button, float scale = 1.0f)
{
    // The point lies 6 units in from the left edge at half height, clear of the caption. A 60 by
    // 30 button at the origin is sampled at (6, 15), or at pixel (12, 30) at scale 2.
    const auto at = [&button, scale] (const juce::Image& image) {
        const auto p = button.getBounds().getTopLeft().toFloat() + juce::Point<float> (6.0f, static_cast<float> (button.getHeight()) / 2.0f);
        return image.getPixelAt (juce::roundToInt (p.x * scale), juce::roundToInt (p.y * scale));
    };

    if (auto* parent = button.getParentComponent())
        return at (qs::test::renderComponent (*parent, scale));

    juce::Component parent;
    // Reaches from the origin to the button's far corner, so the button fits wherever it was
    // placed.
    parent.setSize (button.getRight(), button.getBottom());
    parent.addAndMakeVisible (button);
    const auto colour = at (qs::test::renderComponent (parent, scale));
    // The button belongs to the caller and outlives this local parent, so it is handed back
    // without one.
    parent.removeChildComponent (&button);
    return colour;
}

TEST (ConvexButton, CaptionFollowsTheNameOnceTheButtonHasASize)
{
    QSDW_ConvexButton button;
    button.setName ("K-12");
    EXPECT_TRUE (button.getCaptionPath().isEmpty());
    EXPECT_TRUE (button.getBodyPath().isEmpty());

    button.setBounds (0, 0, 80, 40);
    const auto k12 = button.getCaptionPath().getBounds();
    ASSERT_FALSE (k12.isEmpty());
    EXPECT_NEAR (k12.getCentreX(), 40.0f, 1.0f);
    EXPECT_NEAR (k12.getCentreY(), 20.0f, 2.0f);

    button.setName ("K-120");
    EXPECT_GT (button.getCaptionPath().getBounds().getWidth(), k12.getWidth());

    // Too wide for the box: squeezed and cut on one line, never outside it.
    button.setName ("EXTERNAL REFERENCE LEVEL AND MORE");
    EXPECT_TRUE (juce::Rectangle<float> (2.0f, 2.0f, 76.0f, 36.0f).expanded (0.5f).contains (button.getCaptionPath().getBounds()));

    // Changing this field is followed by a new name, since it is the name change that lays the
    // caption out again.
    button.fontHeight = 15.0f;
    button.setName ("K-12");
    EXPECT_LT (button.getCaptionPath().getBounds().getHeight(), k12.getHeight());

    // The body keeps 1 unit from each edge of the 80 by 40 button, and the caption above keeps 2.
    EXPECT_EQ (button.getBodyPath().getBounds(), juce::Rectangle<float> (1.0f, 1.0f, 78.0f, 38.0f));
}

TEST (ConvexButton, BodyShowsToggleStateOnlyWhenToggleable)
{
    struct Case
    {
        bool toggleable, on;
        juce::uint32 body;
    };

    // The third case is switched on but not toggleable, and must look the same as one that is off.
    // The off body is translucent, so the tolerance of 3 covers rounding in premultiplied pixels.
    for (const auto scale : { 1.0f, 2.0f })
        for (const auto& c : { Case { true, true, 0xFF444444 }, Case { true, false, 0xBB111111 }, Case { false, true, 0xBB111111 } })
        {
            QSDW_ConvexButton button;
            button.setName ("K");
            button.setBounds (0, 0, 60, 30);
            button.setToggleable (c.toggleable);
            button.setToggleState (c.on, juce::dontSendNotification);
            EXPECT_TRUE (qs::test::coloursClose (convexBodyColour (button, scale), juce::Colour (c.body), 3))
                << c.toggleable << c.on << " x" << scale;
        }
}

TEST (ConvexButton, DarkensOnHoverAndPressAndFadesWhenDisabled)
{
    juce::Component parent;
    parent.setSize (60, 30);
    QSDW_ConvexButton button;
    parent.addAndMakeVisible (button);
    button.setName ("RESET");
    button.setBounds (0, 0, 60, 30);
    button.setToggleable (true);
    button.setToggleState (true, juce::dontSendNotification);

    const auto normal = convexBodyColour (button);
    button.setState (juce::Button::buttonOver);
    const auto over = convexBodyColour (button);
    button.setState (juce::Button::buttonDown);
    const auto down = convexBodyColour (button);
    // Back to normal before the parent is disabled, so that the last comparison with the first
    // colour is a fair one.
    button.setState (juce::Button::buttonNormal);

    EXPECT_LT (over.getPerceivedBrightness(), normal.getPerceivedBrightness() - 0.02f);
    EXPECT_LT (down.getPerceivedBrightness(), over.getPerceivedBrightness() - 0.02f);

    // Disabled by an owner that disables the parent: faded, darkened, and back when enabled.
    parent.setEnabled (false);
    EXPECT_FLOAT_EQ (button.getAlpha(), 64.0f / 255.0f);
    // An opaque body at alpha 64/255 gives about 0x40, well under this bound.
    EXPECT_LT (convexBodyColour (button).getAlpha(), 0x60);
    parent.setEnabled (true);
    EXPECT_FLOAT_EQ (button.getAlpha(), 1.0f);
    EXPECT_TRUE (qs::test::coloursClose (convexBodyColour (button), normal, 2));
}

} // namespace
