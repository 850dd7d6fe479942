#include "framework/params/QsDawParameter.h"

#include <cmath>

namespace juce
{

QsDawParameter::QsDawParameter (QsParamsManager* managerToUse, int recordIndex, const juce::String& parameterName,
                                juce::NormalisableRange<float> valueRange, float defaultPlainValue,
                                const juce::String& unitLabel)
    : manager (managerToUse),
      index (recordIndex),
      range (std::move (valueRange)),
      value (range.convertTo0to1 (range.snapToLegalValue (defaultPlainValue))),
      defaultValue (value.load()),
      name (parameterName),
      label (unitLabel)
{
    startTimer (hostChangePollMs);
}

QsDawParameter::~QsDawParameter()
{
    stopTimer();
}

//==============================================================================
float QsDawParameter::getValue() const
{
    return value.load (std::memory_order_acquire);
}

void QsDawParameter::setValue (float newValue)
{
    // A NaN from a host names no value: the parameter keeps the one it has.
    if (std::isnan (newValue))
        return;

    // What is stored is what the state saves and what getValue gives back to the host: a legal
    // value, so that a round trip through a saved state keeps it.
    const auto legal = toLegalNormalisedValue (newValue);
    const auto old = value.exchange (legal, std::memory_order_acq_rel);

    if (old != legal)
        hostChanged.store (true, std::memory_order_release);
}

float QsDawParameter::getDefaultValue() const
{
    return defaultValue;
}

juce::String QsDawParameter::getName (int) const
{
    return name;
}

juce::String QsDawParameter::getLabel() const
{
    return label;
}

juce::String QsDawParameter::getText (float normalisedValue, int) const
{
    return juce::String (range.snapToLegalValue (toPlainValue (normalisedValue)), textDecimals);
}

float QsDawParameter::getValueForText (const juce::String& text) const
{
    auto t = text.trimStart();

    if (t.endsWith (label))
        t = t.dropLastCharacters (label.length());

    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();

    t = t.retainCharacters ("0123456789.,-").replaceCharacter (',', '.');

    // Clamped in plain units first: the range expects values inside it.
    return range.convertTo0to1 (range.getRange().clipValue (static_cast<float> (t.getDoubleValue())));
}

bool QsDawParameter::isOrientationInverted() const { return false; }
bool QsDawParameter::isAutomatable() const { return true; }
bool QsDawParameter::isMetaParameter() const { return metaParameter; }
juce::AudioProcessorParameter::Category QsDawParameter::getCategory() const { return category; }

//==============================================================================
float QsDawParameter::toPlainValue (float normalisedValue) const
{
    return range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalisedValue));
}

float QsDawParameter::toNormalisedValue (float plainValue) const
{
    return range.convertTo0to1 (range.snapToLegalValue (plainValue));
}

float QsDawParameter::toLegalNormalisedValue (float normalisedValue) const noexcept
{
    const auto clamped = juce::jlimit (0.0f, 1.0f, normalisedValue);

    // A stepped range takes the nearest step, as its snap does: a value halfway between two steps
    // goes to the upper one (a two-state parameter reads 0.5 as on, as JUCE's bool parameter does).
    if (range.interval > 0.0f)
        return toNormalisedValue (toPlainValue (clamped));

    return clamped;
}

void QsDawParameter::valueChanged (int, float plainValue)
{
    const auto normalised = toNormalisedValue (plainValue);
    value.store (normalised, std::memory_order_release);

    // setValue with the stored value marks nothing; the host listeners then hear the change.
    setValueNotifyingHost (normalised);
}

void QsDawParameter::gestureChanged (int, bool starting)
{
    if (getParameterIndex() < 0)
        return;

    if (starting)
        beginChangeGesture();
    else
        endChangeGesture();
}

void QsDawParameter::detachFromManager() noexcept
{
    stopTimer();
    manager = nullptr;
}

bool QsDawParameter::takeOverHostChange()
{
    if (manager == nullptr || ! hostChanged.exchange (false, std::memory_order_acq_rel))
        return false;

    manager->setAutomatableValue (this, index, toPlainValue (getValue()));
    return true;
}

//==============================================================================
QsDawParameterChoice::QsDawParameterChoice (QsParamsManager* managerToUse, int recordIndex,
                                            const juce::String& parameterName, const juce::StringArray& choiceTexts,
                                            int defaultIndex)
    : QsDawParameter (managerToUse, recordIndex, parameterName,
                      juce::NormalisableRange<float> (0.0f, static_cast<float> (choiceTexts.size() - 1), 1.0f, 1.0f),
                      static_cast<float> (defaultIndex)),
      choices (choiceTexts)
{
}

int QsDawParameterChoice::getNumSteps() const
{
    return choices.size();
}

bool QsDawParameterChoice::isDiscrete() const
{
    return true;
}

juce::String QsDawParameterChoice::getText (float normalisedValue, int) const
{
    // StringArray's operator[] gives an empty string outside the list.
    return choices[juce::roundToInt (getRange().snapToLegalValue (toPlainValue (normalisedValue)))];
}

float QsDawParameterChoice::getValueForText (const juce::String& text) const
{
    // indexOf gives -1 for a text that is not in the list, which clamps to the first choice (0.0).
    const auto& range = getRange();
    return range.convertTo0to1 (range.getRange().clipValue (static_cast<float> (choices.indexOf (text, false))));
}

//==============================================================================
QsDawParameterBool::QsDawParameterBool (QsParamsManager* managerToUse, int recordIndex,
                                        const juce::String& parameterName, const juce::StringArray& choiceTexts,
                                        int defaultIndex)
    : QsDawParameterChoice (managerToUse, recordIndex, parameterName, choiceTexts, defaultIndex)
{
}

bool QsDawParameterBool::isBoolean() const
{
    return true;
}

} // namespace juce
