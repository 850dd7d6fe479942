/*
 * Couples a control to a stored parameter in both directions. A bind helper first creates the
 * binding, whose follow function shows a stored value on the control, and then installs the
 * control's callback, which sends user changes through write. Changes made elsewhere come in
 * through paramChanged and go on to follow. The installed callback holds a plain pointer to the
 * binding, so the binding takes it off the control again when it is destroyed.
 */
#include "Dialwise/widgets/QSDW_NaBinding.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/widgets/QSDW_FlatSlider.h"
#include "Dialwise/widgets/QSDW_SettingsSwitch.h"
#include "Dialwise/widgets/QSDW_SettingsTextEditor.h"

#include <cmath>

namespace
{
/** The value in the type of the id's default, so that one id never holds two types. */
juce::var naBindingValueOfDefaultType (int id, const juce::var& value)
{
    // The type of the default decides, not the type that arrives, so a double sent to a bool id is
    // stored as a bool.
    const auto model = Dwis_ParamsManager::getNaDefault (id);

    if (model.isBool())
        return static_cast<bool> (value);

    // Rounded to nearest, where a plain cast would cut off the fraction: 2.7 is stored as 3.
    if (model.isInt64())
        return static_cast<juce::int64> (std::llround (static_cast<double> (value)));

    if (model.isInt())
        return juce::QsParamsManager::naValueAsInt (value);

    if (model.isDouble())
        return static_cast<double> (value);

    if (model.isString())
        return value.toString();

    // A default of another kind, such as a void one, gives no type to convert to, so the value
    // passes unchanged.
    return value;
}

/** A number from the store, or nothing when it is none (a text, a block, NaN or infinite). */
bool naBindingReadNumber (const juce::var& value, double& number)
{
    // The type is tested first because a var holding text also converts to double, and a word
    // would then read as 0.
    if (! (value.isInt() || value.isInt64() || value.isDouble() || value.isBool()))
        return false;

    number = static_cast<double> (value);
    // The number is already overwritten when this returns false, so callers use it only after
    // true.
    return std::isfinite (number);
}

template <typename Control>
std::function<void()> naBindingDetacher (Control& control, std::function<void (Control&)> clear)
{
    // The safe pointer turns null when the control is deleted, which makes the detacher do nothing
    // if the control goes before the binding.
    return [safe = juce::Component::SafePointer<Control> (&control), clear = std::move (clear)] {
        if (auto* c = safe.getComponent())
            clear (*c);
    };
}
} // namespace

QSDW_NaBinding::QSDW_NaBinding (juce::QsParamsManager& paramsToUse, int naId, std::function<void (const juce::var&)> followToUse)
    : params (paramsToUse), id (naId), follow (std::move (followToUse))
{
    // Registration comes last, when id and follow are set, so a call made from within it already
    // finds them ready.
    params.addNaListener (this, id, false);
}

QSDW_NaBinding::~QSDW_NaBinding()
{
    // The listener goes first, so that no stored change reaches follow during the teardown. After
    // that the control is freed of the callback that points here.
    params.removeNaListener (this, id);
    detach();
}

void QSDW_NaBinding::write (const juce::var& value)
{
    // Passing this names the writer, which is how the store can leave this binding out when it
    // tells the listeners.
    params.setNaParam (this, id, naBindingValueOfDefaultType (id, value));
}

void QSDW_NaBinding::paramChanged (int changedId, juce::var value)
{
    // An empty follow is skipped, since calling an empty std::function throws.
    if (changedId == id && follow)
        follow (value);
}

//==============================================================================
std::unique_ptr<QSDW_NaBinding> QSDW_NaBinding::bindSwitch (juce::QsParamsManager& params, QSDW_SettingsSwitch& control, int naId)
{
    auto binding = std::make_unique<QSDW_NaBinding> (params, naId, [&control] (const juce::var& value) {
        double number = 0.0;

        if (! naBindingReadNumber (value, number))
            return;

        // A toggle is on for any value but 0; a row of positions takes the nearest one (the switch
        // limits it to its range).
        const auto index = std::abs (number) > 1.0e9 ? (number < 0.0 ? -1 : control.getOptionCount())
                                                     : static_cast<int> (std::nearbyint (number));
        // With three positions, 1.6 selects position 2. A huge 5e12 would not fit an int, so it
        // becomes 3, one past the end, for the switch to limit. A toggle is on at 0.3 although
        // that rounds to 0.
        control.setSelectedIndex (control.getOptionCount() == 1 ? (number != 0.0 ? 1 : 0) : index, false);
    });

    // The pointer stays good when the returned unique_ptr is moved, because the binding itself
    // does not change its address.
    auto* self = binding.get();
    control.onChange = [self, &control] { self->write (control.getValue()); };
    binding->detach = naBindingDetacher<QSDW_SettingsSwitch> (control, [] (QSDW_SettingsSwitch& c) { c.onChange = nullptr; });
    return binding;
}

