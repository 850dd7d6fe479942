/*
 * Checks a tab button that stands on one edge of its screen and a round gear button, through their
 * paths and through the pixels they render. The tab's geometry runs as one parameterised test over
 * four edges; two further tests click it, switch it silently and hover over it. The gear tests
 * first probe the shape of the path and then sample colours in the three button states. Images
 * rendered at scale 2 have twice the button's coordinates, so regions named in pixels there are
 * double the component's own.
 */
#include "Dialwise/screens/Dwis_SideButton.h"
#include "Dialwise/screens/QSDW_SettingsButton.h"

#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

using qs::test::makeMouseEvent;
using qs::test::renderComponent;

struct SideButtonCase
{
    const char* name;
    int orientation;
    int w, h;
    juce::uint32 body;
    juce::Point<float> onEdge;       // just inside the edge the tab stands on, at its middle
    juce::Point<float> farCorner;    // a corner of the bounds the tab's slant leaves free
};

class SideButtonShapes : public ::testing::TestWithParam<SideButtonCase>
{
};

TEST_P (SideButtonShapes, StandsOnItsEdgeWithSymmetricChevronsAndItsName)
{
    const auto& c = GetParam();
    Dwis_SideButton button (c.name, c.orientation);
    button.setBounds (0, 0, c.w, c.h);

    EXPECT_EQ (button.getBodyColour(), juce::Colour (c.body));

    const auto bounds = button.getLocalBounds().toFloat();
    // One pixel of allowance on every side accepts a path that rounds or strokes slightly past the
    // bounds.
    EXPECT_TRUE (bounds.expanded (1.0f).contains (button.getBodyPath().getBounds()));
    EXPECT_TRUE (button.getBodyPath().contains (c.onEdge));
    EXPECT_FALSE (button.getBodyPath().contains (c.farCorner));

    // The name in the middle of the tab, the chevrons in pairs symmetric about that middle.
    const auto vertical = c.h > c.w;
    // Picks the axis that runs along the edge: a 32 by 200 tab is measured by its y centre (100),
    // a 160 by 32 tab by its x centre (80).
    const auto middle = [vertical] (juce::Rectangle<float> r) { return vertical ? r.getCentreY() : r.getCentreX(); };
    const auto tabMiddle = middle (bounds);
    // Stops here when there is no text, because the bounds of an empty path would tell nothing
    // about where the name sits.
    ASSERT_FALSE (button.getTextPath().isEmpty());
    EXPECT_NEAR (middle (button.getTextPath().getBounds()), tabMiddle, 2.0f);
    EXPECT_TRUE (bounds.contains (button.getTextPath().getBounds()));

    for (const auto on : { false, true })
    {
        button.setToggleState (on, juce::dontSendNotification);
        const auto chevrons = button.getShownChevrons().getBounds();
        EXPECT_NEAR (middle (chevrons), tabMiddle, 1.0f) << "toggle " << on;
        EXPECT_TRUE (bounds.contains (chevrons)) << "toggle " << on;
    }
}

// In the first row the tab stands on x = 0 of a 32 by 200 area, so (2, 100) must be filled, while
// (30, 2), at the top of the far side, must stay free.
INSTANTIATE_TEST_SUITE_P (
    Orientations, SideButtonShapes,
    ::testing::Values (SideButtonCase { "settings", Dwis_SideButton::leftEdge, 32, 200, 0xFF262726, { 2.0f, 100.0f }, { 30.0f, 2.0f } },
                       SideButtonCase { "dock", Dwis_SideButton::bottomEdge, 160, 32, 0xFF131413, { 80.0f, 30.0f }, { 2.0f, 2.0f } },
                       SideButtonCase { "settings", Dwis_SideButton::rightEdge, 32, 200, 0xFF262726, { 30.0f, 100.0f }, { 2.0f, 2.0f } },
                       SideButtonCase { "tab", Dwis_SideButton::topEdge, 160, 32, 0xFF131413, { 80.0f, 2.0f }, { 2.0f, 30.0f } }));

TEST (SideButton, ChevronsTurnWithTheToggleStateHoweverItChanges)
{
    Dwis_SideButton button ("settings", Dwis_SideButton::leftEdge);
    button.setBounds (0, 0, 32, 200);

    const auto off = renderComponent (button, 2.0f);
    button.triggerClick();
    // triggerClick only posts a message, so the toggle state has not changed until the queue is
    // pumped.
    qs::test::pumpPendingMessages();
    ASSERT_TRUE (button.getToggleState());
    // Pressed and hovered states light the name; take the pointer away to compare the shapes only.
    button.mouseExit (makeMouseEvent (button, { -10.0f, -10.0f }));
    const auto on = renderComponent (button, 2.0f);

    // The chevrons near the ends change; the name in the middle does not.
    const auto chevronStrip = juce::Rectangle<int> (0, 50, 64, 60);
    const auto nameStrip = juce::Rectangle<int> (0, 150, 64, 100);
    int changedAtEnds = 0, changedOnName = 0;

    for (int y = 0; y < off.getHeight(); ++y)
        for (int x = 0; x < off.getWidth(); ++x)
            if (! qs::test::coloursClose (off.getPixelAt (x, y), on.getPixelAt (x, y), 8))
            {
                changedAtEnds += chevronStrip.contains (x, y) ? 1 : 0;
                changedOnName += nameStrip.contains (x, y) ? 1 : 0;
            }

    EXPECT_GT (changedAtEnds, 20);
    EXPECT_EQ (changedOnName, 0);

    // A panel that closes itself switches the tab off without a click: the chevrons follow.
    button.setToggleState (false, juce::dontSendNotification);
    const auto back = renderComponent (button, 2.0f);

    // Compares every pixel with the first image, and the assertion ends the test at the first
    // mismatch instead of reporting thousands.
    for (int y = 0; y < off.getHeight(); ++y)
        for (int x = 0; x < off.getWidth(); ++x)
            ASSERT_TRUE (qs::test::coloursClose (off.getPixelAt (x, y), back.getPixelAt (x, y), 2)) << x << "," << y;
}

