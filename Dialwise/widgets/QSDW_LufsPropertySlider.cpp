/*
 * Keeps one slider in step with whichever of four parameters is selected. A selection change
 * arrives in paramChanged, which loads that property's range, default and value; user edits go out
 * through onValueChange, and changes to the selected parameter come back through paramChanged.
 * Apart from that, showPlayState and the timer pick the text colour, and both end in showColour,
 * which also writes it to a parameter.
 */
#include "Dialwise/widgets/QSDW_LufsPropertySlider.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/meters/LufsTexts.h"
#include "Dialwise/widgets/QSDW_LufsPalette.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr int lufsSliderTimerProperty = 0;

bool lufsSliderIsValueProperty (int p) noexcept { return p >= 1 && p <= 4; }
} // namespace

QSDW_LufsPropertySlider::QSDW_LufsPropertySlider (Dwis_ParamsManager& params, int side)
    : QSDW_FlatSlider (juce::String()),
      paramsManager (params),
      propertyId (side == 0 ? 371 : 378),
      targetId (side == 0 ? 372 : 379),
      messageId (side == 0 ? 266 : 267),
      numbersColourId (side == 0 ? 270 : 271)
{
    // The ranges are read once, before the listeners are added, because paramChanged looks them
    // up. Property p sits at index p - 1.
    for (int p = 1; p <= 4; ++p)
        propertyRanges[static_cast<size_t> (p - 1)] = Dwis_ParamsManager::getNaRange (propertyIdOf (p));

    setNormalisableRange ({ 0.0, 1.0, 0.001 });

    onValueChange = [this]
    {
        // Written with no source: this slider hears its own value back and shows it.
        if (lufsSliderIsValueProperty (property))
            paramsManager.setNaParam (nullptr, propertyIdOf (property), getValue());
    };

    // Listens to the selector and the four consecutive value parameters, 372 to 375 on the left.
    // The destructor must go through the same ids.
    for (const auto id : { propertyId, targetId, targetId + 1, targetId + 2, targetId + 3 })
        paramsManager.addNaListener (this, id, false);

    // READY until the screen shows another state.
    showPlayState (playState);
    setOpaque (true);
}

QSDW_LufsPropertySlider::~QSDW_LufsPropertySlider()
{
    stopTimer();

    for (const auto id : { propertyId, targetId, targetId + 1, targetId + 2, targetId + 3 })
        paramsManager.removeNaListener (this, id);
}

//==============================================================================
juce::String QSDW_LufsPropertySlider::valueToText (float value)
{
    if (lufsSliderIsValueProperty (property))
        return formatDecimals (property, static_cast<double> (value));

    const auto ms = static_cast<double> (value);

    // The negated comparison also catches NaN, which compares false and so never reaches the
    // integer casts below.
    if (! (ms < 100.0 * 3600000.0))
        return "t > 99 h";

    // Each unit is counted whole from the start and then reduced: 3723400 ms holds 1 hour, 62
    // minutes (% 60 = 2), 3723 seconds (% 60 = 3) and 37234 tenths (% 10 = 4), giving 01:02:03:4.
    const auto whole = [ms] (double unit) { return static_cast<long long> (std::trunc (ms / unit)); };
    char text[32] {};
    std::snprintf (text, sizeof (text), "%02lld:%02lld:%02lld:%lld", whole (3600000.0), whole (60000.0) % 60, whole (1000.0) % 60,
                   whole (100.0) % 10);
    return text;
}

float QSDW_LufsPropertySlider::typedNumberToValue (float typedNumber)
{
    if (! lufsSliderIsValueProperty (property))
        return typedNumber;

    return static_cast<float> (propertyRanges[static_cast<size_t> (property - 1)].snapToLegalValue (typedNumber));
}

//==============================================================================
void QSDW_LufsPropertySlider::showPlayState (int state)
{
    if (state < 0 || state > 3)
        return;

    if (state <= 1)
    {
        playState = state;
        blinkOn = blinkPhase = false;
        stopTimer();
        showColour (numbersColour);
    }
    else if (state == 2)
    {
        setBlinking (false);
        playState = 2;
    }
    else
    {
        // The colour changes with the first dark phase, 800 ms from now.
        blinkOn = blinkPhase = true;
        startTimer (blinkIntervalMs);
        playState = 3;
    }
}

void QSDW_LufsPropertySlider::paramChanged (int id, juce::var value)
{
    if (id == propertyId)
    {
        property = juce::QsParamsManager::naValueAsInt (value);

        // With no value property selected the box is read-only and its text stays as it is, since
        // the time is written from outside.
        if (! lufsSliderIsValueProperty (property))
        {
            valueBox.setEditable (false, false, false);
            return;
        }

        const auto propertyNa = propertyIdOf (property);
        const auto& range = propertyRanges[static_cast<size_t> (property - 1)];
        valueBox.setEditable (false, true, true);
        // The range goes in before the value, so that the value set below is judged by the range
        // of its own property.
        setNormalisableRange (range);
        setDoubleClickReturnValue (true, static_cast<double> (Dwis_ParamsManager::getNaDefault (propertyNa)),
                                   juce::QsSlider::getResetModifierForFormat());

        // A stored value is outside input: one that is no number shows the default instead.
        auto v = static_cast<double> (static_cast<float> (static_cast<double> (paramsManager.getNaValue (propertyNa))));

        if (! std::isfinite (v))
            v = static_cast<double> (Dwis_ParamsManager::getNaDefault (propertyNa));

        setValueAndText (v, juce::dontSendNotification);
        paramsManager.setNaParam (this, messageId, valueBox.getText());
        return;
    }

    // Only the selected property's parameter passes: on the right, 381 - 379 + 1 = 3 needs
    // property 3. Property 0 matches none of them, so a value change cannot overwrite the time.
    if (id >= targetId && id <= targetId + 3 && id - targetId + 1 == property)
    {
        const auto v = static_cast<float> (static_cast<double> (value));

        if (! std::isfinite (v))
            return;

        // Set without notification, otherwise onValueChange would write the parameter again in
        // answer to its own change.
        setValue (v, juce::dontSendNotification);
        valueBox.setText (valueToText (v), juce::dontSendNotification);
    }
}

//==============================================================================
void QSDW_LufsPropertySlider::timerCallback()
{
    const auto wasLit = blinkPhase;
    blinkPhase = ! wasLit;
    // The colour follows the phase before the flip. After a start the tick at 400 ms still shows
    // the numbers colour, the one at 800 ms the dim colour, and then they alternate.
    showColour (! blinkOn || wasLit ? numbersColour : QSDW_LufsPalette::blinkDim);
}

void QSDW_LufsPropertySlider::setBlinking (bool on)
{
    if (on)
    {
        blinkOn = blinkPhase = true;
        startTimer (blinkIntervalMs);
        return;
    }

    blinkOn = blinkPhase = false;
    stopTimer();
    showColour (numbersColour);
}

void QSDW_LufsPropertySlider::showColour (juce::Colour colour)
{
    valueBox.setColour (juce::Label::textColourId, colour);
    // The mask drops the alpha byte, which leaves a plain RGB number that is never negative as an
    // int.
    paramsManager.setNaParam (this, numbersColourId, static_cast<int> (colour.getARGB() & 0xFFFFFFu));
}
