/*
 * Picks the reset and swap modifiers once, at construction, and keeps a reset flag that snapValue
 * reads at each value step. Mouse handlers update the flag before calling the stock handler,
 * because that handler may call snapValue within the same event.
 */
#include "Dialwise/kit/QsSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace juce
{

namespace
{
bool isAaxBuild() noexcept
{
    return PluginHostType::getPluginLoadedAs() == AudioProcessor::wrapperType_AAX;
}
} // namespace

ModifierKeys::Flags QsSlider::getResetModifierForFormat()
{
    return isAaxBuild() ? ModifierKeys::altModifier : ModifierKeys::ctrlModifier;
}

ModifierKeys::Flags QsSlider::getSwapModifierForFormat()
{
    return isAaxBuild() ? ModifierKeys::ctrlModifier : ModifierKeys::shiftModifier;
}

QsSlider::QsSlider (const String& componentName)
    : Qs_ComponentWithHint<Slider> (componentName),
      resetModifier (getResetModifierForFormat()),
      swapModifier (getSwapModifierForFormat())
{
    // Velocity mode stays off: a plain drag is absolute, a drag with the swap modifier velocity-based.
    setVelocityModeParameters (1.0, 1, 0.0, true, swapModifier);
}

QsSlider::~QsSlider() = default;

void QsSlider::arm (const ModifierKeys& modifiers) noexcept
{
    // Works as a latch: an event without the modifier leaves an armed reset alone. Leaving the
    // slider, releasing the button or a modifier change can clear it.
    if (! resetArmed)
        resetArmed = modifiers.testFlags (resetModifier);
}

double QsSlider::snapValue (double attemptedValue, DragMode)
{
    return resetArmed ? getDoubleClickReturnValue() : attemptedValue;
}

void QsSlider::mouseEnter (const MouseEvent& e)
{
    arm (e.mods);
    Qs_ComponentWithHint<Slider>::mouseEnter (e);
}

void QsSlider::mouseExit (const MouseEvent& e)
{
    resetArmed = false;
    Qs_ComponentWithHint<Slider>::mouseExit (e);
}

void QsSlider::mouseDown (const MouseEvent& e)
{
    arm (e.mods);
    Slider::mouseDown (e);
}

void QsSlider::mouseUp (const MouseEvent& e)
{
    resetArmed = false;
    Slider::mouseUp (e);
}

void QsSlider::mouseDrag (const MouseEvent& e)
{
    arm (e.mods);

    // A disabled slider still arms the reset but its value does not move.
    if (isEnabled())
        Slider::mouseDrag (e);
}

void QsSlider::mouseWheelMove (const MouseEvent& e, const MouseWheelDetails& wheel)
{
    arm (e.mods);

    // The stock handling passes a wheel event it does not use on to the parent.
    Slider::mouseWheelMove (e, wheel);
}

void QsSlider::modifierKeysChanged (const ModifierKeys& modifiers)
{
    // Assigned rather than latched, so letting go of the key in mid-drag ends the reset and the
    // next step takes the attempted value.
    resetArmed = modifiers.testFlags (resetModifier);
    Slider::modifierKeysChanged (modifiers);
}

} // namespace juce
