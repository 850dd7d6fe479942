/*
 * Drives the time picker, its pop-up and the pop-up's editor through direct calls, without a
 * window on the display. Most tests build a panel with a picker in it, set a start value silently,
 * act, and then compare the value with the list of notifications. One wrapping rule runs through
 * the cases: a minute count is folded into one day of 1440 minutes, but exactly 1440 stays as
 * 24:00. Button presses and dismissals arrive through the message loop, so those tests pump it
 * before they check the outcome. The later tests cover the bubble's geometry, the editor's layout
 * and the painted pixels.
 */
#include "Dialwise/widgets/QsTimePicker.h"

#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{

/** The panel a picker sits in, with the picker at `pickerBounds`. */
struct TimePickerTestPanel
{
    // The default place leaves room for the whole bubble below the picker: its bottom is at 150,
    // and the bubble then takes 156 to 236 of the 480 pixels.
    explicit TimePickerTestPanel (juce::Rectangle<int> pickerBounds = { 510, 110, 100, 40 }, int width = 800, int height = 480)
    {
        // The panel is not put on the desktop, so events have to be handed to the components by
        // direct calls.
        panel.setBounds (0, 0, width, height);
        panel.addAndMakeVisible (picker);
        picker.setBounds (pickerBounds);
        // The callback holds a pointer to this struct, so the rig must stay where it was built for
        // as long as the picker may notify.
        picker.onChange = [this] (int value) { notified.push_back (value); };
    }

    // Declared before the picker so that it is destroyed after it: the picker leaves a panel that
    // still exists.
    juce::Component panel;
    juce::QsTimePicker picker;
    std::vector<int> notified;
};

// Does no wrapping or range check, so 24:00 comes out as 1440 and stays distinct from 00:00, which
// is 0.
int timePickerHm (int hours, int minutes)
{
    return hours * 60 + minutes;
}

/** The slider's "+" or "-" button, pressed as a click does; the press reaches the slider when the
    message loop delivers it. */
void pressTimePickerSliderButton (juce::Slider& slider, bool increment)
{
    // The slider offers no access to its buttons, so they are found among its children by type and
    // text. If none matches, the failure is recorded but the calling test goes on.
    for (auto* child : slider.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == (increment ? "+" : "-"))
        {
            button->triggerClick();
            qs::test::pumpPendingMessages();
            return;
        }

    ADD_FAILURE() << "no " << (increment ? "+" : "-") << " button";
}

} // namespace

// Two results need care: 2880 becomes 0 although it is a multiple of 1440, because just the one
// exact value 1440 means 24:00, and negative input counts back from midnight, so -1 is 1439. For
// example, 2000 - 1440 = 560, which is 09:20. The int limits show that the folding itself must not
// overflow: the smallest int leaves a remainder of -128, and 1440 - 128 = 1312.
TEST (QsTimePicker, TakesMinutesRoundTheClockWith24HoursAsAValueOfItsOwn)
{
    struct Case
    {
        int minutes;
        int value;
        const char* text;
    };

    const Case cases[] = {
        { 720, 720, "12:00" },   { 5, 5, "00:05" },       { 0, 0, "00:00" },       { 1439, 1439, "23:59" },
        { 1440, 1440, "24:00" }, { 1441, 1, "00:01" },    { -1, 1439, "23:59" },   { 2000, 560, "09:20" },
        { -1440, 0, "00:00" },   { 2880, 0, "00:00" },    { std::numeric_limits<int>::min(), 1312, "21:52" },
        { std::numeric_limits<int>::max(), 127, "02:07" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.minutes);
        // A fresh picker for each case, so that a value left by the case before can't pass for the
        // right one.
        juce::QsTimePicker picker;
        picker.setMinuteOfDay (c.minutes, false);
        EXPECT_EQ (picker.getMinuteOfDay(), c.value);
        EXPECT_EQ (picker.getTimeText(), c.text);
    }
}

