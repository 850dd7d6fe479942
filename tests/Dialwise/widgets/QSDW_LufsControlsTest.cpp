/*
 * Checks the loudness display's readout and its property, pause and reset controls by driving them
 * directly and reading back texts, colours, geometry and parameters. LufsControlsFixture puts the
 * property slider and the property button on one processor's parameters, so a press of the button
 * or a stored value reaches the slider through the store and not by a direct call. Button clicks
 * are posted as messages, so the tests pump the queue before they read a result. Blinking is
 * stepped by calling timerCallback() by hand, which keeps the colour sequences independent of real
 * time.
 */
#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/widgets/QSDW_LufsBasicComponent.h"
#include "Dialwise/widgets/QSDW_LufsPauseButton.h"
#include "Dialwise/widgets/QSDW_LufsPropertyButton.h"
#include "Dialwise/widgets/QSDW_LufsPropertySlider.h"
#include "Dialwise/widgets/QSDW_LufsResetButton.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

/** The property controls of one side on a processor's parameters. */
struct LufsControlsFixture
{
    // The initialisers of slider and button use params() and side, so side and processor must stay
    // declared above them. The same order destroys both controls before the processor whose
    // parameters they were given.
    explicit LufsControlsFixture (int side = 0) : side (side)
    {
        slider.setBounds (206, 17, 170, 60);
        button.setBounds (381, 28, 108, 37);
    }

    Dwis_ParamsManager& params() { return processor.getDwisParamsManager(); }
    void setNa (int id, const juce::var& value) { params().setNaParam (nullptr, id, value); }
    juce::var na (int id) { return params().getNaValue (id); }
    // Takes the left side's id and gives the same parameter of the fixture's side, seven ids
    // further on for side 1: 371 stays 371 on side 0 and becomes 378 on side 1.
    int id (int left) const { return left + 7 * side; }

    /** What a committed edit of the slider's box does. */
    void type (const juce::String& text) { slider.getValueBox().setText (text, juce::sendNotificationSync); }

    const int side;
    qs::test::QuietProcessor processor;
    QSDW_LufsPropertySlider slider { params(), side };
    QSDW_LufsPropertyButton button { params(), side };
};

/** The colour of a button's body left of its caption, painted inside a parent so that its alpha shows. */
juce::Colour lufsControlsBodyColour (juce::Button& button)
{
    // The parent is a local that does not own the button, so the button is taken out again before
    // the parent ends. The sample lies 6 pixels in from the left edge at half height, where the
    // caption does not reach.
    juce::Component parent;
    parent.setSize (button.getRight() + 2, button.getBottom() + 2);
    parent.addAndMakeVisible (button);
    const auto image = qs::test::renderComponent (parent);
    parent.removeChildComponent (&button);
    return image.getPixelAt (button.getX() + 6, button.getY() + button.getHeight() / 2);
}

} // namespace

