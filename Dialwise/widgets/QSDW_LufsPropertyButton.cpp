/*
 * Turns a click into a step of one side's property parameter, and turns that parameter's changes
 * into the caption. The click handler never touches the caption itself: it writes the parameter,
 * and paramChanged sets the text from whatever value arrives, so clicks and changes made elsewhere
 * take the same path.
 */
#include "Dialwise/widgets/QSDW_LufsPropertyButton.h"

#include "Dialwise/widgets/ScreenPalette.h"
#include "shared/kit/QsTypefaceResolver.h"

#include <cmath>

QSDW_LufsPropertyButton::QSDW_LufsPropertyButton (juce::QsParamsManager& params, int side)
    : juce::Qs_ComponentWithHint<juce::Button> (juce::String()),
      propertyId (side == 0 ? 371 : 378),
      paramsManager (params)
{
    setClickingTogglesState (false);
    setToggleable (false);

    captionLabel.setColour (juce::Label::textColourId, ScreenPalette::cream);
    captionLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (captionLabel);

    hintLabel.setText ("PUSH TO CHANGE", juce::dontSendNotification);
    hintLabel.setColour (juce::Label::textColourId, ScreenPalette::midGrey);
    hintLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (hintLabel);

    // The labels cover the button's face; if they took the mouse, presses on the text would not
    // reach the button.
    for (auto* label : { &captionLabel, &hintLabel })
        label->setInterceptsMouseClicks (false, false);

    onClick = [this]
    {
        // The stored value is outside input: any integer steps into 0..4.
        const auto n = juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (propertyId));
        // Adding 5 lifts a negative remainder into range: 4 gives (4 + 6) % 5 = 0, and -7 gives
        // (-2 + 6) % 5 = 4. The 1 is added after the first remainder, so even the largest int
        // cannot overflow.
        const auto next = ((n % numProperties) + numProperties + 1) % numProperties;
        paramsManager.setNaParam (nullptr, propertyId, next);
    };

    paramsManager.addNaListener (this, propertyId, false);
}

QSDW_LufsPropertyButton::~QSDW_LufsPropertyButton()
{
    paramsManager.removeNaListener (this, propertyId);
}

juce::String QSDW_LufsPropertyButton::captionFor (int property)
{
    switch (property)
    {
        case 1:  return "TARGET";
        case 2:  return "SHORT - MIN";
        case 3:  return "SHORT - MAX";
        case 4:  return "dB TP LIMIT";
        default: return "TIMER";
    }
}

void QSDW_LufsPropertyButton::paramChanged (int id, juce::var value)
{
    if (id == propertyId)
        captionLabel.setText (captionFor (juce::QsParamsManager::naValueAsInt (value)), juce::dontSendNotification);
}

void QSDW_LufsPropertyButton::resized()
{
    const juce::QsTypefaceResolver typefaces;
    const auto w = getWidth();
    // With an odd height the halves share a pixel row: 41 gives 20.5, so the caption takes rows 0
    // to 20 and the hint starts at 20 and ends at the bottom edge.
    const auto k = static_cast<float> (getHeight()) / 2.0f;

    captionLabel.setFont (typefaces.getFont (juce::QsTypefaceResolver::Face::regular, 19.2f));
    captionLabel.setBounds (0, 0, w, static_cast<int> (std::ceil (k)));
    hintLabel.setFont (typefaces.getFont (juce::QsTypefaceResolver::Face::regular, 14.4f));
    hintLabel.setBounds (0, static_cast<int> (std::floor (k)), w, static_cast<int> (std::ceil (k)));
}
