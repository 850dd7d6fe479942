/*
 * Feeds hand-made mouse, wheel and text input to a kit slider and checks the value it ends on and
 * whether its reset gesture is armed. The fixture owns one slider, and the tests call its mouse
 * handlers directly, so each test has to issue press, drag, modifier change and release in the
 * order of a real gesture. The later tests apply `setupSliderRange` to a plain JUCE slider and to
 * one whose typed text passes through `evaluateValueText`, where a refused text keeps the current
 * value.
 */
#include "Dialwise/kit/QsSlider.h"

#include "Dialwise/kit/SliderRange.h"
#include "Dialwise/kit/ValueText.h"
#include "tests/support/EditorTestBench.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using juce::ModifierKeys;
using qs::test::makeMouseEvent;

/** Runs a block as if the plug-in had been loaded by the given wrapper. */
struct ScopedWrapperType
{
    // `std::exchange` installs the new type and hands back the old one in a single step, so scopes
    // can follow one another or nest and each puts back what it found.
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type)
        : previous (std::exchange (juce::PluginHostType::jucePlugInClientCurrentWrapperType, type))
    {
    }

    // The wrapper type is a static of JUCE's; left changed, it would decide the modifiers of
    // sliders in tests that run later in the same process.
    ~ScopedWrapperType() { juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous; }

    const juce::AudioProcessor::WrapperType previous;
};

/** A slider with a 0..100 range, default 50, starting at 10, as the kit sets them up. */
class QsSliderTest : public ::testing::Test
{
protected:
    QsSliderTest()
    {
        parent.setBounds (0, 0, 300, 100);
        parent.addAndMakeVisible (slider);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setBounds (0, 0, 200, 20);
        // Interval 0 and skew 1 make the range continuous and linear, so a dragged value is not
        // snapped. The range goes in before the value because `setValue` constrains to the range
        // in force.
        juce::setupSliderRange (slider, { 0.0, 100.0, 0.0, 1.0 }, 50.0);
        slider.setValue (10.0, juce::dontSendNotification);
    }

    // The left button is added to whatever modifiers the test names, as it is down during a drag.
    // The last point stays the same for every event and matches the x = 20 at which the tests
    // press.
    juce::MouseEvent at (float x, ModifierKeys mods, bool dragged = false)
    {
        return makeMouseEvent (slider, { x, 10.0f }, mods.withFlags (ModifierKeys::leftButtonModifier), 1, dragged, { 20.0f, 10.0f });
    }

    // Declared before the slider, so the slider is destroyed first and leaves a parent that still
    // exists.
    juce::Component parent;
    juce::QsSlider slider { "slider" };
};

TEST_F (QsSliderTest, ModifiersFollowThePluginFormat)
{
    EXPECT_EQ (slider.getResetModifier(), ModifierKeys::ctrlModifier);
    EXPECT_EQ (slider.getSwapModifier(), ModifierKeys::shiftModifier);

    {
        // Here Ctrl is the swap key, so the reset has to move to Alt; one key doing both would
        // make the gestures indistinguishable. The slider is built and queried inside the scope,
        // so both happen under the AAX type.
        const ScopedWrapperType aax (juce::AudioProcessor::wrapperType_AAX);
        const juce::QsSlider inAax ("aax");
        EXPECT_EQ (inAax.getResetModifier(), ModifierKeys::altModifier);
        EXPECT_EQ (inAax.getSwapModifier(), ModifierKeys::ctrlModifier);
    }

    // Made only after the AAX block has closed, so it saves the initial type. It lasts to the end
    // of the test, so the velocity checks below run under VST3 too.
    const ScopedWrapperType vst3 (juce::AudioProcessor::wrapperType_VST3);
    EXPECT_EQ (juce::QsSlider ("vst3").getResetModifier(), ModifierKeys::ctrlModifier);

    // Velocity mode stays off; the swap key may turn it on during a drag.
    EXPECT_FALSE (slider.getVelocityBasedMode());
    EXPECT_TRUE (slider.getVelocityModeIsSwappable());
    EXPECT_DOUBLE_EQ (slider.getVelocitySensitivity(), 1.0);
    EXPECT_EQ (slider.getVelocityThreshold(), 1);
    EXPECT_DOUBLE_EQ (slider.getVelocityOffset(), 0.0);
}

