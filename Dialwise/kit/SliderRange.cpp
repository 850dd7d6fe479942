/*
 * Hands a slider its range and default, taking the reset modifier from the same function as
 * QsSlider's constructor.
 */
#include "Dialwise/kit/SliderRange.h"

#include "Dialwise/kit/QsSlider.h"

namespace juce
{

void setupSliderRange (Slider& slider, const NormalisableRange<double>& range, double defaultValue)
{
    slider.setNormalisableRange (range);
    slider.setDoubleClickReturnValue (false, defaultValue, QsSlider::getResetModifierForFormat());
}

} // namespace juce
