/*
 * Drives menu bar buttons with hand-made mouse events and compares callbacks, colours, geometry
 * and rendered pixels with values worked out by hand. The fixture puts a 40 x 30 shape button in a
 * parent and gives it a scheme of pure colours, so a colour read back tells which state produced
 * it. Events go straight to the handlers, so no desktop window or real pointer is involved. The
 * last tests cover the USB button's blinking and the hint wrapper around several component types.
 */
#include "shared/kit/MenuBarButton.h"

#include "shared/kit/Qs_ComponentWithHint.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

using juce::Colour;
using juce::ModifierKeys;
using qs::test::makeMouseEvent;

// The box starts at the origin and is twice as wide as it is high, which keeps the expected sizes
// after scaling easy to work out.
juce::Path triangle()
{
    juce::Path p;
    p.addTriangle (0.0f, 0.0f, 20.0f, 5.0f, 0.0f, 10.0f); // 20 x 10
    return p;
}

/** A scheme whose three button colours are easy to tell apart. */
juce::QsColourScheme testScheme()
{
    juce::QsColourScheme scheme;
    scheme.colours[juce::QsColourScheme::buttonOn] = 0xFFFF0000;
    scheme.colours[juce::QsColourScheme::buttonNormal] = 0xFF00FF00;
    scheme.colours[juce::QsColourScheme::buttonDisabled] = 0xFF0000FF;
    scheme.colours[juce::QsColourScheme::usbActive] = 0xFFFFFF00;
    return scheme;
}

class MenuBarButtonTest : public ::testing::Test
{
protected:
    // The shape is set before the bounds, so the resize is what centres it: 20 x 10 within 40 x 30
    // lands at (10, 10).
    MenuBarButtonTest()
    {
        parent.setBounds (0, 0, 200, 100);
        parent.addAndMakeVisible (button);
        button.setButtonShape (triangle());
        button.setBounds (10, 10, 40, 30);
        button.setColours (testScheme());
    }

    // Press and release share a point inside the button, because a juce::Button clicks only when
    // the release happens over it. Both events carry the same modifiers, as the release still
    // names the button being let go.
    void click (ModifierKeys mods)
    {
        button.mouseDown (makeMouseEvent (button, { 5.0f, 5.0f }, mods));
        button.mouseUp (makeMouseEvent (button, { 5.0f, 5.0f }, mods));
    }

    // Declared before the button so that it is destroyed after it; the button can then detach
    // itself from a living parent.
    juce::Component parent;
    juce::MenuBarShapeButton button;
};

TEST_F (MenuBarButtonTest, ClickCallbacksCanTellTheRightButton)
{
    std::vector<bool> seen;
    // The flag has to be read inside the callback, since it holds only while the click is being
    // handled.
    button.onClick = [&] { seen.push_back (button.isRightClick()); };

    click (ModifierKeys (ModifierKeys::rightButtonModifier));
    // The left click comes second to show that the earlier right click leaves nothing behind.
    click (ModifierKeys (ModifierKeys::leftButtonModifier));

    EXPECT_EQ (seen, (std::vector<bool> { true, false }));
    EXPECT_FALSE (button.isRightClick()) << "cleared after the handling";
}