TEST_F (QsSliderTest, DraggingWithTheResetModifierSetsTheDefaultAtEveryStep)
{
    const ModifierKeys ctrl (ModifierKeys::ctrlModifier);

    // The press lies near the low end of the track, so a value of 50 can only come from the reset
    // and not from the mouse position.
    slider.mouseDown (at (20.0f, ctrl));
    EXPECT_DOUBLE_EQ (slider.getValue(), 50.0) << "the press itself is a step";
    EXPECT_TRUE (slider.isResetArmed());

    slider.mouseDrag (at (150.0f, ctrl, true));
    EXPECT_DOUBLE_EQ (slider.getValue(), 50.0);

    // Releasing the modifier mid-drag: further steps follow the mouse again.
    slider.modifierKeysChanged (ModifierKeys (ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (slider.isResetArmed());
    // On a 200 px wide slider x = 120 lies near 60, clear of the default. At x = 100 a value that
    // follows the mouse would also be about 50 and the check would prove nothing.
    slider.mouseDrag (at (120.0f, {}, true));
    EXPECT_NE (slider.getValue(), 50.0);

    // Pressing it again arms the reset at once.
    slider.modifierKeysChanged (ModifierKeys (ModifierKeys::leftButtonModifier | ModifierKeys::ctrlModifier));
    EXPECT_TRUE (slider.isResetArmed());
    // This event carries no Ctrl, yet the value returns to 50: the state armed by
    // `modifierKeysChanged` decides, not the modifiers of the drag event.
    slider.mouseDrag (at (60.0f, {}, true));
    EXPECT_DOUBLE_EQ (slider.getValue(), 50.0);

    // The release disarms by itself; no modifier change is reported before it.
    slider.mouseUp (at (60.0f, {}));
    EXPECT_FALSE (slider.isResetArmed());
}

TEST_F (QsSliderTest, TheSwapModifierMakesADragVelocityBased)
{
    // A plain drag is absolute: the value follows the mouse to about three quarters of the track.
    slider.mouseDown (at (20.0f, {}));
    slider.mouseDrag (at (150.0f, {}, true));
    slider.mouseUp (at (150.0f, {}));
    // Kept as the yardstick for the second drag. x = 150 of 200 gives roughly 75, and the limit of
    // 60 leaves room for the track's insets.
    const auto absolute = slider.getValue();
    EXPECT_GT (absolute, 60.0);

    // With the swap modifier the same movement moves the value by a speed-dependent step instead.
    slider.setValue (10.0, juce::dontSendNotification);
    const ModifierKeys shift (ModifierKeys::shiftModifier);
    slider.mouseDown (at (20.0f, shift));
    slider.mouseDrag (at (150.0f, shift, true));
    slider.mouseUp (at (150.0f, shift));
    // Both bounds are needed: above 10 shows that the drag moved the value at all, and 20 below
    // the absolute result shows that it did not jump to the mouse.
    EXPECT_GT (slider.getValue(), 10.0);
    EXPECT_LT (slider.getValue(), absolute - 20.0);
}

TEST_F (QsSliderTest, TheWheelResetsWithTheModifierAndStepsWithout)
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    // `juce::Slider` drops a wheel event whose time equals that of the previous one, so the two
    // events get explicit times one second apart.
    const auto t0 = juce::Time (2'000'000'000'000);

    slider.mouseWheelMove (makeMouseEvent (slider, { 50.0f, 10.0f }, {}, 1, false, { -1.0f, -1.0f }, t0), wheel);
    const auto stepped = slider.getValue();
    EXPECT_GT (stepped, 10.0);

    slider.mouseWheelMove (makeMouseEvent (slider, { 50.0f, 10.0f }, ModifierKeys (ModifierKeys::ctrlModifier), 1, false,
                                           { -1.0f, -1.0f }, t0 + juce::RelativeTime (1.0)),
                           wheel);
    EXPECT_DOUBLE_EQ (slider.getValue(), 50.0);
}

TEST_F (QsSliderTest, ADisabledSliderIgnoresDragsAndPassesTheWheelOn)
{
    struct WheelCatcher final : public juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        int wheels = 0;
    } catcher;

    // Adding the slider here takes it away from the fixture's parent, so a wheel event it does not
    // use travels up to the catcher.
    catcher.addAndMakeVisible (slider);
    slider.setEnabled (false);
    slider.mouseDrag (at (150.0f, {}, true));
    EXPECT_DOUBLE_EQ (slider.getValue(), 10.0);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    slider.mouseWheelMove (makeMouseEvent (slider, { 50.0f, 10.0f }), wheel);
    EXPECT_EQ (catcher.wheels, 1);
    EXPECT_DOUBLE_EQ (slider.getValue(), 10.0);
}

