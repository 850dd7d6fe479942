/*
 * Drives the editor's menu bar with synthetic mouse events, parameter writes and commands, then
 * reads the outcome from its controls and from the NA parameters. Menus are not opened: the bar
 * hands each one to a replaced showMenu callback, which records it with its target component.
 * Parameters work in both directions, as a control writes its own and also follows writes from
 * elsewhere. Most checks follow directly on the action, while a command posted through the
 * processor needs the message loop to run.
 */
#include "tests/Dialwise/editor/EditorFixture.h"

#include "tests/support/EditorTestBench.h"

#include <vector>

namespace
{

using qs::test::makeMouseEvent;

// These are the ids that setNa and getNa take. They are plain numbers here, so a renumbered
// parameter has to be changed in this list too.
constexpr int menuBarIsConnectedId = 0;
constexpr int menuBarHintDescriptionId = 11;
constexpr int menuBarNonAutomatableHintId = 13;
constexpr int menuBarBrightnessId = 18;
constexpr int menuBarChooserId = 468;
constexpr int menuBarPoweredByDcId = 508;

class MainMenuBar : public qs::test::EditorFixture
{
protected:
    // Must be in place before the first click, since the tests count menus and read their items
    // from this record.
    MainMenuBar()
    {
        bar().showMenu = [this] (juce::PopupMenu& menu, juce::Component& target) { shown.push_back ({ &menu, &target }); };
    }

    Dwis_MenuBar& bar() { return editor->getMenuBar(); }

    static void click (juce::Component& c)
    {
        c.mouseDown (makeMouseEvent (c, { 3.0f, 3.0f }));
        c.mouseUp (makeMouseEvent (c, { 3.0f, 3.0f }));
    }

    // Both pointers are borrowed. Reopening the version menu builds a new one, so read an entry's
    // menu before the next opening.
    struct Shown
    {
        juce::PopupMenu* menu;
        juce::Component* target;
    };

    std::vector<Shown> shown;
};

} // namespace

TEST_F (MainMenuBar, TheVersionPopupHoldsOneItemThatCannotBeChosen)
{
    click (bar().getButton (juce::QsMainMenu::logoButton));
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].target, &bar().getButton (juce::QsMainMenu::logoButton));

    std::vector<juce::PopupMenu::Item> items;

    for (juce::PopupMenu::MenuItemIterator it (*shown[0].menu); it.next();)
        items.push_back (it.getItem());

    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].text, "Plugin version: 1.0.4 build-11-30");
    EXPECT_EQ (items[0].itemID, 100);
    EXPECT_FALSE (items[0].isEnabled);
    EXPECT_FALSE (items[0].isTicked);

    // Every opening builds a new menu.
    click (bar().getButton (juce::QsMainMenu::logoButton));
    EXPECT_EQ (shown.size(), 2u);
    EXPECT_EQ (bar().getVersionMenu(), shown[1].menu);
}

TEST_F (MainMenuBar, TheBrightnessSliderWritesItsParameterUpToItsCap)
{
    auto& slider = bar().getBrightnessSlider();

    struct Case
    {
        bool connected, onDc;
        double moved, shown, stored;
    };

    // No unit: up to 100; a unit on USB power: at most 40; on its DC supply: 100 again.
    for (const auto& c : { Case { false, false, 90.0, 90.0, 90.0 }, Case { true, false, 70.0, 40.0, 40.0 },
                           Case { true, false, 25.0, 25.0, 25.0 }, Case { true, true, 70.0, 70.0, 70.0 } })
    {
        // The cap depends on both flags, so both are set before the slider moves. In the second
        // row the cap is 40, so a move to 70 ends at 40 in the slider and in the parameter; in the
        // fourth, DC power lifts the cap and 70 passes unchanged.
        setNa (menuBarPoweredByDcId, c.onDc);
        setNa (menuBarIsConnectedId, c.connected);
        // The synchronous notification makes the slider's change handling run inside this call, so
        // the parameter can be read right after it.
        slider.setValue (c.moved, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (slider.getValue(), c.shown) << c.connected << c.onDc << c.moved;
        EXPECT_DOUBLE_EQ (static_cast<double> (getNa (menuBarBrightnessId)), c.stored) << c.connected << c.onDc << c.moved;
    }

    // A stored value above the cap stays stored; only the slider shows the cap.
    setNa (menuBarPoweredByDcId, false);
    // The last row left the unit connected, so taking away DC power brings the cap of 40 back.
    // This write comes from outside the slider and is therefore not cut down.
    setNa (menuBarBrightnessId, 80.0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 40.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (getNa (menuBarBrightnessId)), 80.0);
    EXPECT_FLOAT_EQ (bar().getMaxBrightness(), 40.0f);
    // Raising the cap shows the stored 80 again, which would be lost if the capped 40 had been
    // written back.
    setNa (menuBarPoweredByDcId, true);
    EXPECT_DOUBLE_EQ (slider.getValue(), 80.0);

    // Its text: the rounded value with " %"; a typed text that does not evaluate changes nothing.
    EXPECT_EQ (slider.getTextFromValue (40.0), "40 %");
    // A tie goes to the even neighbour, so 42.5 gives 42 and not 43.
    EXPECT_EQ (slider.getTextFromValue (42.5), "42 %");
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("55%"), 55.0);
    // The fallback is the current value, 80 at this point, and not zero.
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("bright"), slider.getValue());
    EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), 50.0);
}