TEST_F (MenuBarButtonTest, AClickTogglesAToggleButtonAndItsColour)
{
    button.setClickingTogglesState (true);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    click (ModifierKeys (ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (button.getContentColour(), Colour (0xFFFF0000));

    click (ModifierKeys (ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (button.getContentColour(), Colour (0xFF00FF00));
    EXPECT_EQ (clicks, 2);
}

TEST_F (MenuBarButtonTest, HooksRunAroundTheStockHandling)
{
    // Each entry stores the state at the moment its hook ran, which shows on which side of the
    // stock handling the hook sits. Entering already reads as over, and pressing still reads as
    // over because the button has not gone down yet.
    std::vector<juce::String> events;
    button.onMouseEnter = [&] { events.push_back ("enter " + juce::String (button.getState())); };
    button.onMouseDown = [&] { events.push_back ("down " + juce::String (button.getState())); };
    button.onClick = [&] { events.push_back ("click"); };
    button.onMouseUp = [&] { events.push_back ("up"); };
    button.onMouseExit = [&] { events.push_back ("exit " + juce::String (button.getState())); };

    button.mouseEnter (makeMouseEvent (button, { 5.0f, 5.0f }));
    click (ModifierKeys (ModifierKeys::leftButtonModifier));
    // x = 50 lies to the right of the 40 wide button.
    button.mouseExit (makeMouseEvent (button, { 50.0f, 5.0f }));

    const auto over = juce::String (juce::Button::buttonOver);
    const auto normal = juce::String (juce::Button::buttonNormal);
    EXPECT_EQ (events, (std::vector<juce::String> { "enter " + over, "down " + over, "click", "up", "exit " + normal }))
        << "onMouseDown before the button goes down, onMouseUp after the click";
}

TEST_F (MenuBarButtonTest, HooksStartAsFunctionsThatDoNothing)
{
    juce::MenuBarTextButton text;
    // Calling an empty std::function throws, so each hook must hold a callable before an owner
    // installs one.
    ASSERT_TRUE (text.onMouseEnter && text.onMouseDown && text.onMouseUp && text.onMouseExit);
    parent.addAndMakeVisible (text);
    text.setBounds (0, 0, 50, 20);
    text.mouseEnter (makeMouseEvent (text, { 1.0f, 1.0f }));
    text.mouseDown (makeMouseEvent (text, { 1.0f, 1.0f }, ModifierKeys (ModifierKeys::leftButtonModifier)));
    text.mouseUp (makeMouseEvent (text, { 1.0f, 1.0f }, ModifierKeys (ModifierKeys::leftButtonModifier)));
    text.mouseExit (makeMouseEvent (text, { 1.0f, 1.0f }));
}

TEST_F (MenuBarButtonTest, AClickThatDeletesTheButtonEndsTheHandling)
{
    auto doomed = std::make_unique<juce::MenuBarShapeButton>();
    parent.addAndMakeVisible (*doomed);
    doomed->setBounds (0, 0, 20, 20);
    bool upAfterwards = false;
    // Deletes the button from within its own mouseUp, along with the onClick function that is
    // running.
    doomed->onClick = [&] { doomed.reset(); };
    doomed->onMouseUp = [&] { upAfterwards = true; };

    // The unique_ptr is null once the click has run, so the events go through a raw pointer, which
    // must not be used after mouseUp.
    auto* raw = doomed.get();
    // A right click also covers the flag that is normally cleared after the handling; with the
    // button deleted, that step must not touch it.
    raw->mouseDown (makeMouseEvent (*raw, { 1.0f, 1.0f }, ModifierKeys (ModifierKeys::rightButtonModifier)));
    raw->mouseUp (makeMouseEvent (*raw, { 1.0f, 1.0f }, ModifierKeys (ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (doomed, nullptr);
    EXPECT_FALSE (upAfterwards);
}

TEST_F (MenuBarButtonTest, ContentColourFollowsEnablementAndToggleState)
{
    struct Case
    {
        bool enabled, toggled;
        juce::uint32 colour;
    };

    // Disabled wins over toggled: the last two cases differ only in toggle state and expect the
    // same colour.
    for (const auto& c : { Case { true, false, 0xFF00FF00 }, Case { true, true, 0xFFFF0000 },
                           Case { false, false, 0xFF0000FF }, Case { false, true, 0xFF0000FF } })
    {
        button.setEnabled (c.enabled);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        EXPECT_EQ (button.getContentColour(), Colour (c.colour));

        // Rendering checks that painting really uses the colour the getter reports.
        const auto image = qs::test::renderComponent (button);
        // The shape spans (10, 10) to (30, 20). Halfway along, at x = 20, the triangle covers y
        // from 12.5 to 17.5, so row 15 is well inside it.
        EXPECT_EQ (image.getPixelAt (20, 15), Colour (c.colour)) << "the shape's middle";
    }
}

TEST_F (MenuBarButtonTest, ShapeIsKeptUntilResizedThenCentredAndFitted)
{
    juce::MenuBarShapeButton fresh;
    fresh.setButtonShape (triangle());
    EXPECT_EQ (fresh.getButtonShape().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 20.0f, 10.0f)) << "kept untouched";

    // Centring leaves (40 - 20) / 2 = 10 at the sides and (30 - 10) / 2 = 10 above and below,
    // without scaling.
    fresh.setBounds (0, 0, 40, 30);
    EXPECT_EQ (fresh.getButtonShape().getBounds(), juce::Rectangle<float> (10.0f, 10.0f, 20.0f, 10.0f)) << "centred";

    // A band 20 high across the button less the same margin (5) at the sides: 30 x 20, proportions kept.
    fresh.setContentHeight (20.0f);
    // The width is the tighter limit: 30 / 20 = 1.5 against 20 / 10 = 2. Scaling by 1.5 gives 30 x
    // 15, and (30 - 15) / 2 puts the top at 7.5.
    EXPECT_EQ (fresh.getButtonShape().getBounds(), juce::Rectangle<float> (5.0f, 7.5f, 30.0f, 15.0f));
    // Width follows the shape's proportions: 15 * 20 / 10 = 30.
    EXPECT_EQ (fresh.getWidthForHeight (15.0f), 30);

    // A new shape takes the height of the current one (15), centred.
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 8.0f, 8.0f);
    fresh.setButtonShape (square);
    EXPECT_EQ (fresh.getButtonShape().getBounds(), juce::Rectangle<float> (12.5f, 7.5f, 15.0f, 15.0f));

    // Without a shape there are no proportions to work from, so the width is 0.
    EXPECT_EQ (juce::MenuBarShapeButton().getWidthForHeight (20.0f), 0);

    // A horizontal line has a box of zero height, so a width-to-height ratio would divide by zero;
    // the answer is 0 here too.
    juce::Path flat;
    flat.startNewSubPath (0.0f, 5.0f);
    flat.lineTo (10.0f, 5.0f);
    juce::MenuBarShapeButton line;
    line.setButtonShape (flat);
    EXPECT_EQ (line.getWidthForHeight (20.0f), 0);
}

TEST_F (MenuBarButtonTest, PressedContentShrinks)
{
    juce::MenuBarShapeButton bar;
    juce::Path wide;
    wide.addRectangle (0.0f, 0.0f, 20.0f, 10.0f);
    bar.setButtonShape (wide);
    bar.setColours (testScheme());
    parent.addAndMakeVisible (bar);
    bar.setBounds (0, 0, 100, 100);
    bar.setContentHeight (50.0f); // 50 x 25 at (25, 37.5)

    // Counts the pixels in one row that are more than half opaque, so faint antialiased edges do
    // not widen the result. Row 50 crosses the middle of the content both up and down.
    const auto widthAtRow = [] (const juce::Image& image, int y)
    {
        int covered = 0;

        for (int x = 0; x < image.getWidth(); ++x)
            covered += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;

        return covered;
    };

    const auto up = qs::test::renderComponent (bar);
    // Sets the state directly, so no click or hook takes part in the comparison.
    bar.setState (juce::Button::buttonDown);
    const auto down = qs::test::renderComponent (bar);

    // 4 % of the width goes on each side while down: 50 -> 46.
    EXPECT_NEAR (widthAtRow (up, 50), 50, 1);
    EXPECT_NEAR (widthAtRow (down, 50), 46, 1);
}

TEST (MenuBarTextButton, WidthFontAndColours)
{
    juce::MenuBarTextButton button;
    const juce::QsTypefaceResolver resolver;
    // Compares typeface pointers, so the button and this separate resolver must be handed the same
    // typeface object, not just equal ones.
    EXPECT_EQ (button.getFont().getTypefacePtr(), resolver.getTypeface (juce::QsTypefaceResolver::Face::bold));
    EXPECT_FLOAT_EQ (button.getFont().getHeight(), 14.0f);

    EXPECT_EQ (button.getWidthForHeight (20.0f), 0) << "empty text";
    button.setButtonText ("Copy");
    // Rounded up, so that a fractional text width still fits in whole pixels.
    const auto expected = static_cast<int> (std::ceil (resolver.getFont (juce::QsTypefaceResolver::Face::bold, 20.0f).getStringWidthFloat ("Copy")));
    EXPECT_EQ (button.getWidthForHeight (20.0f), expected);
    EXPECT_FLOAT_EQ (button.getFont().getHeight(), 14.0f) << "the font keeps its height";

    button.setContentHeight (18.0f);
    EXPECT_FLOAT_EQ (button.getFont().getHeight(), 18.0f);

    button.setColours (testScheme());
    // Toggled and disabled together, to show that the disabled colour wins for text as well.
    button.setToggleState (true, juce::dontSendNotification);
    button.setEnabled (false);
    button.setBounds (0, 0, 80, 30);

    int disabledPixels = 0, otherPixels = 0;
    const auto image = qs::test::renderComponent (button);

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            // Looks only at nearly opaque pixels, as the soft edges of glyphs lose colour
            // precision. The alpha is then set to full, so only the colour itself is compared,
            // within a tolerance of 2.
            if (pixel.getAlpha() > 200)
            {
                (qs::test::coloursClose (pixel.withAlpha (1.0f), Colour (0xFF0000FF), 2) ? disabledPixels : otherPixels)++;
            }
        }
    }

    EXPECT_GT (disabledPixels, 30) << "a disabled, toggled text button draws in the disabled colour";
    EXPECT_EQ (otherPixels, 0);
}

TEST (MenuBarUsbButton, BlinksBetweenNormalAndActiveAndKeepsItsPhase)
{
    juce::MenuBarUsbButton button;
    button.setColours (testScheme());
    EXPECT_EQ (button.getNormalColour(), Colour (0xFF00FF00));
    EXPECT_EQ (button.blinkPeriodMs, 500);

    // Calling the callback by hand flips the phase at once, without waiting for the 500 ms period.
    button.timerCallback();
    EXPECT_TRUE (button.getBlinkPhase());
    EXPECT_EQ (button.getNormalColour(), Colour (0xFFFFFF00));

    // The new scheme arrives while the active colour is showing, so the normal colour must take
    // the new active value and not drop back to green.
    auto changed = testScheme();
    changed.colours[juce::QsColourScheme::usbActive] = 0xFF00FFFF;
    button.setColours (changed);
    EXPECT_EQ (button.getNormalColour(), Colour (0xFF00FFFF)) << "the phase survives a new scheme";
    // Blinking changes only the normal colour; the toggled one stays as the scheme gives it.
    EXPECT_EQ (button.getOnColour(), Colour (0xFFFF0000));

    button.timerCallback();
    EXPECT_FALSE (button.getBlinkPhase());
    EXPECT_EQ (button.getNormalColour(), Colour (0xFF00FF00));

    // Leaves the timer running as the button goes out of scope, so destruction with a live timer
    // is exercised too.
    button.startTimer (button.blinkPeriodMs);
}

//==============================================================================
/** What owners do with hints: the hovered parameter's id while hovered, -1 after. */
template <typename Component>
void reportHintsInto (Component& component, int& hintId, int id)
{
    // The id is copied, but hintId is held by reference and must outlive any hover on the
    // component.
    component.onHintHover = [&hintId, id] (bool entered) { hintId = entered ? id : -1; };
}

TEST (Qs_ComponentWithHint, HoverReportsTheHintIdAndMinusOneOnLeaving)
{
    juce::Component parent;
    parent.setBounds (0, 0, 100, 100);
    juce::Qs_ComponentWithHint<juce::MenuBarTextButton> text;
    juce::Qs_ComponentWithHint<juce::MenuBarShapeButton> shape;
    juce::Qs_ComponentWithHint<juce::Component> plain ("plain");
    juce::Qs_ComponentWithHint<juce::TextButton> stock ("stock");

    int hint = -1;
    std::vector<juce::String> hooks;
    text.onMouseEnter = [&] { hooks.push_back ("enter"); };
    reportHintsInto (text, hint, 468);
    reportHintsInto (shape, hint, 12);
    reportHintsInto (plain, hint, 7);
    reportHintsInto (stock, hint, 3);

    // Events are sent straight to the component, so it does not matter that the components pile up
    // at the same place in the parent. Each round ends at -1, which keeps a stale id from
    // satisfying the next one.
    const auto hover = [&] (juce::Component& c, int expected)
    {
        parent.addAndMakeVisible (c);
        c.setBounds (0, 0, 20, 20);
        c.mouseEnter (makeMouseEvent (c, { 1.0f, 1.0f }));
        EXPECT_EQ (hint, expected) << c.getName();
        c.mouseExit (makeMouseEvent (c, { 30.0f, 1.0f }));
        EXPECT_EQ (hint, -1) << c.getName();
    };

    hover (text, 468);
    hover (shape, 12);
    hover (plain, 7);
    hover (stock, 3);
    // Only the text button has a hook, so one entry shows that the wrapper passed the event on
    // exactly once.
    EXPECT_EQ (hooks, std::vector<juce::String> { "enter" }) << "the button's own handling runs too";

    juce::Qs_ComponentWithHint<juce::Component> silent;
    silent.mouseEnter (makeMouseEvent (silent, {})); // no callback installed
}

} // namespace
