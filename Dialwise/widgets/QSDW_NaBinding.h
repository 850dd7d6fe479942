#pragma once

#include "framework/params/QsParamsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>
#include <memory>

class QSDW_FlatSlider;
class QSDW_SettingsSwitch;
class QSDW_SettingsTextEditor;

/** Keeps one control of a screen or settings panel and one NA parameter in step: what the user
    changes on the control is written to the parameter (every other listener hears it, the binding
    itself does not), and whatever changes the parameter elsewhere (the host, a snapshot, a preset,
    the unit, another view) is shown by the control without calling the control's own callback.

    The helpers install the control's callback and show the current value at once. Values come from
    the store as outside input: a position is limited to the control's range, a non-finite number is
    ignored, a text is cut to the control's field. The binding removes its listener and, when the
    control still exists, the callback it installed, when it is destroyed.

    Message thread only. */
class QSDW_NaBinding final : private juce::QsParamsManager::NonAutomatableParamListener
{
public:
    /** Listens to the id with the initial call: `follow` shows the current value at once and every
        later value written by anyone but this binding. An id outside the table is ignored. */
    QSDW_NaBinding (juce::QsParamsManager& params, int naId, std::function<void (const juce::var&)> follow);
    ~QSDW_NaBinding() override;

    int getId() const noexcept { return id; }

    /** Writes the value to the id, in the type of the id's default (bool, int, double or text), so
        that the store keeps one type per id. */
    void write (const juce::var& value);

    /** A switch: a user's choice writes `getValue` (a toggle: 1 on, 0 off; a bool id: true on). A
        value from elsewhere selects its position (a toggle: on for any value but 0 / false). */
    static std::unique_ptr<QSDW_NaBinding> bindSwitch (juce::QsParamsManager& params, QSDW_SettingsSwitch& control, int naId);

    /** A flat slider: a drag or a typed value writes the value (whole for an int id) and refreshes
        the box; a value from elsewhere is limited to the slider's range and shown. */
    static std::unique_ptr<QSDW_NaBinding> bindFlatSlider (juce::QsParamsManager& params, QSDW_FlatSlider& control, int naId);

    /** A text field whose parameter travels in a text field of maxBytes bytes of UTF-8 (0: no
        limit): a committed edit writes the whole characters that fit; a text from elsewhere is shown
        cut the same way. */
    static std::unique_ptr<QSDW_NaBinding> bindTextEditor (juce::QsParamsManager& params, QSDW_SettingsTextEditor& control,
                                                            int naId, std::size_t maxBytes);

    /** An on/off button: a click writes its toggle state; a value from elsewhere sets the state. */
    static std::unique_ptr<QSDW_NaBinding> bindToggleButton (juce::QsParamsManager& params, juce::Button& control, int naId);

    /** One of a group of buttons that each stand for one value of the id: a click writes `choice`;
        the button is on exactly while the id holds `choice`. */
    static std::unique_ptr<QSDW_NaBinding> bindChoiceButton (juce::QsParamsManager& params, juce::Button& control, int naId,
                                                              int choice);

private:
    void paramChanged (int id, juce::var value) override;

    juce::QsParamsManager& params;
    const int id;
    std::function<void (const juce::var&)> follow;
    std::function<void()> detach = [] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_NaBinding)
};
