/*
 * Ties a binding's registration with the parameter store to its lifetime, and filters repeated
 * notifications for the bindings that ask for it.
 */
#include "Dialwise/hid/HidNonAutomatableParameter.h"

HidNonAutomatableParameterBase::HidNonAutomatableParameterBase (juce::QsParamsManager& m, int naId) noexcept
    : manager (m), id (naId)
{
}

HidNonAutomatableParameterBase::~HidNonAutomatableParameterBase()
{
    // Does nothing when the derived destructor has already stopped listening, as the flag is then
    // false.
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
    // The type test matters because var compares numbers across types: an integer 1 equals a
    // double 1.0, yet counts as new here.
    if (value.hasSameTypeAs (lastNotified) && value == lastNotified)
        return true;

    lastNotified = value;
    return false;
}
