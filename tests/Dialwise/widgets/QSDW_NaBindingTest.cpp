/*
 * Checks that a QSDW_NaBinding keeps a control and a stored parameter in step in both directions.
 * An edit of the control goes through the binding into the parameter store with the type of its
 * id, and a value set in the store comes back to the control, which shows it within its own
 * limits. The tests with a NaBindingWitness on the same id count what the store reports, which
 * exposes a shown value being written back. The last two tests carry the same path across a saved
 * and restored state and across a handover from another thread.
 */
#include "Dialwise/widgets/QSDW_NaBinding.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/widgets/QSDW_FlatSlider.h"
#include "Dialwise/widgets/QSDW_SettingsSwitch.h"
#include "Dialwise/widgets/QSDW_SettingsTextEditor.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

namespace
{

constexpr int bindingBandCountId = 488;    // int 0, three positions
constexpr int bindingShowPhaseId = 315;    // bool, true by default
constexpr int bindingDorrRefId = 506;      // int, -20..20 in whole steps
constexpr int bindingLufsTargetId = 372;   // double, -33..-9 in steps of 0.1
constexpr int bindingLevelNameId = 68;     // text, "---" by default; travels in 8 bytes
constexpr int bindingKeepMaxId = 493;      // bool, true by default

/** Every value another listener of an id hears, as the hardware link and the other side would. */
struct NaBindingWitness final : public juce::QsParamsManager::NonAutomatableParamListener
{
    // Registers itself with the store and leaves it again in the destructor, so the store must
    // outlive the witness. Values are kept in order and with repeats, so heard.size() counts the
    // writes reported.
    NaBindingWitness (juce::QsParamsManager& p, int watchedId) : params (p), id (watchedId) { params.addNaListener (this, id, true); }
    ~NaBindingWitness() override { params.removeNaListener (this, id); }
    void paramChanged (int, juce::var value) override { heard.push_back (value); }

    juce::QsParamsManager& params;
    const int id;
    std::vector<juce::var> heard;
};

class NaBinding : public ::testing::Test
{
protected:
    /** A write from elsewhere: the host, a snapshot, a preset or the unit, through the store. */
    void setElsewhere (int id, const juce::var& value) { params.setNaParam (nullptr, id, value); }

