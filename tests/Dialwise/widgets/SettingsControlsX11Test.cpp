// The settings controls in a real window on the test display, driven by the X server's own pointer
// and keyboard: a single click edits a text field, a double click edits a flat slider's value, a
// press elsewhere drops an unfinished edit, and a drag that starts on the slider's value box moves
// the value. Each control is bound to its NA parameter as the settings panels bind theirs.

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/widgets/QSDW_FlatSlider.h"
#include "Dialwise/widgets/QSDW_NaBinding.h"
#include "Dialwise/widgets/QSDW_SettingsSwitch.h"
#include "Dialwise/widgets/QSDW_SettingsTextEditor.h"

#include "tests/support/TestSupport.h"
#include "tests/support/XTestTools.h"

#include <gtest/gtest.h>

namespace
{

constexpr int controlsX11NameId = 68;   // a levels track name, 8 bytes on the unit
constexpr int controlsX11RefId = 506;   // int -20..20
constexpr int controlsX11BandsId = 488; // int 0..2

const char* const controlsX11WindowName = "Dialwise Controls Test";

struct ControlsX11Window final : public juce::Component
{
    explicit ControlsX11Window (Dwis_ParamsManager& params)
    {
        setName (controlsX11WindowName);
        setBounds (100, 100, 460, 160);

        name.setBounds (20, 20, 160, 40);
        reference.setRange (-20.0, 20.0, 1.0);
        reference.setBounds (220, 20, 100, 40);
        bands.optionTexts = { "30", "10", "3" };
        bands.setBounds (20, 90, 150, 40);

        for (auto* c : std::initializer_list<juce::Component*> { &name, &reference, &bands })
            addAndMakeVisible (c);

        bindings.push_back (QSDW_NaBinding::bindTextEditor (params, name, controlsX11NameId, 8));
        bindings.push_back (QSDW_NaBinding::bindFlatSlider (params, reference, controlsX11RefId));
        bindings.push_back (QSDW_NaBinding::bindSwitch (params, bands, controlsX11BandsId));

        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF0B0909)); }

    QSDW_SettingsTextEditor name;
    QSDW_FlatSlider reference { "" };
    QSDW_SettingsSwitch bands { 3 };
    std::vector<std::unique_ptr<QSDW_NaBinding>> bindings;
};

class SettingsControlsX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qs::test::hasTestDisplay())
            GTEST_SKIP() << qs::test::noTestDisplayMessage();

        qs::test::xdotool ({ "mousemove", "5", "1075" });
        params.setNaParam (nullptr, controlsX11NameId, juce::String ("Kick"));
        window = std::make_unique<ControlsX11Window> (params);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }));
    }

    void TearDown() override
    {
        qs::test::xdotool ({ "mousemove", "5", "1075" });
        window.reset();
        qs::test::pumpPendingMessages();
    }

    /** Moves the display's pointer to `position` of `target` and waits until the target has seen it
        there; where on the screen it is. */
    static juce::Point<int> pointAt (juce::Component& target, juce::Point<int> position)
    {
        const auto at = qs::test::pointAt (target, position);
        EXPECT_TRUE (at.has_value()) << "the pointer never reached " << target.getName() << " at " << position.toString();
        return at.value_or (juce::Point<int>());
    }

    /** Clicks (once or twice) where the pointer is, stirring it until the condition holds. */
    bool clickUntil (juce::Point<int> at, int clicks, const std::function<bool()>& condition)
    {
        qs::test::xdotool ({ "click", "--repeat", juce::String (clicks), "--delay", "60", "1" });
        const qs::test::PointerStir stir (at);
        return qs::test::pumpMessagesUntil ([&] { stir(); return condition(); });
    }

    /** Types the text and presses Return. */
    static void typeAndReturn (const juce::String& text)
    {
        // "--" ends xdotool's options, so that a text may begin with a minus.
        qs::test::xdotool ({ "type", "--delay", "20", "--", text });
        qs::test::xdotool ({ "key", "Return" });
    }

    Dwis_ParamsManager params { nullptr };
    std::unique_ptr<ControlsX11Window> window;
};

