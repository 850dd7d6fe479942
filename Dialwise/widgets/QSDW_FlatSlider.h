#pragma once

#include "Dialwise/kit/QsSlider.h"
#include "Dialwise/widgets/BevelShapeSet.h"

/** A value box on a bevelled face: dragged vertically to change the value, double-clicked to type
    one. The box shows `valueToText` of the value; a typed text is read with the kit's value text
    (`juce::evaluateValueText`, no unit) and turned into a value with `typedNumberToValue`. A text
    that is not a number, or a number whose value lies outside the slider's range, is refused: the
    box shows the current value again and the value stays.

    The owner sets range, interval and listeners through juce::Slider and refreshes the box with
    setValueAndText when the value changes by a drag. Message thread only. */
class QSDW_FlatSlider : public juce::QsSlider
{
public:
    /** The box: a label that knows its slider. */
    class ValueBoxLabel final : public juce::Label
    {
    public:
        explicit ValueBoxLabel (QSDW_FlatSlider& owner) : juce::Label ({}, {}), slider (owner) {}

        QSDW_FlatSlider& slider;
    };

    explicit QSDW_FlatSlider (const juce::String& componentName);
    ~QSDW_FlatSlider() override;

    /** Sets the slider's value (clamped to its range by the slider) and shows the given value in the
        box, without notification for the box. */
    void setValueAndText (double value, juce::NotificationType notification);

    /** The slider value for a typed number; the number itself by default. */
    virtual float typedNumberToValue (float typedNumber);

    /** The box text of a value: a leading "+" above 0, then the whole number, or two decimals when
        it has a fraction (+3, -3, 0, +2.50, -0.25). */
    virtual juce::String valueToText (float value);

    ValueBoxLabel& getValueBox() noexcept { return valueBox; }
    const BevelShapeSet& getBevel() const noexcept { return bevel; }

    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    float layoutScale = 1.0f;
    BevelShapeSet bevel;
    ValueBoxLabel valueBox { *this };

private:
    void commitTypedText();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_FlatSlider)
};