//==============================================================================
TEST (QSDW_LufsBasicComponent, LaysOutItsTextsAndSwitchesToRed)
{
    QSDW_LufsBasicComponent readout;
    EXPECT_TRUE (readout.isOpaque());
    EXPECT_EQ (readout.getValueFontHeight(), 30.0f);

    // 250 x 140: the value area's top from 37.5 (halves to even), corner areas 95 wide.
    readout.setBounds (0, 0, 250, 140);
    // The value area is 65 high and centred: (140 - 65) / 2 = 37.5, rounded to 38, with 10 pixels
    // free at each side. The right corner areas start at 250 - 15 - 95 = 140, the lower ones at
    // 140 - 10 - 50 = 80.
    EXPECT_EQ (readout.getValueArea(), juce::Rectangle<int> (10, 38, 230, 65));
    EXPECT_EQ (readout.getTopLeftArea(), juce::Rectangle<int> (15, 10, 95, 50));
    EXPECT_EQ (readout.getCaptionArea(), juce::Rectangle<int> (140, 10, 95, 50));
    EXPECT_EQ (readout.getBottomLeftArea(), juce::Rectangle<int> (15, 80, 95, 50));
    EXPECT_EQ (readout.getUnitArea(), juce::Rectangle<int> (140, 80, 95, 50));
    EXPECT_EQ (readout.getValueFontHeight(), 55.0f);
    EXPECT_EQ (readout.getSmallFontHeight(), 20.0f);

    // Here (215 - 65) / 2 = 75 needs no rounding, and the width grows with the component to 350 -
    // 20 = 330 while the height stays 65.
    readout.setBounds (0, 0, 350, 215);
    EXPECT_EQ (readout.getValueArea(), juce::Rectangle<int> (10, 75, 330, 65));

    // Switched on twice but off only once below: the highlight is a state and not a count, so a
    // single false must bring the normal colours back.
    readout.setHighlighted (true);
    readout.setHighlighted (true);
    EXPECT_EQ (readout.getValueColour(), juce::Colour (0xFFFF0000));

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (readout.getSmallTextColour (i), juce::Colour (0xFFFF0000));

    readout.setHighlighted (false);
    EXPECT_EQ (readout.getValueColour(), juce::Colour (0xFF98CFC9));
    EXPECT_EQ (readout.getSmallTextColour (2), juce::Colour (0xFF888888));

    int clicks = 0;
    readout.onClick = [&clicks] (const juce::MouseEvent&) { ++clicks; };
    // A press alone counts as the click; no mouseUp follows.
    readout.mouseDown (qs::test::makeMouseEvent (readout, { 20.0f, 20.0f }));
    EXPECT_EQ (clicks, 1);

    readout.setEnabled (false);
    // JUCE keeps a component's alpha in 8 bits, so 0.25 comes back as 64 / 255, about 0.251, hence
    // the tolerance.
    EXPECT_NEAR (readout.getAlpha(), 0.25f, 0.01f);
}

//==============================================================================
TEST (QSDW_LufsPropertyButton, PressesStepThroughTheFivePropertiesFromAnyStoredValue)
{
    for (const auto side : { 0, 1 })
    {
        LufsControlsFixture f (side);
        const auto property = f.id (371);
        EXPECT_EQ (f.button.getCaptionLabel().getText(), "TIMER");
        EXPECT_EQ (f.button.getHintLabel().getText(), "PUSH TO CHANGE");

        juce::StringArray captions;

        for (int press = 0; press < 5; ++press)
        {
            // triggerClick() only posts the click, so the caption may be read only after the
            // pending messages have run.
            f.button.triggerClick();
            qs::test::pumpPendingMessages();
            captions.add (f.button.getCaptionLabel().getText());
        }

        // The cycle starts from the stored 0, so the first press gives property 1 and the fifth
        // wraps from 4 back to TIMER.
        EXPECT_EQ (captions.joinIntoString ("|"), "TARGET|SHORT - MIN|SHORT - MAX|dB TP LIMIT|TIMER") << side;
        EXPECT_EQ (static_cast<int> (f.na (property)), 0);
        EXPECT_EQ (f.slider.getProperty(), 0);

        // A stored value outside 0..4 reads as TIMER and steps back into the cycle.
        for (const auto& [stored, next] : { std::pair { 5, 1 }, { -1, 0 }, { -7, 4 }, { 12, 3 } })
        {
            f.setNa (property, stored);
            EXPECT_EQ (f.button.getCaptionLabel().getText(), stored >= 0 && stored <= 4 ? QSDW_LufsPropertyButton::captionFor (stored) : "TIMER");
            f.button.triggerClick();
            qs::test::pumpPendingMessages();
            // The expected steps are the stored value plus one, folded into 0..4: 5 gives 6 and so
            // 1, 12 gives 13 and so 3, -7 gives -6 and so 4. A plain C++ remainder of -6 by 5
            // would be -1, so negative values need the extra fold.
            EXPECT_EQ (static_cast<int> (f.na (property)), next) << stored;
        }
    }
}