TEST (SideButton, ReportsHoverToTheHintBar)
{
    Dwis_SideButton button ("dock", Dwis_SideButton::bottomEdge);
    button.setBounds (0, 0, 160, 32);
    std::vector<bool> reports;
    button.onHintHover = [&reports] (bool entered) { reports.push_back (entered); };

    button.mouseEnter (makeMouseEvent (button, { 80.0f, 16.0f }));
    // y = 60 lies below the 32 pixel high button, as when the pointer has left it.
    button.mouseExit (makeMouseEvent (button, { 80.0f, 60.0f }));
    EXPECT_EQ (reports, (std::vector<bool> { true, false }));
}

//==============================================================================
TEST (SettingsButton, GearOfTheGearScreensHasItsHoleAndTeeth)
{
    QSDW_SettingsButton gear;
    EXPECT_FLOAT_EQ (gear.getUnit(), 1.0f);
    EXPECT_FALSE (gear.isOpaque());
    gear.setBounds (719, 400, 64, 64);

    EXPECT_FLOAT_EQ (gear.getUnit(), 1.6f);
    // The plate is inset by 1 pixel on each side and starts at (1, 1) although the button sits at
    // (719, 400): the paths are in the button's own coordinates.
    EXPECT_EQ (gear.getBackgroundPath().getBounds(), juce::Rectangle<float> (1.0f, 1.0f, 62.0f, 62.0f));

    // Hole of radius 10.4 about the centre; teeth out to at most 23.77 (rounded, so a little less).
    const auto& path = gear.getGearPath();
    const juce::Point<float> centre (32.0f, 32.0f);
    EXPECT_FALSE (path.contains (centre));
    EXPECT_FALSE (path.contains (centre.translated (10.0f, 0.0f)));
    EXPECT_TRUE (path.contains (centre.translated (11.5f, 0.0f)));
    EXPECT_TRUE (path.contains (centre.translated (0.0f, -12.5f)));

    // The rim's radius round the gear: teeth reach out further than the gaps between them, never
    // beyond the star's outer radius.
    float nearest = 100.0f, furthest = 0.0f;
    int teeth = 0;
    bool wasOnTooth = false;

    for (int i = 0; i <= 256; ++i)
    {
        const auto angle = juce::MathConstants<float>::twoPi * static_cast<float> (i) / 256.0f;
        // Each ray starts just outside the hole (10.4) and moves out in steps of 0.1 until the
        // next point leaves the path; the limit of 30 ends the loop if it never does.
        auto r = 11.0f;

        while (r < 30.0f && path.contains (centre.getPointOnCircumference (r + 0.1f, angle)))
            r += 0.1f;

        nearest = juce::jmin (nearest, r);
        furthest = juce::jmax (furthest, r);

        const auto onTooth = r > 20.0f;
        // Counts the change from gap to tooth. Step 256 is the same angle as step 0 and is left
        // out.
        teeth += onTooth && ! wasOnTooth && i < 256 ? 1 : 0;
        wasOnTooth = onTooth;
    }

    EXPECT_LE (furthest, 23.8f);
    EXPECT_GT (furthest, 20.5f);
    EXPECT_LT (nearest, 19.0f);
    // The walk starts at 11, so this fails as soon as one ray finds no metal right outside the
    // hole.
    EXPECT_GT (nearest, 11.0f);
    // A tooth lying across angle 0 is counted at step 0 and again when the circle closes, so 8
    // teeth can give 9.
    EXPECT_NEAR (teeth, 8, 1);
}

TEST (SettingsButton, PlateDarkensOnHoverAndMoreOnPress)
{
    QSDW_SettingsButton gear;
    gear.setBounds (0, 0, 64, 64);

    // Pixel (6, 6) is about 37 from the centre, beyond the teeth at 23.8, so it shows the plate
    // alone.
    const auto plateAt = [&gear] (juce::Button::ButtonState state) {
        gear.setState (state);
        return renderComponent (gear).getPixelAt (6, 6);
    };

    const auto normal = plateAt (juce::Button::buttonNormal);
    const auto over = plateAt (juce::Button::buttonOver);
    const auto down = plateAt (juce::Button::buttonDown);

    EXPECT_TRUE (qs::test::coloursClose (normal, juce::Colour (0xAA333333), 2));
    EXPECT_GT (over.getAlpha(), normal.getAlpha());
    // Equal brightness passes too; it is the rising alpha that has to darken the plate.
    EXPECT_LT (over.getPerceivedBrightness(), normal.getPerceivedBrightness() + 0.001f);
    EXPECT_GT (down.getAlpha(), over.getAlpha());

    // The gear itself darkens with the plate.
    gear.setState (juce::Button::buttonNormal);
    // 12 pixels right of the centre is past the hole of 10.4 and on the gear's metal.
    const auto gearNormal = renderComponent (gear).getPixelAt (32 + 12, 32);
    gear.setState (juce::Button::buttonDown);
    const auto gearDown = renderComponent (gear).getPixelAt (32 + 12, 32);
    EXPECT_TRUE (qs::test::coloursClose (gearNormal, juce::Colour (0xFFE6DAC6), 2));
    EXPECT_LT (gearDown.getPerceivedBrightness(), gearNormal.getPerceivedBrightness() - 0.2f);
}

} // namespace