std::unique_ptr<QSDW_NaBinding> QSDW_NaBinding::bindFlatSlider (juce::QsParamsManager& params, QSDW_FlatSlider& control, int naId)
{
    auto binding = std::make_unique<QSDW_NaBinding> (params, naId, [&control] (const juce::var& value) {
        double number = 0.0;

        if (! naBindingReadNumber (value, number))
            return;

        // The box shows the value the slider holds: limited to its range and on its steps.
        control.setValue (number, juce::dontSendNotification);
        control.setValueAndText (control.getValue(), juce::dontSendNotification);
    });

    auto* self = binding.get();
    // The box is refreshed without notification, so this callback does not set itself off again.
    control.onValueChange = [self, &control] {
        control.setValueAndText (control.getValue(), juce::dontSendNotification);
        self->write (control.getValue());
    };
    binding->detach = naBindingDetacher<QSDW_FlatSlider> (control, [] (QSDW_FlatSlider& c) { c.onValueChange = nullptr; });
    return binding;
}

std::unique_ptr<QSDW_NaBinding> QSDW_NaBinding::bindTextEditor (juce::QsParamsManager& params, QSDW_SettingsTextEditor& control,
                                                                 int naId, std::size_t maxBytes)
{
    // Set before the binding is made, because creating it already shows the current text, which
    // has to be cut too.
    control.setMaxBytes (maxBytes);

    auto binding = std::make_unique<QSDW_NaBinding> (params, naId, [&control] (const juce::var& value) {
        // A void value, meaning nothing is stored, empties the field, while numbers and blocks
        // leave it as it is.
        if (value.isString() || value.isVoid())
            control.setText (value.toString(), juce::dontSendNotification);
    });

    auto* self = binding.get();
    control.onTextChange = [self, &control] { self->write (control.getText()); };
    binding->detach = naBindingDetacher<QSDW_SettingsTextEditor> (control, [] (QSDW_SettingsTextEditor& c) { c.onTextChange = nullptr; });
    return binding;
}

std::unique_ptr<QSDW_NaBinding> QSDW_NaBinding::bindToggleButton (juce::QsParamsManager& params, juce::Button& control, int naId)
{
    auto binding = std::make_unique<QSDW_NaBinding> (params, naId, [&control] (const juce::var& value) {
        double number = 0.0;

        if (naBindingReadNumber (value, number))
            control.setToggleState (number != 0.0, juce::dontSendNotification);
    });

    auto* self = binding.get();
    // The state is read as it stands when onClick runs, so the button must toggle itself on a
    // click for the write to change the value.
    control.onClick = [self, &control] { self->write (control.getToggleState()); };
    binding->detach = naBindingDetacher<juce::Button> (control, [] (juce::Button& c) { c.onClick = nullptr; });
    return binding;
}

std::unique_ptr<QSDW_NaBinding> QSDW_NaBinding::bindChoiceButton (juce::QsParamsManager& params, juce::Button& control, int naId,
                                                                   int choice)
{
    auto binding = std::make_unique<QSDW_NaBinding> (params, naId, [&control, choice] (const juce::var& value) {
        double number = 0.0;

        // The value is rounded before the comparison: with choice 2, a stored 1.6 turns the button
        // on and 1.4 turns it off.
        if (naBindingReadNumber (value, number))
            control.setToggleState (std::nearbyint (number) == static_cast<double> (choice), juce::dontSendNotification);
    });

    auto* self = binding.get();
    control.onClick = [self, &control, choice] {
        // The button stays on while it stands for the id's value, also when clicked again.
        control.setToggleState (true, juce::dontSendNotification);
        // The buttons of the group know nothing of each other. This write reaches the other
        // buttons' bindings on the same id, and their follow functions turn them off.
        self->write (choice);
    };
    binding->detach = naBindingDetacher<juce::Button> (control, [] (juce::Button& c) { c.onClick = nullptr; });
    return binding;
}