TEST (QsTimePicker, NotifiesOnlyARealChangeWhenAsked)
{
    TimePickerTestPanel rig;
    // The silent call comes first so that the next one, which asks for a notification, meets an
    // unchanged value and must stay quiet.
    rig.picker.setMinuteOfDay (1440, false);
    rig.picker.setMinuteOfDay (1440, true);
    rig.picker.setMinuteOfDay (30, true);
    // 1470 - 1440 = 30, so the comparison with the old value has to be made after wrapping;
    // comparing the raw numbers would notify a second time.
    rig.picker.setMinuteOfDay (1470, true); // is 30 again
    // A real change, but made without asking for a notification: the value moves to 0 and the list
    // keeps its single entry.
    rig.picker.setMinuteOfDay (0, false);

    EXPECT_EQ (rig.notified, std::vector<int> { 30 });
    EXPECT_EQ (rig.picker.getMinuteOfDay(), 0);
}

// Up and down add or take 1 minute, page up and page down 60, and the sum is wrapped like a value
// that is set. So 23:00 plus an hour lands exactly on 1440 and stays 24:00, while 23:30 plus an
// hour is 1470 and becomes 00:30. From 24:00 one minute up is 1441, which is 00:01.
TEST (QsTimePicker, KeysStepMinutesAndHoursRoundTheClockAndLeaveModifiedKeysAlone)
{
    using juce::KeyPress;
    using juce::ModifierKeys;

    struct Case
    {
        int from;
        KeyPress key;
        int to;
        // What keyPressed has to return. JUCE offers a key that was not consumed to the parent
        // components, so false is what lets others use it.
        bool consumed;
    };

    const Case cases[] = {
        { timePickerHm (0, 0), KeyPress (KeyPress::downKey), timePickerHm (23, 59), true },
        { timePickerHm (0, 30), KeyPress (KeyPress::pageDownKey), timePickerHm (23, 30), true },
        { timePickerHm (23, 30), KeyPress (KeyPress::pageUpKey), timePickerHm (0, 30), true },
        { timePickerHm (23, 59), KeyPress (KeyPress::upKey), timePickerHm (24, 0), true },
        { timePickerHm (23, 0), KeyPress (KeyPress::pageUpKey), timePickerHm (24, 0), true },
        { timePickerHm (24, 0), KeyPress (KeyPress::upKey), timePickerHm (0, 1), true },
        { timePickerHm (24, 0), KeyPress (KeyPress::downKey), timePickerHm (23, 59), true },
        { timePickerHm (24, 0), KeyPress (KeyPress::pageDownKey), timePickerHm (23, 0), true },
        { timePickerHm (10, 0), KeyPress (KeyPress::upKey, ModifierKeys::shiftModifier, 0), timePickerHm (10, 0), false },
        { timePickerHm (10, 0), KeyPress (KeyPress::downKey, ModifierKeys::ctrlModifier, 0), timePickerHm (10, 0), false },
        { timePickerHm (10, 0), KeyPress (KeyPress::pageUpKey, ModifierKeys::altModifier, 0), timePickerHm (10, 0), false },
        { timePickerHm (10, 0), KeyPress (KeyPress::returnKey, ModifierKeys::shiftModifier, 0), timePickerHm (10, 0), false },
        { timePickerHm (10, 0), KeyPress ('a'), timePickerHm (10, 0), false },
        { timePickerHm (10, 0), KeyPress (KeyPress::leftKey), timePickerHm (10, 0), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " " + c.key.getTextDescription());
        TimePickerTestPanel rig;
        rig.picker.setMinuteOfDay (c.from, false);

        // Called directly, so no keyboard focus is needed and the result is there when the call
        // returns.
        EXPECT_EQ (rig.picker.keyPressed (c.key), c.consumed);
        EXPECT_EQ (rig.picker.getMinuteOfDay(), c.to);
        // The whole list is compared, so a second notification for one key would fail as well as a
        // missing one.
        EXPECT_EQ (rig.notified, c.to != c.from ? std::vector<int> { c.to } : std::vector<int> {});
        // This matters for Return with shift among the cases: plain Return opens the pop-up, and
        // with the modifier it must not.
        EXPECT_FALSE (rig.picker.isPopupOpen());
    }
}