TEST (QSDW_LufsPropertyButton, LabelsShareTheHeightAndLetClicksThrough)
{
    LufsControlsFixture f;
    // getComponentAt() finds nothing in an invisible component, so the button must be made visible
    // for the hit check below.
    f.button.setVisible (true);
    // Half of the height of 37 is 18.5: each label is 19 high and the lower one starts at 18, so
    // they share one pixel row.
    EXPECT_EQ (f.button.getCaptionLabel().getBounds(), juce::Rectangle<int> (0, 0, 108, 19));
    EXPECT_EQ (f.button.getHintLabel().getBounds(), juce::Rectangle<int> (0, 18, 108, 19));
    EXPECT_EQ (f.button.getCaptionLabel().getFont().getHeight(), 19.2f);
    EXPECT_EQ (f.button.getHintLabel().getFont().getHeight(), 14.4f);
    // The point lies inside the caption label, yet the button itself is found, so the label takes
    // no mouse input away from it.
    EXPECT_EQ (f.button.getComponentAt (10, 5), &f.button);
    EXPECT_FALSE (f.button.isToggleable());
}

//==============================================================================
// Each property loads its range, default and value; a typed number is limited to the range and
// snapped to 0.1; every change reaches the property's parameter, and the value shown reaches
// "LUFS MESSAGE A".
TEST (QSDW_LufsPropertySlider, EditsTheSelectedPropertyOfItsSide)
{
    struct Case
    {
        int property;
        double stored;
        const char* shown;
        double minimum, maximum, defaultValue;
    };

    for (const auto side : { 0, 1 })
    {
        for (const auto& c : { Case { 1, -23.0, "-23.0", -33.0, -9.0, -23.0 }, Case { 2, -40.0, "-40.0", -90.0, -15.0, -30.0 },
                               Case { 3, -12.0, "-12.0", -36.0, -12.0, -12.0 }, Case { 4, 0.0, "0.0", -8.0, 0.0, 0.0 } })
        {
            LufsControlsFixture f (side);
            // Each property's value follows its side's selector id: property 2 is id 373 on side 0
            // and 380 on side 1.
            const auto valueId = f.id (371) + c.property;
            // The value is stored while TIMER is still selected; selecting the property afterwards
            // must load what is already there.
            f.setNa (valueId, c.stored);
            f.setNa (f.id (371), c.property);

            EXPECT_EQ (f.slider.getValueBox().getText(), c.shown);
            EXPECT_EQ (f.na (266 + side).toString(), c.shown);
            EXPECT_EQ (f.slider.getMinimum(), c.minimum);
            EXPECT_EQ (f.slider.getMaximum(), c.maximum);
            EXPECT_EQ (f.slider.getDoubleClickReturnValue(), c.defaultValue);
            EXPECT_TRUE (f.slider.isDoubleClickReturnEnabled());
            EXPECT_TRUE (f.slider.getValueBox().isEditableOnDoubleClick());

            // Typed far below the range, then between two steps, then a value from elsewhere.
            f.type ("-500");
            EXPECT_DOUBLE_EQ (static_cast<double> (f.na (valueId)), c.minimum) << c.property;
            EXPECT_EQ (f.slider.getValueBox().getText(), juce::String (c.minimum, 1));

            // For TARGET this types -9.04, which lies between the steps -9.1 and -9.0 and snaps to
            // the nearer -9.0, the maximum.
            f.type (juce::String (c.maximum - 0.04));
            EXPECT_NEAR (static_cast<double> (f.na (valueId)), c.maximum, 1.0e-4) << c.property;
            EXPECT_EQ (f.slider.getValueBox().getText(), juce::String (c.maximum, 1));

            f.setNa (valueId, c.defaultValue);
            EXPECT_EQ (f.slider.getValueBox().getText(), juce::String (c.defaultValue, 1));

            // The other side's parameter and another property's are not this box's.
            f.setNa (valueId + (side == 0 ? 7 : -7), c.minimum);
            // Picks an id that is not the one under test: TARGET gets a write to property 2, the
            // others get one to property 1. Neither this value nor the other side's minimum equals
            // the default shown, so a wrongly followed id would change the text.
            f.setNa (f.id (371) + (c.property == 1 ? 2 : 1), -20.0);
            EXPECT_EQ (f.slider.getValueBox().getText(), juce::String (c.defaultValue, 1));
        }
    }
}