TEST_F (QsSliderTest, HoverIsReportedAndLeavingDisarms)
{
    std::vector<bool> hovers;
    slider.onHintHover = [&] (bool entered) { hovers.push_back (entered); };

    // Entering with Ctrl already held arms the reset without a press or a modifier change.
    slider.mouseEnter (makeMouseEvent (slider, { 5.0f, 5.0f }, ModifierKeys (ModifierKeys::ctrlModifier)));
    EXPECT_TRUE (slider.isResetArmed());
    slider.mouseExit (makeMouseEvent (slider, { 250.0f, 5.0f }));
    EXPECT_FALSE (slider.isResetArmed());
    EXPECT_EQ (hovers, (std::vector<bool> { true, false }));
}

//==============================================================================
TEST (SetupSliderRange, CopiesTheWholeRangeAndMakesTheDefaultTheResetValue)
{
    juce::Slider slider;
    juce::NormalisableRange<double> range (0.0, 100.0, 0.1, 0.5);
    juce::setupSliderRange (slider, range, 50.0);

    EXPECT_EQ (slider.getRange(), juce::Range<double> (0.0, 100.0));
    EXPECT_DOUBLE_EQ (slider.getInterval(), 0.1);
    EXPECT_DOUBLE_EQ (slider.getSkewFactor(), 0.5);
    // The default is stored as the double-click return value even though the double click itself
    // is switched off.
    EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), 50.0);
    EXPECT_FALSE (slider.isDoubleClickReturnEnabled()) << "the kit's own modifier gesture resets, not a double click";

    // Mapping functions travel with the range.
    juce::NormalisableRange<double> mapped (20.0, 20000.0,
        [] (double start, double end, double proportion) { return start * std::pow (end / start, proportion); },
        [] (double start, double end, double value) { return std::log (value / start) / std::log (end / start); });
    // The mapping is logarithmic: 2000 Hz gives log(100) / log(1000) = 2/3, while a linear range
    // would give about 0.1. Losing the functions would therefore show clearly.
    juce::setupSliderRange (slider, mapped, 1000.0);
    EXPECT_NEAR (slider.valueToProportionOfLength (2000.0), mapped.convertTo0to1 (2000.0), 1.0e-12);
}

/** A kit slider whose typed text goes through `evaluateValueText`, as the "BRIGHT" slider's does. */
struct PercentSlider final : public juce::QsSlider
{
    PercentSlider() : juce::QsSlider ("BRIGHT")
    {
        setTextBoxStyle (TextBoxLeft, false, 60, 20);
        juce::setupSliderRange (*this, { 0.0, 100.0, 0.1, 1.0 }, 50.0);
    }

    // `evaluateValueText` rewrites its argument, hence the copy. Returning the current value for a
    // refused text leaves the slider where it was; clamping and snapping to 0.1 are left to the
    // slider.
    double getValueFromText (const juce::String& text) override
    {
        auto evaluated = text;
        return juce::evaluateValueText (evaluated, "%") ? static_cast<double> (evaluated.getFloatValue()) : getValue();
    }
};

TEST (SetupSliderRange, TypedValuesAreClampedToTheRangeOrRefused)
{
    // The rows run in order on one slider: "12,34" snaps to 12.3, and the refused rows after it
    // expect that value to remain, so they cannot be moved freely. The product of two numbers near
    // 1e20 is about 1e40, beyond the float limit of about 3.4e38. "100/0" is accepted and ends at
    // the top of the range.
    const std::pair<const char*, double> cases[] = {
        { "75 %", 75.0 },  { "250", 100.0 },  { "-20", 0.0 }, { "3*4", 12.0 }, { "12,34", 12.3 },
        { "", 12.3 },      { "abc", 12.3 },   { "nan", 12.3 }, { "1e999", 12.3 },
        { "999999999999999999999999999999999999999999", 12.3 }, { "99999999999999999999*99999999999999999999", 12.3 },
        { "100/0", 100.0 },
    };

    PercentSlider slider;
    slider.setBounds (0, 0, 300, 20);
    auto* textBox = dynamic_cast<juce::Label*> (slider.getChildComponent (0));
    ASSERT_NE (textBox, nullptr);

    for (const auto& [typed, expected] : cases)
    {
        // The synchronous notification makes the slider take over the text before `setText`
        // returns, so its value can be read at once.
        textBox->setText (typed, juce::sendNotificationSync);
        EXPECT_TRUE (std::isfinite (slider.getValue())) << typed;
        EXPECT_NEAR (slider.getValue(), expected, 1.0e-9) << typed;
    }
}

} // namespace