TEST_F (MainMenuBar, TheChooserButtonMirrorsItsParameterAndNamesItForTheHint)
{
    auto& button = bar().getChooserButton();
    setNa (menuBarChooserId, true);
    EXPECT_TRUE (button.getToggleState());
    setNa (menuBarChooserId, false);
    EXPECT_FALSE (button.getToggleState());

    button.mouseEnter (makeMouseEvent (button, { 2.0f, 2.0f }));
    EXPECT_EQ (static_cast<int> (getNa (menuBarNonAutomatableHintId)), menuBarChooserId);
    button.mouseExit (makeMouseEvent (button, { 2.0f, 2.0f }));
    EXPECT_EQ (static_cast<int> (getNa (menuBarNonAutomatableHintId)), -1);

    // The parameter was left false above, so one click has to turn it on, and the button state
    // follows.
    click (button);
    EXPECT_TRUE (static_cast<bool> (getNa (menuBarChooserId)));
    EXPECT_TRUE (button.getToggleState());

    // Unlike the chooser button, which reports its id, the USB button puts its finished text
    // straight into the description parameter.
    auto& usb = bar().getUsbButton();
    usb.mouseEnter (makeMouseEvent (usb, { 2.0f, 2.0f }));
    EXPECT_EQ (getNa (menuBarHintDescriptionId).toString(), Dwis_MenuBar::usbHintText);
    usb.mouseExit (makeMouseEvent (usb, { 2.0f, 2.0f }));
    EXPECT_EQ (getNa (menuBarHintDescriptionId).toString(), "");
}

TEST_F (MainMenuBar, ShowsLogoSliderChooserAndUsbOnlyAndLaysThemOutFromItsHeight)
{
    for (const auto scale : { 1.0, 2.0 })
    {
        setNa (7, scale);
        const int h = bar().getHeight();
        ASSERT_EQ (h, juce::roundToInt (25 * scale));

        for (auto* control : bar().getUnusedControls())
        {
            EXPECT_FALSE (control->isVisible());
            EXPECT_EQ (control->getParentComponent(), nullptr);
        }

        // The layout unit is 10 at height 25 and 20 at height 50.
        const int a = juce::roundToInt (0.4 * h);
        const auto& usb = bar().getUsbButton();
        EXPECT_EQ (usb.getX(), static_cast<int> (bar().getWidth() - 1.2f * static_cast<float> (h)));
        // The gap of 10 pixels does not scale: the chooser starts 35 pixels left of the USB button
        // at height 25 and 60 at height 50.
        EXPECT_EQ (bar().getChooserButton().getBounds(), juce::Rectangle<int> (usb.getX() - h - 10, 0, h, h));
        // At height 25 the slider starts 110 pixels right of the reset button, at y 7, and
        // measures 160 by 10. The reset button is not among the four children counted below, yet
        // it must keep its bounds because the slider is placed from them.
        EXPECT_EQ (bar().getBrightnessSlider().getBounds(),
                   juce::Rectangle<int> (bar().getButton (juce::QsMainMenu::resetButton).getRight() + 11 * a, (h - a) / 2, 16 * a, a));
        EXPECT_TRUE (bar().getBrightnessSlider().isVisible());
        EXPECT_EQ (bar().getChildren().size(), 4); // logo, USB, chooser button, slider
    }
}

TEST_F (MainMenuBar, TheDeviceSelectorCommandOpensTheSelectorOnlyOnce)
{
    juce::QsCommand command (juce::Identifier ("showDeviceSelector"));
    juce::QsCommand other (juce::Identifier ("paste"));

    EXPECT_TRUE (bar().handleCommand (command));
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].target, &bar().getUsbButton());
    EXPECT_EQ (shown[0].menu->getNumItems(), 0); // no unit: an empty selector

    // A repeated command still counts as handled, but no second menu is recorded.
    EXPECT_TRUE (bar().handleCommand (command));
    EXPECT_EQ (shown.size(), 1u);
    EXPECT_FALSE (bar().handleCommand (other));

    // The processor's own post reaches the bar through its command queue.
    std::unique_ptr<juce::QsCommand> posted = std::make_unique<juce::QsCommand> (juce::Identifier ("showDeviceSelector"));
    processor.postCommand (posted);
    // The queue is emptied from the message loop, so its count shows that the command was taken.
    // The selector opened above is still in use, which is why the menu count stays at one.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return processor.getNumQueuedCommands() == 0; }));
    EXPECT_EQ (shown.size(), 1u);
}