TEST (QSDW_LufsPropertySlider, TheTimerPropertyShowsTimeAndCannotBeEdited)
{
    LufsControlsFixture f;
    // Going to TARGET and back makes TIMER follow an editable property, so the checks prove that
    // editing is switched off again and not just never switched on.
    f.setNa (371, 1);
    f.setNa (371, 0);
    EXPECT_FALSE (f.slider.getValueBox().isEditableOnDoubleClick());
    EXPECT_FALSE (f.slider.getValueBox().isEditableOnSingleClick());

    // 3723400 ms is 1 h, 2 min, 3 s and 4 tenths. As a float 359999900 becomes 359999904, which
    // still ends in 9 tenths; 360000000 is exactly 100 h, the first value here too long for the
    // four fields.
    for (const auto& [ms, text] : { std::pair { 3723400.0f, "01:02:03:4" }, { 0.0f, "00:00:00:0" }, { 359999900.0f, "99:59:59:9" },
                                    { 360000000.0f, "t > 99 h" } })
        EXPECT_EQ (f.slider.valueToText (ms), text) << ms;

    // A drag in the TIMER property writes nothing.
    const auto target = f.na (372);
    f.slider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (f.na (372), target);

    // An out-of-range property behaves as TIMER.
    f.setNa (371, 5);
    EXPECT_FALSE (f.slider.getValueBox().isEditableOnDoubleClick());
}

// The screen's PAUSED keeps the numbers colour for 800 ms, then grey and the numbers colour take turns every
// 400 ms; PLAYING ends it at once. Each colour shown is written, as RGB, to "LUFS NUMBERS COLOR".
TEST (QSDW_LufsPropertySlider, PausedBlinksTheValue)
{
    LufsControlsFixture f;
    const auto numbers = juce::Colour (0xFFE6DAC6), grey = juce::Colour (0xFF6A6A6A);
    EXPECT_EQ (f.slider.getShownColour(), numbers);
    EXPECT_EQ (static_cast<int> (f.na (270)), 0xE6DAC6);

    f.slider.showPlayState (3);
    EXPECT_TRUE (f.slider.isBlinkTimerRunning());
    EXPECT_EQ (f.slider.getShownColour(), numbers);

    std::vector<juce::Colour> shown;

    for (int tick = 0; tick < 5; ++tick)
    {
        // No messages are pumped in this loop, so the running timer adds no ticks of its own. At
        // 400 ms a tick, the first one still falls inside the 800 ms hold and the second brings
        // grey.
        f.slider.timerCallback();
        shown.push_back (f.slider.getShownColour());
        // The parameter holds the 24 colour bits without alpha, hence the mask on the shown
        // colour.
        EXPECT_EQ (static_cast<juce::uint32> (static_cast<int> (f.na (270))), shown.back().getARGB() & 0xFFFFFFu);
    }

    EXPECT_EQ (shown, (std::vector<juce::Colour> { numbers, grey, numbers, grey, numbers }));

    // The sixth tick leaves the value grey, so PLAYING has to restore the numbers colour itself,
    // not merely stop the timer.
    f.slider.timerCallback();
    ASSERT_EQ (f.slider.getShownColour(), grey);
    f.slider.showPlayState (2);
    EXPECT_FALSE (f.slider.isBlinkTimerRunning());
    EXPECT_EQ (f.slider.getShownColour(), numbers);
    EXPECT_EQ (static_cast<int> (f.na (270)), 0xE6DAC6);

    // A play value outside 0..3 changes nothing.
    f.slider.showPlayState (3);
    f.slider.timerCallback();
    f.slider.timerCallback();
    // Sent while the value is grey in mid-blink: an ignored play value must leave both the timer
    // and the stored state 3 alone.
    f.slider.showPlayState (7);
    EXPECT_TRUE (f.slider.isBlinkTimerRunning());
    EXPECT_EQ (f.slider.getPlayState(), 3);

    f.slider.showPlayState (1);
    EXPECT_FALSE (f.slider.isBlinkTimerRunning());
    EXPECT_EQ (f.slider.getShownColour(), numbers);
}