    // A fixture member outlives the controls, bindings and witnesses that the test bodies hold as
    // locals, and gtest builds a fresh one for each test, so every test starts from the
    // parameters' defaults.
    Dwis_ParamsManager params { nullptr };
};

TEST_F (NaBinding, SwitchPositionsWriteTheirIdAndFollowIt)
{
    QSDW_SettingsSwitch bands (3);
    bands.setBounds (0, 0, 150, 40);
    // Stored before the binding exists and different from the default 0, so the index 1 below can
    // only come from the binding reading the store as it is made.
    setElsewhere (bindingBandCountId, 1);
    const auto binding = QSDW_NaBinding::bindSwitch (params, bands, bindingBandCountId);
    EXPECT_EQ (bands.getSelectedIndex(), 1) << "shows the stored value at once";

    NaBindingWitness link (params, bindingBandCountId);
    juce::Component& c = bands;
    // Three positions share 150 pixels, 50 each, so x = 140 falls into the last one, index 2.
    c.mouseDown (qs::test::makeMouseEvent (c, { 140.0f, 20.0f }));
    ASSERT_EQ (link.heard.size(), 1u);
    EXPECT_TRUE (link.heard[0].isInt());
    EXPECT_EQ (static_cast<int> (link.heard[0]), 2);
    EXPECT_EQ (static_cast<int> (params.getNaValue (bindingBandCountId)), 2);

    // Values from elsewhere, outside input among them: shown, never written back.
    for (const auto& [value, shown] : { std::pair { juce::var (0), 0 }, { juce::var (99), 2 }, { juce::var (-5), -1 },
                                        { juce::var (1.4), 1 }, { juce::var ("two"), 1 },
                                        { juce::var (std::numeric_limits<double>::quiet_NaN()), 1 },
                                        { juce::var (1.0e300), 2 } })
    {
        // Too large a number shows the last position, a negative one selects none, and 1.4 rounds
        // to 1. The text and the NaN change nothing, so their expected 1 is what the 1.4 before
        // them left: the order of the rows matters.
        setElsewhere (bindingBandCountId, value);
        EXPECT_EQ (bands.getSelectedIndex(), shown) << value.toString();
    }

    // One click and seven rows make 8. A binding that wrote back its limited value, such as 2 for
    // the stored 99, would raise the count.
    EXPECT_EQ (link.heard.size(), 8u) << "the click and the writes from elsewhere: nothing is written back";
}

TEST_F (NaBinding, AToggleWritesTheTypeOfItsIdAndFollowsIt)
{
    QSDW_SettingsSwitch showPhase (1);
    showPhase.setBounds (0, 0, 50, 40);
    const auto binding = QSDW_NaBinding::bindSwitch (params, showPhase, bindingShowPhaseId);
    EXPECT_EQ (showPhase.getValue(), 1);

    juce::Component& c = showPhase;
    // With a single position a press anywhere on the switch flips it, here from the default true
    // to false.
    c.mouseDown (qs::test::makeMouseEvent (c, { 25.0f, 20.0f }));
    const auto stored = params.getNaValue (bindingShowPhaseId);
    EXPECT_TRUE (stored.isBool()) << "a bool id keeps holding a bool";
    EXPECT_FALSE (static_cast<bool> (stored));

    setElsewhere (bindingShowPhaseId, true);
    EXPECT_EQ (showPhase.getValue(), 1);
    // An int written to the bool id is still understood: 0 shows as off.
    setElsewhere (bindingShowPhaseId, 0);
    EXPECT_EQ (showPhase.getValue(), 0);
}

TEST_F (NaBinding, FlatSliderWritesDragsAndTypedValuesAndShowsWhatItHolds)
{
    QSDW_FlatSlider reference ("");
    reference.setRange (-20.0, 20.0, 1.0);
    reference.setBounds (0, 0, 100, 40);
    const auto binding = QSDW_NaBinding::bindFlatSlider (params, reference, bindingDorrRefId);
    EXPECT_EQ (reference.getValueBox().getText(), "0");

    NaBindingWitness link (params, bindingDorrRefId);

    // A drag moves the value step by step: each step is written and shown.
    reference.setValue (5.0, juce::sendNotificationSync);
    // Positive values carry a sign in the box, while 0 and negative ones read as plain numbers.
    EXPECT_EQ (reference.getValueBox().getText(), "+5");
    ASSERT_EQ (link.heard.size(), 1u);
    EXPECT_TRUE (link.heard[0].isInt());
    EXPECT_EQ (static_cast<int> (link.heard[0]), 5);

    reference.getValueBox().setText ("-12", juce::sendNotificationSync);
    EXPECT_EQ (static_cast<int> (params.getNaValue (bindingDorrRefId)), -12);
    // A typed number outside the range is dropped and the box goes back to the held value, unlike
    // a stored one, which is shown limited: 35 appears as +20 below.
    reference.getValueBox().setText ("40", juce::sendNotificationSync);
    EXPECT_EQ (static_cast<int> (params.getNaValue (bindingDorrRefId)), -12) << "out of range: refused";
    EXPECT_EQ (reference.getValueBox().getText(), "-12");

    for (const auto& [value, shownValue, box] : { std::tuple { juce::var (7), 7.0, "+7" }, { juce::var (35), 20.0, "+20" },
                                                  { juce::var (2.6), 3.0, "+3" }, { juce::var ("x"), 3.0, "+3" },
                                                  { juce::var (std::numeric_limits<double>::infinity()), 3.0, "+3" } })
    {
        // 2.6 is shown as 3, the nearest whole step. The text and the infinity leave the slider
        // where it was, so both rows expect the 3 of the row before.
        setElsewhere (bindingDorrRefId, value);
        EXPECT_EQ (reference.getValue(), shownValue) << value.toString();
        EXPECT_EQ (reference.getValueBox().getText(), box) << value.toString();
    }

    // One drag step, one accepted typed value and the five rows make 7; the refused 40 never
    // reached the store.
    EXPECT_EQ (link.heard.size(), 7u);
}

TEST_F (NaBinding, FlatSliderOfARealIdWritesDoubles)
{
    QSDW_FlatSlider target ("");
    target.setRange (-33.0, -9.0, 0.1);
    target.setBounds (0, 0, 100, 40);
    const auto binding = QSDW_NaBinding::bindFlatSlider (params, target, bindingLufsTargetId);
    // Whole values are shown without decimals, others with two, as the -18.50 below.
    EXPECT_EQ (target.getValueBox().getText(), "-23");

    target.getValueBox().setText ("-18.5", juce::sendNotificationSync);
    const auto stored = params.getNaValue (bindingLufsTargetId);
    EXPECT_TRUE (stored.isDouble());
    // The slider's steps of 0.1 are not exact in binary, so the stored double is compared with a
    // small tolerance.
    EXPECT_NEAR (static_cast<double> (stored), -18.5, 1.0e-9);
    EXPECT_EQ (target.getValueBox().getText(), "-18.50");
}

TEST_F (NaBinding, TextFieldStoresWholeCharactersWithinItsField)
{
    QSDW_SettingsTextEditor name;
    name.setBounds (0, 0, 120, 40);
    const auto binding = QSDW_NaBinding::bindTextEditor (params, name, bindingLevelNameId, 8);
    EXPECT_EQ (name.getText(), "---");

    NaBindingWitness link (params, bindingLevelNameId);
    // The limit of 8 counts UTF-8 bytes, not characters. The third letter takes two bytes, so the
    // text is full after the t: 7 characters in 8 bytes.
    name.getEditorLabel().setText (juce::String::fromUTF8 ("Sn\xc3\xa4re top"), juce::sendNotificationSync);
    ASSERT_EQ (link.heard.size(), 1u);
    EXPECT_EQ (link.heard[0].toString(), juce::String::fromUTF8 ("Sn\xc3\xa4re t"));
    // The field itself is cut to what was stored, so the user sees the text that is really kept.
    EXPECT_EQ (name.getEditorLabel().getText(), juce::String::fromUTF8 ("Sn\xc3\xa4re t"));

    // The first 8 characters fill the 8 bytes, so the three-byte sign after them is left out
    // whole.
    setElsewhere (bindingLevelNameId, juce::String::fromUTF8 ("Gitarre \xe2\x82\xac"));
    EXPECT_EQ (name.getText(), "Gitarre ");
    setElsewhere (bindingLevelNameId, 17);
    EXPECT_EQ (name.getText(), "Gitarre ") << "a number is no name";
    // One edit and two writes from elsewhere: the shortened text is only shown and does not go
    // back into the store.
    EXPECT_EQ (link.heard.size(), 3u);
}

TEST_F (NaBinding, ButtonsWriteTheirStateOrTheirChoiceAndFollowTheId)
{
    juce::TextButton keepMax;
    keepMax.setClickingTogglesState (true);
    const auto toggle = QSDW_NaBinding::bindToggleButton (params, keepMax, bindingKeepMaxId);
    EXPECT_TRUE (keepMax.getToggleState());

    keepMax.triggerClick();
    // The click is only posted by triggerClick(), so neither the button nor the store has changed
    // until the messages have run.
    qs::test::pumpPendingMessages();
    EXPECT_FALSE (keepMax.getToggleState());
    EXPECT_TRUE (params.getNaValue (bindingKeepMaxId).isBool());
    EXPECT_FALSE (static_cast<bool> (params.getNaValue (bindingKeepMaxId)));
    setElsewhere (bindingKeepMaxId, true);
    EXPECT_TRUE (keepMax.getToggleState());

    // Three buttons for the three values of one id, as the K-meter's scale buttons.
    juce::TextButton choices[3];
    std::unique_ptr<QSDW_NaBinding> bindings[3];

    for (int i = 0; i < 3; ++i)
    {
        choices[i].setClickingTogglesState (true);
        choices[i].setRadioGroupId (444);
        // Each button has a binding of its own to the same id and is on only while the id holds
        // its index i; clicking it writes i.
        bindings[i] = QSDW_NaBinding::bindChoiceButton (params, choices[i], bindingBandCountId, i);
    }

    // Reads the three states anew at each call, so one lambda serves all the checks below.
    const auto shown = [&choices] { return std::vector<bool> { choices[0].getToggleState(), choices[1].getToggleState(), choices[2].getToggleState() }; };
    EXPECT_EQ (shown(), (std::vector<bool> { true, false, false }));

    choices[2].triggerClick();
    qs::test::pumpPendingMessages();
    EXPECT_EQ (static_cast<int> (params.getNaValue (bindingBandCountId)), 2);
    EXPECT_EQ (shown(), (std::vector<bool> { false, false, true }));

    // Clicking the button that is on keeps it on.
    choices[2].triggerClick();
    qs::test::pumpPendingMessages();
    EXPECT_EQ (shown(), (std::vector<bool> { false, false, true }));

    setElsewhere (bindingBandCountId, 1);
    EXPECT_EQ (shown(), (std::vector<bool> { false, true, false }));
    // A value that belongs to no button turns all three off, even within a radio group; it is not
    // limited to the last choice as a switch's value is.
    setElsewhere (bindingBandCountId, 7);
    EXPECT_EQ (shown(), (std::vector<bool> { false, false, false }));
}

TEST_F (NaBinding, EitherSideMayGoFirst)
{
    auto control = std::make_unique<QSDW_SettingsSwitch> (2);
    auto binding = QSDW_NaBinding::bindSwitch (params, *control, bindingBandCountId);

    // The binding goes first: the control no longer writes, and no longer follows.
    binding.reset();
    // The callback has to be emptied, as it would otherwise lead a later edit into a binding that
    // no longer exists.
    EXPECT_FALSE (static_cast<bool> (control->onChange));
    setElsewhere (bindingBandCountId, 1);
    EXPECT_EQ (control->getSelectedIndex(), 0);

    // The control goes first: the binding must not reach for it.
    binding = QSDW_NaBinding::bindSwitch (params, *control, bindingBandCountId);
    // The order is now reversed: the binding's destructor runs with its control already gone and
    // must notice that before it clears anything there.
    control.reset();
    binding.reset();
    // No control is left to ask, so reaching this line without a crash is the result.
    SUCCEED();
}

TEST (NaBindingState, BoundControlsFollowARestoredStateAndTheirWritesAreSaved)
{
    QSDW_SettingsSwitch showPhase (1), bands (3);
    QSDW_FlatSlider reference ("");
    reference.setRange (-20.0, 20.0, 1.0);
    QSDW_SettingsTextEditor name;
    name.setBounds (0, 0, 120, 40);
    bands.setBounds (0, 0, 150, 40);
    showPhase.setBounds (0, 0, 50, 40);

    juce::MemoryBlock saved;
    {
        // The processor is declared before its bindings, so at the end of this block they go
        // first, while its store still exists. The controls live on and are bound to the second
        // processor.
        qs::test::QuietProcessor first;
        auto& params = first.getDwisParamsManager();
        auto b1 = QSDW_NaBinding::bindSwitch (params, showPhase, bindingShowPhaseId);
        auto b2 = QSDW_NaBinding::bindSwitch (params, bands, bindingBandCountId);
        auto b3 = QSDW_NaBinding::bindFlatSlider (params, reference, bindingDorrRefId);
        auto b4 = QSDW_NaBinding::bindTextEditor (params, name, bindingLevelNameId, 8);

        // The user sets each control.
        showPhase.setSelectedIndex (0, true);
        bands.setSelectedIndex (2, true);
        reference.getValueBox().setText ("-6", juce::sendNotificationSync);
        name.getEditorLabel().setText ("Vocals", juce::sendNotificationSync);
        first.getStateInformation (saved);
    }

    qs::test::QuietProcessor second;
    auto& params = second.getDwisParamsManager();
    auto b1 = QSDW_NaBinding::bindSwitch (params, showPhase, bindingShowPhaseId);
    auto b2 = QSDW_NaBinding::bindSwitch (params, bands, bindingBandCountId);
    auto b3 = QSDW_NaBinding::bindFlatSlider (params, reference, bindingDorrRefId);
    auto b4 = QSDW_NaBinding::bindTextEditor (params, name, bindingLevelNameId, 8);
    // The controls still showed the first processor's values, so reading the defaults 1 and 0 here
    // proves that the new bindings took over the second store. The values after the restore can
    // then not be leftovers.
    ASSERT_EQ (showPhase.getValue(), 1);
    ASSERT_EQ (bands.getSelectedIndex(), 0);

    second.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    // The restore may finish only through later messages, so the controls are read once the store
    // reports that it is done.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&params] { return ! params.isRestoringState(); }));

    EXPECT_EQ (showPhase.getValue(), 0);
    EXPECT_EQ (bands.getSelectedIndex(), 2);
    EXPECT_EQ (reference.getValue(), -6.0);
    EXPECT_EQ (reference.getValueBox().getText(), "-6");
    EXPECT_EQ (name.getText(), "Vocals");
}

TEST (NaBindingThreaded, AValueHandedOverFromAnotherThreadIsShownOnTheMessageThread)
{
    // The unit's reports arrive on the HID thread and reach the store through the id's barrier.
    Dwis_ParamsManager params (nullptr);
    QSDW_SettingsSwitch bands (3);
    const auto binding = QSDW_NaBinding::bindSwitch (params, bands, bindingBandCountId);
    auto* barrier = params.getThreadBarrier (bindingBandCountId);
    // The lines below use the barrier, so the test stops here if the id has none.
    ASSERT_NE (barrier, nullptr);

    std::thread unit ([barrier] { barrier->setValueFromAnyThread (2); });
    // Joining first means the value has certainly been handed over, so the unchanged 0 below shows
    // that it waits for the message thread and is not merely late.
    unit.join();
    EXPECT_EQ (bands.getSelectedIndex(), 0) << "nothing changes off the message thread";
    // Pumping the messages lets the barrier's value reach the store and then, through the binding,
    // the switch.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&bands] { return bands.getSelectedIndex() == 2; }));
}

} // namespace
