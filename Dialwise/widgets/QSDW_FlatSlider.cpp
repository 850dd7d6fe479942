/*
 * Shows a slider's value in an editable label laid over its whole face and takes new values by
 * drag or by typing. Mouse events on the label also reach the slider, so a drag there moves it. A
 * finished edit runs through commitTypedText, which converts the number with typedNumberToValue,
 * checks the range and hands it to setValueAndText. A subclass that overrides one of the two
 * conversions normally has to override the other to match.
 */
#include "Dialwise/widgets/QSDW_FlatSlider.h"

#include "Dialwise/kit/ValueText.h"

#include <cmath>

QSDW_FlatSlider::QSDW_FlatSlider (const juce::String& componentName) : juce::QsSlider (componentName)
{
    layoutScale = 1.0f;
    bevel.buildBevelShapes (0.0f, 0.0f, 1.0f);

    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setSliderSnapsToMousePosition (false);

    const juce::Colour cream (0xFFE6DAC6);
    valueBox.setColour (juce::Label::textColourId, cream);
    valueBox.setColour (juce::Label::textWhenEditingColourId, cream);

    for (const auto id : { juce::Label::backgroundColourId, juce::Label::outlineColourId, juce::Label::backgroundWhenEditingColourId,
                           juce::Label::outlineWhenEditingColourId })
        valueBox.setColour (id, juce::Colours::transparentBlack);

    // Only a double click opens the editor, so a single press stays free for dragging; losing the
    // focus drops an unfinished text.
    valueBox.setEditable (false, true, true);
    valueBox.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (valueBox);

    valueBox.onTextChange = [this] { commitTypedText(); };
    // Each edit opens a new editor, so it has to be centred every time.
    valueBox.onEditorShow = [this] {
        if (auto* editor = valueBox.getCurrentTextEditor())
            editor->setJustification (juce::Justification::centred);
    };

    bevel.setLabelFont (18.0f * layoutScale);

    // A drag that starts on the box drags the slider.
    valueBox.addMouseListener (this, false);
    setOpaque (true);
}

QSDW_FlatSlider::~QSDW_FlatSlider()
{
    // The box is destroyed after this body, so it must let go of the slider first.
    valueBox.removeMouseListener (this);
}

void QSDW_FlatSlider::setValueAndText (double value, juce::NotificationType notification)
{
    setValue (value, notification);
    // Writes the value as passed, without the slider's clamping or stepping; commitTypedText
    // corrects the box for that.
    valueBox.setText (valueToText (static_cast<float> (value)), juce::dontSendNotification);
}

float QSDW_FlatSlider::typedNumberToValue (float typedNumber)
{
    return typedNumber;
}

juce::String QSDW_FlatSlider::valueToText (float value)
{
    const juce::String sign (value > 0.0f ? "+" : "");

    if (std::ceil (value) == value)
        return sign + juce::String (juce::roundToInt (value));

    return sign + juce::String (value, 2);
}

void QSDW_FlatSlider::commitTypedText()
{
    auto text = valueBox.getText();

    if (juce::evaluateValueText (text, {}))
    {
        const auto value = static_cast<double> (typedNumberToValue (text.getFloatValue()));

        // The box never shows a value the slider cannot hold: a number outside the range is refused
        // like a text that is no number, one between two steps shows the step the slider took.
        if (std::isfinite (value) && value >= getMinimum() && value <= getMaximum())
        {
            setValueAndText (value, juce::sendNotificationSync);

            // With a range from 0 in steps of 0.5, a typed 1.3 makes the slider 1.5, and the box
            // goes from +1.30 to +1.50.
            if (getValue() != value)
                valueBox.setText (valueToText (static_cast<float> (getValue())), juce::dontSendNotification);

            return;
        }
    }

    valueBox.setText (valueToText (static_cast<float> (getValue())), juce::dontSendNotification);
}

void QSDW_FlatSlider::resized()
{
    juce::Slider::resized();

    layoutScale = 1.0f;
    bevel.buildBevelShapes (static_cast<float> (getWidth()), static_cast<float> (getHeight()), 1.0f);
    valueBox.setFont (bevel.font);
    valueBox.setBounds (0, 0, getWidth(), getHeight());
}

void QSDW_FlatSlider::paint (juce::Graphics& g)
{
    // Covers every pixel, as setOpaque (true) promises.
    g.fillAll (juce::Colour (0xFF0B0909));
    g.setGradientFill (bevel.edgeGradient);
    g.fillPath (bevel.edgePath);
    g.setColour (juce::Colours::black);
    g.fillPath (bevel.facePath);

    if (! isEnabled())
    {
        g.setColour (juce::Colour (0x44000000));
        g.fillPath (bevel.facePath);
    }
}
