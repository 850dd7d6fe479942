#pragma once

#include "shared/kit/Qs_ComponentWithHint.h"

namespace juce
{

/** The kit's slider base: a hint slider whose modifier keys follow the plug-in format. Holding the
    reset modifier (Alt in the AAX build, Ctrl otherwise) while dragging or turning the wheel sets the
    slider to its double-click return value (its default, see `setupSliderRange`) at every step;
    holding the swap modifier (Ctrl in the AAX build, Shift otherwise) during a drag switches between
    absolute and velocity-based dragging. Message thread. */
class QsSlider : public Qs_ComponentWithHint<Slider>
{
public:
    explicit QsSlider (const String& componentName);
    ~QsSlider() override;

    /** The modifiers of the running plug-in format. */
    static ModifierKeys::Flags getResetModifierForFormat();
    static ModifierKeys::Flags getSwapModifierForFormat();

    ModifierKeys::Flags getResetModifier() const noexcept { return resetModifier; }
    ModifierKeys::Flags getSwapModifier() const noexcept { return swapModifier; }

    /** True while a value step would reset the slider to its default. */
    bool isResetArmed() const noexcept { return resetArmed; }

    /** The double-click return value while the reset is armed, else the attempted value. */
    double snapValue (double attemptedValue, DragMode dragMode) override;

    void mouseEnter (const MouseEvent& e) override;
    void mouseExit (const MouseEvent& e) override;
    void mouseDown (const MouseEvent& e) override;
    void mouseUp (const MouseEvent& e) override;
    void mouseDrag (const MouseEvent& e) override;
    void mouseWheelMove (const MouseEvent& e, const MouseWheelDetails& wheel) override;
    void modifierKeysChanged (const ModifierKeys& modifiers) override;

private:
    void arm (const ModifierKeys& modifiers) noexcept;

    const ModifierKeys::Flags resetModifier;
    const ModifierKeys::Flags swapModifier;
    bool resetArmed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsSlider)
};

} // namespace juce