//==============================================================================
TEST (QSDW_LufsPauseButton, BlinksItsBodyAndFadesWhenDisabled)
{
    QSDW_LufsPauseButton pause;
    pause.setName ("PAUSE");
    pause.setBounds (578, 17, 70, 60);
    EXPECT_FALSE (pause.isOpaque());
    EXPECT_FALSE (pause.getCaptionPath().isEmpty());

    // Taken before any blinking as the reference for the unlit half of the blink below.
    const auto unlit = lufsControlsBodyColour (pause);
    pause.setBlinking (true);
    EXPECT_TRUE (pause.isBlinkTimerRunning());
    EXPECT_TRUE (pause.isLit());
    const auto lit = lufsControlsBodyColour (pause);
    EXPECT_TRUE (qs::test::coloursClose (lit, juce::Colour (0xFF444444), 2));
    EXPECT_GT (lit.getBrightness(), unlit.getBrightness());

    pause.timerCallback();
    EXPECT_FALSE (pause.isLit());
    EXPECT_EQ (lufsControlsBodyColour (pause), unlit);
    pause.timerCallback();
    EXPECT_TRUE (pause.isLit());

    // Stopped while lit, so this shows that the end of blinking also puts the light out.
    pause.setBlinking (false);
    EXPECT_FALSE (pause.isBlinkTimerRunning());
    EXPECT_FALSE (pause.isLit());

    pause.setEnabled (false);
    EXPECT_NEAR (pause.getAlpha(), 0.25f, 0.01f);
    pause.setEnabled (true);
    EXPECT_EQ (pause.getAlpha(), 1.0f);
}

TEST (QSDW_LufsResetButton, AGreenDiscWithAnXThatDarkensWhenDisabled)
{
    QSDW_LufsResetButton reset;
    EXPECT_EQ (reset.getName(), "LufsResetButton");
    reset.setBounds (744, 26, 28, 28);

    EXPECT_EQ (reset.getBodyPath().getBounds(), juce::Rectangle<float> (1.0f, 1.0f, 26.0f, 26.0f));
    const auto cross = reset.getCrossPath().getBounds();
    EXPECT_NEAR (cross.getCentreX(), 14.0f, 0.01f);
    EXPECT_NEAR (cross.getCentreY(), 14.0f, 0.01f);

    // The X: its centre is dark, the middle of a side of the plus it was turned from is green.
    juce::Component parent;
    parent.setSize (800, 100);
    parent.addAndMakeVisible (reset);
    // Each call paints the parent afresh, so the same lambda shows the disabled look further down.
    const auto colourAt = [&parent] (int x, int y) { return qs::test::renderComponent (parent).getPixelAt (x, y); };
    EXPECT_TRUE (qs::test::coloursClose (colourAt (744 + 14, 26 + 14), juce::Colour (0xFF111111), 2));
    EXPECT_TRUE (qs::test::coloursClose (colourAt (744 + 14, 26 + 5), juce::Colour (0xFF00DD00), 2));

    // Disabled: full alpha, the disc under four layers of shade (each leaves 0xBB / 0xFF of it).
    reset.setEnabled (false);
    EXPECT_EQ (reset.getAlpha(), 1.0f);
    // 0x44 is 68, so one layer leaves about 0.733 and four leave about 0.289; the green 0xDD, 221,
    // falls to about 63.
    const auto shade = std::pow (1.0 - 0x44 / 255.0, 4.0);
    EXPECT_TRUE (qs::test::coloursClose (colourAt (744 + 14, 26 + 5), juce::Colour::fromRGB (0, static_cast<juce::uint8> (0xDD * shade), 0), 3));
    parent.removeChildComponent (&reset);
}