TEST (QsTimePicker, ReturnSpaceAndAClickOpenThePopupOverTheWholeParent)
{
    // 0 is Return, 1 is space and 2 is a mouse press on the middle of the picker.
    for (const auto opener : { 0, 1, 2 })
    {
        SCOPED_TRACE (opener);
        TimePickerTestPanel rig;
        rig.picker.setMinuteOfDay (timePickerHm (8, 0), false);

        if (opener == 0)
            EXPECT_TRUE (rig.picker.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        else if (opener == 1)
            EXPECT_TRUE (rig.picker.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
        else
            rig.picker.mouseDown (qs::test::makeMouseEvent (rig.picker, { 50.0f, 20.0f }));

        auto* popup = rig.picker.getPopup();
        // An assertion rather than an expectation, because the lines below use the pointer.
        ASSERT_NE (popup, nullptr);
        EXPECT_EQ (popup->getParentComponent(), &rig.panel);
        EXPECT_EQ (popup->getBounds(), rig.panel.getLocalBounds());
        // JUCE draws the last child in front, so the pop-up lies over the picker and whatever else
        // the parent holds.
        EXPECT_EQ (rig.panel.getChildren().getLast(), popup);
        // The anchor is in the parent's coordinates. These are also the pop-up's own, since it
        // fills the parent from its top left corner.
        EXPECT_EQ (popup->getAnchor(), rig.picker.getBounds());
        EXPECT_EQ (popup->getEditor().getValue(), timePickerHm (8, 0));

        // It follows its parent's size.
        rig.panel.setSize (700, 400);
        EXPECT_EQ (popup->getBounds(), rig.panel.getLocalBounds());
    }
}

// Runs the whole chain: button, slider, editor, picker, callback. The hour buttons move by 60
// minutes whatever the minute step is. With a step of 1 the editor goes round in both directions;
// with 5 it goes round upwards (24:00 + 5 = 1445, which is 00:05) but stops at 00:00 on the way
// down.
TEST (QsTimePicker, TheEditorStepsRoundTheClockAndEveryStepReachesThePickerAtOnce)
{
    struct Case
    {
        // The picker's minute step in minutes, not the size of the press: an hour button still
        // moves by 60.
        int step;
        int from;
        bool hours;
        bool increment;
        int to;
    };

    const Case cases[] = {
        { 1, timePickerHm (10, 59), false, true, timePickerHm (11, 0) },
        { 1, timePickerHm (23, 59), false, true, timePickerHm (24, 0) },
        { 1, timePickerHm (24, 0), false, true, timePickerHm (0, 1) },
        { 1, timePickerHm (11, 0), false, false, timePickerHm (10, 59) },
        { 1, timePickerHm (0, 0), false, false, timePickerHm (23, 59) },
        { 1, timePickerHm (24, 0), false, false, timePickerHm (23, 59) },
        { 1, timePickerHm (0, 30), true, false, timePickerHm (23, 30) },
        { 1, timePickerHm (23, 30), true, true, timePickerHm (0, 30) },
        { 1, timePickerHm (23, 0), true, true, timePickerHm (24, 0) },
        { 1, timePickerHm (24, 0), true, true, timePickerHm (1, 0) },
        { 1, timePickerHm (24, 0), true, false, timePickerHm (23, 0) },
        { 5, timePickerHm (10, 55), false, true, timePickerHm (11, 0) },
        { 5, timePickerHm (23, 55), false, true, timePickerHm (24, 0) },
        { 5, timePickerHm (24, 0), false, true, timePickerHm (0, 5) },
        { 5, timePickerHm (0, 15), false, false, timePickerHm (0, 10) },
        { 5, timePickerHm (23, 0), true, true, timePickerHm (24, 0) },
        // With steps of 5 nothing goes below 0.
        { 5, timePickerHm (0, 0), false, false, timePickerHm (0, 0) },
        { 5, timePickerHm (0, 0), true, false, timePickerHm (0, 0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.step) + " " + juce::String (c.from) + (c.hours ? " hours " : " minutes ")
                      + (c.increment ? "+" : "-"));
        TimePickerTestPanel rig;
        rig.picker.setMinuteStep (c.step);
        rig.picker.setMinuteOfDay (c.from, false);
        rig.picker.showPopup();
        // The editor belongs to the pop-up, so this reference holds just as long as the pop-up
        // stays open.
        auto& editor = rig.picker.getPopup()->getEditor();

        pressTimePickerSliderButton (c.hours ? editor.getHourSlider() : editor.getMinuteSlider(), c.increment);

        EXPECT_EQ (editor.getValue(), c.to);
        EXPECT_EQ (rig.picker.getMinuteOfDay(), c.to);
        // The cases that stop at 00:00 have equal start and end values and so expect no
        // notification at all.
        EXPECT_EQ (rig.notified, c.to != c.from ? std::vector<int> { c.to } : std::vector<int> {});
        EXPECT_TRUE (rig.picker.isPopupOpen());
    }
}

// The cases share one pop-up and build on one another, so their order matters. From 23:00, hour 7
// gives 07:00 and minute 45 gives 07:45. Hour 24 then makes 24 * 60 + 45 = 1485, which wraps to
// 00:45. Text without a number counts as 0 and gives 00:00, "+24" gives exactly 24:00, and minute
// -1 from there is 1439, or 23:59.
TEST (QsTimePicker, TypedNumbersAreReadLikeSteps)
{
    TimePickerTestPanel rig;
    rig.picker.setMinuteOfDay (timePickerHm (23, 0), false);
    rig.picker.showPopup();
    auto& editor = rig.picker.getPopup()->getEditor();

    struct Case
    {
        bool hours;
        const char* typed;
        int to;
    };

    // Typed text: leading spaces and a sign, then digits; the rest is ignored.
    const Case cases[] = {
        { true, " 7", timePickerHm (7, 0) },   { false, "45min", timePickerHm (7, 45) }, { true, "24", timePickerHm (0, 45) },
        { false, "x", timePickerHm (0, 0) },   { true, "+24", timePickerHm (24, 0) },    { false, "-1", timePickerHm (23, 59) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        auto& slider = c.hours ? editor.getHourSlider() : editor.getMinuteSlider();
        // Goes the way of typed text, through the slider's own parser, and notifies synchronously,
        // so the picker is up to date on the next line without pumping messages.
        slider.setValue (slider.getValueFromText (c.typed), juce::sendNotificationSync);
        EXPECT_EQ (rig.picker.getMinuteOfDay(), c.to);
        // The slider must show the wrapped time and not what was typed: after "-1" the minute
        // slider reads 59. Both parts are padded to two digits, and 24:00 splits into 24 and 00.
        EXPECT_EQ (slider.getTextFromValue (slider.getValue()), juce::String (c.hours ? c.to / 60 : c.to % 60).paddedLeft ('0', 2));
    }
}

TEST (QsTimePicker, ThePopupClosesOnASecondClickOnEscapeOnAClickBesideTheEditorAndWithItsPicker)
{
    {
        // A second click on the picker closes it, keeping the value.
        TimePickerTestPanel rig;
        rig.picker.setMinuteOfDay (timePickerHm (6, 15), false);
        rig.picker.mouseDown (qs::test::makeMouseEvent (rig.picker, { 10.0f, 10.0f }));
        ASSERT_TRUE (rig.picker.isPopupOpen());
        rig.picker.mouseDown (qs::test::makeMouseEvent (rig.picker, { 10.0f, 10.0f }));
        EXPECT_FALSE (rig.picker.isPopupOpen());
        // Only the picker is left in the panel, so the pop-up was removed and not just hidden.
        EXPECT_EQ (rig.panel.getNumChildComponents(), 1);
        EXPECT_EQ (rig.picker.getMinuteOfDay(), timePickerHm (6, 15));
        EXPECT_TRUE (rig.notified.empty());
    }

    for (const auto how : { 0, 1, 2 })
    {
        // Escape or a click beside the editor: closed later, never inside the pop-up's own handler.
        SCOPED_TRACE (how);
        TimePickerTestPanel rig;
        rig.picker.showPopup();
        auto* popup = rig.picker.getPopup();

        // 0 is Escape, 1 is a press in the pop-up's corner, away from the bubble, and 2 is Escape
        // with shift, which must be refused and leave the pop-up open.
        if (how == 0)
            EXPECT_TRUE (popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        else if (how == 1)
            popup->mouseDown (qs::test::makeMouseEvent (*popup, { 5.0f, 5.0f }));
        else
            EXPECT_FALSE (popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));

        // Still open until messages are delivered. Closing it at once would delete the pop-up
        // while its own handler is running.
        EXPECT_TRUE (rig.picker.isPopupOpen());
        qs::test::pumpPendingMessages();
        EXPECT_EQ (rig.picker.isPopupOpen(), how == 2);
    }

    {
        // A dismissal that arrives after the picker has opened a new pop-up leaves the new one open.
        TimePickerTestPanel rig;
        rig.picker.showPopup();
        // This only queues the dismissal; the messages are pumped after the second showPopup, so
        // it arrives when another pop-up is in place.
        rig.picker.getPopup()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        rig.picker.showPopup();
        qs::test::pumpPendingMessages();
        EXPECT_TRUE (rig.picker.isPopupOpen());
    }

    {
        // A picker taken out of its panel, or a panel that goes first, takes its pop-up along.
        TimePickerTestPanel rig;
        rig.picker.showPopup();
        rig.panel.removeChildComponent (&rig.picker);
        EXPECT_FALSE (rig.picker.isPopupOpen());
        // No child at all: the pop-up was a child of the panel, not of the picker, so it has to be
        // removed separately when the picker goes.
        EXPECT_EQ (rig.panel.getNumChildComponents(), 0);

        // Held by pointer so that the panel can be destroyed before the picker, the reverse of the
        // order in the rig.
        auto panel = std::make_unique<juce::Component>();
        panel->setSize (400, 300);
        juce::QsTimePicker picker;
        panel->addAndMakeVisible (picker);
        picker.setBounds (10, 10, 100, 40);
        picker.showPopup();
        panel.reset();
        EXPECT_FALSE (picker.isPopupOpen());

        // A dismissal still on its way meets no picker.
        {
            TimePickerTestPanel gone;
            gone.picker.showPopup();
            gone.picker.getPopup()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        }
        // Delivers the dismissal after its picker and panel have been destroyed. No expectation
        // follows; the check is that the delivery reaches neither of them.
        qs::test::pumpPendingMessages();
    }
}

// The pop-up and its slider are fetched again after the step changes, because pointers taken from
// the earlier pop-up can't be relied on once it is reopened.
TEST (QsTimePicker, ANewMinuteStepReopensAnOpenPopupWithIt)
{
    TimePickerTestPanel rig;
    rig.picker.showPopup();
    EXPECT_EQ (rig.picker.getPopup()->getEditor().getMinuteSlider().getInterval(), 1.0);

    rig.picker.setMinuteStep (5);
    ASSERT_TRUE (rig.picker.isPopupOpen());
    EXPECT_EQ (rig.picker.getPopup()->getEditor().getMinuteSlider().getInterval(), 5.0);
    // A minimum of 0 is what makes "-" at 00:00 stay there with a step of 5.
    EXPECT_EQ (rig.picker.getPopup()->getEditor().getMinuteSlider().getMinimum(), 0.0);
}

// The bubble is 216 x 80, keeps 4 pixels from the parent's edges and 6 from the picker, and goes
// below if it fits there. With the picker at y 350, it spans 390 + 6 = 396 to 476, exactly the
// limit of 480 - 4. At y 355 it would end at 481, so it goes above, from 355 - 86 = 269 to 349.
TEST (QsTimePicker, TheBubbleStaysInsideTheParentNearEveryEdgeWithoutCoveringThePicker)
{
    const juce::Rectangle<int> parent (0, 0, 800, 480);

    struct Case
    {
        juce::Rectangle<int> anchor;
        bool above;
    };

    const Case cases[] = {
        { { 0, 0, 100, 40 }, false },     { { 350, 0, 100, 40 }, false },   { { 700, 0, 100, 40 }, false },
        { { 0, 220, 100, 40 }, false },   { { 700, 220, 100, 40 }, false }, { { 350, 220, 100, 40 }, false },
        { { 0, 440, 100, 40 }, true },    { { 350, 440, 100, 40 }, true },  { { 700, 440, 100, 40 }, true },
        // The last place with the whole bubble below inside the margin, and the first without room.
        { { 350, 350, 100, 40 }, false }, { { 350, 355, 100, 40 }, true },  { { 510, 110, 100, 40 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.anchor.toString());
        const auto box = juce::QsTimeOfDayPopup::bubbleBoxFor (c.anchor, parent.getWidth(), parent.getHeight());

        EXPECT_EQ (box.getWidth(), 216);
        EXPECT_EQ (box.getHeight(), 80);
        EXPECT_TRUE (parent.reduced (4).contains (box));
        EXPECT_FALSE (box.intersects (c.anchor));
        // 86 is the bubble's height of 80 and the gap of 6.
        EXPECT_EQ (box.getY(), c.above ? c.anchor.getY() - 86 : c.anchor.getBottom() + 6);
    }

    // A parent smaller than the bubble: the bubble fills it but for the margin.
    EXPECT_EQ (juce::QsTimeOfDayPopup::bubbleBoxFor ({ 10, 10, 60, 20 }, 150, 60), juce::Rectangle<int> (4, 4, 142, 52));
    // Margins of 4 on both sides need more than 6 pixels, so the size stops at 0 instead of
    // becoming -2.
    EXPECT_EQ (juce::QsTimeOfDayPopup::bubbleBoxFor ({ 10, 10, 60, 20 }, 6, 6), juce::Rectangle<int> (4, 4, 0, 0));

    // The pop-up puts its editor in the bubble: 200 x 64 inside the margin of 8.
    for (const auto& c : cases)
    {
        // The same cases through a real pop-up, which must agree with the static calculation; 800
        // x 480 is the rig's default size.
        TimePickerTestPanel rig (c.anchor);
        rig.picker.showPopup();
        auto* popup = rig.picker.getPopup();
        const auto box = juce::QsTimeOfDayPopup::bubbleBoxFor (c.anchor, 800, 480);
        EXPECT_EQ (popup->getBubbleBox(), box);
        EXPECT_EQ (popup->getEditor().getBounds(), box.reduced (8));
    }
}

TEST (QsTimePicker, TheBubblesNotchPointsAtThePickerFromBelowAndFromAbove)
{
    struct Case
    {
        juce::Rectangle<int> anchor;
        bool above;
    };

    // Under the picker, above it at the parent's bottom edge, and above it in a corner, where the
    // bubble is moved sideways to stay inside.
    const Case cases[] = { { { 350, 220, 100, 40 }, false }, { { 0, 0, 100, 40 }, false }, { { 350, 440, 100, 40 }, true },
                           { { 700, 440, 100, 40 }, true },  { { 350, 355, 100, 40 }, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.anchor.toString());
        TimePickerTestPanel rig (c.anchor);
        rig.picker.showPopup();
        const auto& popup = *rig.picker.getPopup();
        const auto box = popup.getBubbleBox().toFloat();
        const auto& bubble = popup.getBubble();
        // The notch is looked for at the middle of the bubble, also where the bubble was moved
        // sideways.
        const auto middle = box.getCentreX();

        // The notch stands out of the edge that faces the picker, and out of no other.
        const auto inNotchAbove = bubble.contains (middle, box.getY() - 6.0f);
        // The gap to the picker is 6 pixels, so both points lie level with the picker's facing
        // edge when the bubble is on that side: the notch has to bridge the whole gap.
        const auto inNotchBelow = bubble.contains (middle, box.getBottom() + 6.0f);
        EXPECT_EQ (inNotchAbove, ! c.above);
        EXPECT_EQ (inNotchBelow, c.above);

        // The bubble's other edge is flat.
        const auto bounds = bubble.getBounds();
        // The bounds include the notch, so they reach past the box on the picker's side and must
        // end exactly at the box on the other.
        EXPECT_FLOAT_EQ (c.above ? bounds.getY() : bounds.getBottom(), c.above ? box.getY() : box.getBottom());
    }
}

TEST (QsTimePicker, EditorLaysOutHoursColonAndMinutes)
{
    juce::QsTimeOfDayEditor editor (timePickerHm (9, 41), 1);
    editor.setBounds (0, 0, 200, 64);
    // Across, 8 + 86 = 94 and the minutes start at 106, which leaves 12 pixels for the colon and
    // again 8 at the right end. Down, 6 + 52 + 6 = 64.
    EXPECT_EQ (editor.getHourSlider().getBounds(), juce::Rectangle<int> (8, 6, 86, 52));
    EXPECT_EQ (editor.getMinuteSlider().getBounds(), juce::Rectangle<int> (106, 6, 86, 52));
    EXPECT_EQ (editor.getHourSlider().getTextFromValue (editor.getHourSlider().getValue()), "09");
    EXPECT_EQ (editor.getMinuteSlider().getTextFromValue (editor.getMinuteSlider().getValue()), "41");

    // A 24-hour value is 24 hours and no minutes.
    juce::QsTimeOfDayEditor whole (1440, 5);
    EXPECT_EQ (whole.getValue(), 1440);
    EXPECT_EQ (whole.getHourSlider().getValue(), 24.0);
}

TEST (QsTimePicker, PaintsTheFieldAndTheBubbleOverTheParentAtBothScales)
{
    // A plain, known colour behind everything, so that a pixel the pop-up leaves alone can be told
    // from one it paints.
    struct Backdrop final : public juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF336699)); }
    };

    Backdrop panel;
    panel.setBounds (0, 0, 400, 300);
    juce::QsTimePicker picker;
    panel.addAndMakeVisible (picker);
    picker.setBounds (100, 50, 100, 40);
    picker.setColour (juce::QsTimePicker::backgroundColourId, juce::Colour (0xFF00FF00));
    picker.showPopup();
    const auto box = picker.getPopup()->getBubbleBox();

    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto image = qs::test::renderComponent (panel, scale);
        // Takes a place in the panel's coordinates and reads the matching image pixel: (106, 70)
        // is read at (212, 140) at scale 2.
        const auto at = [&] (int x, int y) { return image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };

        // The field's own fill, inside its outline and left of its text.
        EXPECT_TRUE (qs::test::coloursClose (at (106, 70), juce::Colour (0xFF00FF00), 2));
        // The bubble's black margin beside the editor, and the parent beyond the bubble's shadow.
        EXPECT_EQ (at (box.getX() + 3, box.getCentreY()), juce::Colour (0xFF000000));
        // Compared exactly: the pop-up covers the whole panel but must not tint it out here. The
        // bubble ends at y 176, far from this point.
        EXPECT_EQ (at (390, 290), juce::Colour (0xFF336699));
    }
}
