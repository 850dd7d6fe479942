// The time picker in a real window on the display, driven by the display's own pointer and keyboard:
// a click opens its bubble inside the window, wherever the picker sits and at the editor's scales; the
// bubble's "+" and "-" buttons and the keys change the value; Escape closes the bubble.

#include "Dialwise/widgets/QsTimePicker.h"

#include "tests/support/TestSupport.h"
#include "tests/support/XTestTools.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

constexpr const char* timePickerWindowName = "Time Picker Test Window";

/** A window standing for the editor: an 800 x 480 panel at the scale, with a picker in it. */
struct TimePickerTestWindow final : public juce::Component
{
    explicit TimePickerTestWindow (float scale)
    {
        setName (timePickerWindowName);
        panel.setTransform (juce::AffineTransform::scale (scale));
        panel.setBounds (0, 0, 800, 480);
        panel.addAndMakeVisible (picker);
        addAndMakeVisible (panel);
        picker.onChange = [this] (int value) { notified.push_back (value); };
        setBounds (60, 60, juce::roundToInt (800 * scale), juce::roundToInt (480 * scale));
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF2A2A30)); }

    juce::Component panel;
    juce::QsTimePicker picker;
    std::vector<int> notified;
};

juce::Button* timePickerSliderButton (juce::Slider& slider, const juce::String& text)
{
    for (auto* child : slider.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;

    return nullptr;
}

class QsTimePickerX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qs::test::hasTestDisplay())
            GTEST_SKIP() << qs::test::noTestDisplayMessage();

        qs::test::xdotool ({ "mousemove", "5", "1075" });
    }

    void TearDown() override
    {
        qs::test::xdotool ({ "mousemove", "5", "1075" });
        window.reset();
        qs::test::pumpPendingMessages();
    }

    void openWindow (float scale)
    {
        window = std::make_unique<TimePickerTestWindow> (scale);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }));
    }

    void key (const char* name) { qs::test::xdotool ({ "key", name }); }

    std::unique_ptr<TimePickerTestWindow> window;
};

} // namespace

TEST_F (QsTimePickerX11, AClickOpensTheBubbleInsideTheEditorNearEveryEdgeAndItsButtonsAndEscapeWork)
{
    struct Case
    {
        float scale;
        juce::Rectangle<int> picker;
    };

    const Case cases[] = {
        { 1.0f, { 0, 0, 100, 40 } },     { 1.0f, { 700, 0, 100, 40 } },   { 1.0f, { 0, 440, 100, 40 } },
        { 1.0f, { 700, 440, 100, 40 } }, { 1.0f, { 350, 430, 100, 40 } }, { 1.0f, { 0, 220, 100, 40 } },
        { 2.0f, { 700, 440, 100, 40 } }, { 2.0f, { 0, 0, 100, 40 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.picker.toString() + " at " + juce::String (c.scale));
        openWindow (c.scale);
        auto& picker = window->picker;
        picker.setBounds (c.picker);
        picker.setMinuteOfDay (23 * 60 + 59, false);

        ASSERT_TRUE (qs::test::clickAt (picker, picker.getLocalBounds().getCentre()));
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return picker.isPopupOpen() && picker.getPopup()->isShowing(); }));

        auto* popup = picker.getPopup();
        const auto bubble = popup->getBubbleBox();
        EXPECT_TRUE (window->panel.getLocalBounds().reduced (4).contains (bubble)) << bubble.toString();
        EXPECT_FALSE (bubble.intersects (picker.getBounds())) << bubble.toString();
        EXPECT_EQ (bubble.getHeight(), 80);

        // "+" on the minutes: 23:59 becomes 24:00 on the field at once.
        auto* plus = timePickerSliderButton (popup->getEditor().getMinuteSlider(), "+");
        ASSERT_NE (plus, nullptr);
        ASSERT_TRUE (qs::test::clickAt (*plus, plus->getLocalBounds().getCentre()));
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return picker.getMinuteOfDay() == 1440; }));
        EXPECT_EQ (picker.getTimeText(), "24:00");

        // "-" on the hours: 23:00. A button held down repeats its step, and a busy program may see
        // the release late, so the value may go on down from there.
        auto* minus = timePickerSliderButton (popup->getEditor().getHourSlider(), "-");
        ASSERT_NE (minus, nullptr);
        ASSERT_TRUE (qs::test::clickAt (*minus, minus->getLocalBounds().getCentre()));
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return window->notified.size() >= 2; }));
        EXPECT_EQ (window->notified[0], 1440);
        EXPECT_EQ (window->notified[1], 23 * 60);

        // The bubble has the keyboard focus: Escape closes it.
        key ("Escape");
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! picker.isPopupOpen(); }));
        EXPECT_EQ (window->panel.getNumChildComponents(), 1);

        qs::test::xdotool ({ "mousemove", "5", "1075" });
        window.reset();
    }
}

TEST_F (QsTimePickerX11, KeysOnTheFocusedPickerStepItAndReturnOpensTheBubble)
{
    openWindow (1.0f);
    auto& picker = window->picker;
    picker.setBounds (510, 110, 100, 40);
    picker.setMinuteOfDay (23 * 60 + 30, false);

    // The pointer in the window gives it the display's keyboard. A click opens the bubble, a click
    // beside it (the bubble's layer covers the whole panel) closes it; then the picker takes the focus.
    ASSERT_TRUE (qs::test::clickAt (picker, picker.getLocalBounds().getCentre()));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return picker.isPopupOpen(); }));
    ASSERT_TRUE (qs::test::clickAt (window->panel, { 20, 460 }));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! picker.isPopupOpen(); }));
    picker.grabKeyboardFocus();
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return picker.hasKeyboardFocus (false); }));

    struct Step
    {
        const char* key;
        int value;
    };

    // Page up at 23:30 goes round to 00:30 and page down back.
    for (const auto& step : { Step { "Prior", 30 }, Step { "Next", 23 * 60 + 30 }, Step { "Down", 23 * 60 + 29 },
                              Step { "Up", 23 * 60 + 30 } })
    {
        SCOPED_TRACE (step.key);
        key (step.key);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return picker.getMinuteOfDay() == step.value; }));
    }

    // From 23:00 page up gives 24:00.
    picker.setMinuteOfDay (23 * 60, false);
    key ("Prior");
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return picker.getMinuteOfDay() == 1440; }));
    EXPECT_EQ (picker.getTimeText(), "24:00");

    // Shift with a key leaves it to others.
    key ("shift+Up");
    key ("Return");
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return picker.isPopupOpen(); }));
    EXPECT_EQ (picker.getMinuteOfDay(), 1440);
    EXPECT_EQ (picker.getPopup()->getEditor().getValue(), 1440);

    key ("Escape");
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! picker.isPopupOpen(); }));
}
