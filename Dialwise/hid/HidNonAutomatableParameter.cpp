#include "Dialwise/hid/HidNonAutomatableParameter.h"

HidNonAutomatableParameterBase::HidNonAutomatableParameterBase (juce::QsParamsManager& m, int naId) noexcept
    : manager (m), id (naId)
{
}

HidNonAutomatableParameterBase::~HidNonAutomatableParameterBase()
{
    stopListening();
}

juce::var HidNonAutomatableParameterBase::readCurrentValue() const
{
    // The store answers an id outside its table with the integer -1.
    return manager.getNaValue (id);
}

void HidNonAutomatableParameterBase::startListening()
{
    if (! juce::isPositiveAndBelow (id, manager.getNaCount()))
        return;

    manager.addNaListener (this, id, true);
    listening = true;
}

void HidNonAutomatableParameterBase::stopListening()
{
    if (! listening)
        return;

    manager.removeNaListener (this, id);
    listening = false;
}

bool HidNonAutomatableParameterBase::repeatsLastNotified (const juce::var& value)
{
    if (value.hasSameTypeAs (lastNotified) && value == lastNotified)
        return true;

    lastNotified = value;
    return false;
}

//==============================================================================
HidNonAutomatableParameter_INT::HidNonAutomatableParameter_INT (juce::QsParamsManager& m, int naId,
                                                                FromParameter from, ToPayload to)
    : HidNonAutomatableParameterBase (m, naId), fromParameter (std::move (from)), toPayload (std::move (to))
{
    if (fromParameter != nullptr)
        value.store (fromParameter (readCurrentValue()));

    raiseChanged();
    startListening();
}

HidNonAutomatableParameter_INT::~HidNonAutomatableParameter_INT()
{
    stopListening();
}

void HidNonAutomatableParameter_INT::paramChanged (int, juce::var newValue)
{
    if (fromParameter != nullptr)
        value.store (fromParameter (newValue));

    raiseChanged();
}

bool HidNonAutomatableParameter_INT::pullIfChanged()
{
    if (! takeChanged())
        return false;

    if (toPayload != nullptr)
        toPayload (value.load());

    return true;
}

void HidNonAutomatableParameter_INT::pull()
{
    clearChanged();

    if (toPayload != nullptr)
        toPayload (value.load());
}

//==============================================================================
HidNonAutomatableParameter_INT64::HidNonAutomatableParameter_INT64 (juce::QsParamsManager& m, int naId,
                                                                    FromParameter from, ToPayload to)
    : HidNonAutomatableParameterBase (m, naId), fromParameter (std::move (from)), toPayload (std::move (to))
{
    if (fromParameter != nullptr)
        value.store (fromParameter (readCurrentValue()));

    raiseChanged();
    startListening();
}

HidNonAutomatableParameter_INT64::~HidNonAutomatableParameter_INT64()
{
    stopListening();
}

void HidNonAutomatableParameter_INT64::paramChanged (int, juce::var newValue)
{
    if (repeatsLastNotified (newValue))
        return;

    if (fromParameter != nullptr)
        value.store (fromParameter (newValue));

    raiseChanged();
}

bool HidNonAutomatableParameter_INT64::pullIfChanged()
{
    if (! takeChanged())
        return false;

    if (toPayload != nullptr)
        toPayload (value.load());

    return true;
}

void HidNonAutomatableParameter_INT64::pull()
{
    clearChanged();

    if (toPayload != nullptr)
        toPayload (value.load());
}