TEST_F (SettingsControlsX11, ASingleClickEditsATextFieldThatKeepsWholeCharactersWithinItsField)
{
    auto& label = window->name.getEditorLabel();
    const auto at = pointAt (label, { 40, 20 });
    ASSERT_TRUE (clickUntil (at, 1, [&label] { return label.isBeingEdited(); }));

    typeAndReturn ("Snare top");
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&label] { return ! label.isBeingEdited(); }));
    EXPECT_EQ (window->name.getText(), "Snare to");
    EXPECT_EQ (label.getText(), "Snare to");
    EXPECT_EQ (params.getNaValue (controlsX11NameId).toString(), "Snare to");
}

TEST_F (SettingsControlsX11, APressElsewhereDropsAnUnfinishedEdit)
{
    // Where to press later: found before the edit makes the field modal (which keeps the rest of the
    // window from tracking the pointer).
    const auto elsewhere = pointAt (*window, { 400, 140 });
    auto& label = window->name.getEditorLabel();
    const auto at = pointAt (label, { 40, 20 });
    ASSERT_TRUE (clickUntil (at, 1, [&label] { return label.isBeingEdited(); }));
    qs::test::xdotool ({ "type", "--delay", "20", "--", "Bass" });
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&label] {
        auto* editor = label.getCurrentTextEditor();
        return editor != nullptr && editor->getText().contains ("Bass");
    }));

    qs::test::xdotool ({ "mousemove", juce::String (elsewhere.x), juce::String (elsewhere.y) });
    ASSERT_TRUE (clickUntil (elsewhere, 1, [&label] { return ! label.isBeingEdited(); }));
    EXPECT_EQ (window->name.getText(), "Kick");
    EXPECT_EQ (params.getNaValue (controlsX11NameId).toString(), "Kick");
}

TEST_F (SettingsControlsX11, ADoubleClickEditsTheSliderValueAndRefusesWhatIsNoNumberInRange)
{
    auto& box = window->reference.getValueBox();

    for (const auto& [typed, value] : { std::pair { "12", 12 }, { "abc", 12 }, { "35", 12 }, { "-6", -6 } })
    {
        const auto at = pointAt (box, { 50, 20 });
        ASSERT_TRUE (clickUntil (at, 2, [&box] { return box.isBeingEdited(); })) << typed;
        typeAndReturn (typed);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&box] { return ! box.isBeingEdited(); })) << typed;

        EXPECT_EQ (window->reference.getValue(), static_cast<double> (value)) << typed;
        EXPECT_EQ (static_cast<int> (params.getNaValue (controlsX11RefId)), value) << typed;
        EXPECT_EQ (box.getText(), window->reference.valueToText (static_cast<float> (value))) << typed;
    }
}

TEST_F (SettingsControlsX11, ADragThatStartsOnTheValueBoxMovesTheValue)
{
    auto& box = window->reference.getValueBox();
    const juce::Point<int> grip (50, 20);
    const auto plan = [&]() -> std::optional<qs::test::PointerDrag>
    {
        const auto from = qs::test::xScreenPositionOf (box, grip);

        if (! from)
            return std::nullopt;

        return qs::test::PointerDrag { *from, *from, *from + juce::Point<int> (0, -60) };
    };

    ASSERT_TRUE (qs::test::dragPointerUntil (plan, [&] { return box.isMouseOver (true) && box.getMouseXYRelative() == grip; },
                                             [&] { return window->reference.getValue() > 0.0 && ! box.isBeingEdited(); }));
    EXPECT_EQ (static_cast<double> (static_cast<int> (params.getNaValue (controlsX11RefId))), window->reference.getValue());
    EXPECT_EQ (box.getText(), window->reference.valueToText (static_cast<float> (window->reference.getValue())));
}

TEST_F (SettingsControlsX11, APressOnASwitchPositionWritesIt)
{
    const auto at = pointAt (window->bands, { 125, 20 });
    ASSERT_TRUE (clickUntil (at, 1, [this] { return window->bands.getSelectedIndex() == 2; }));
    EXPECT_EQ (static_cast<int> (params.getNaValue (controlsX11BandsId)), 2);

    params.setNaParam (nullptr, controlsX11BandsId, 1);
    EXPECT_EQ (window->bands.getSelectedIndex(), 1);
}

} // namespace
