/*
 * Runs a panel's slides on a shared animator and ties the panel's visibility to the animator's
 * start and end messages. slide() records the wanted direction first, and the message callback
 * reads that flag to decide whether a start or an end changes anything.
 */
#include "Dialwise/screens/QSDW_PanelSlide.h"

#include <cstdint>

QSDW_PanelSlide::QSDW_PanelSlide (juce::Component& panelToSlide, juce::QsVBlankComponentAnimator& animatorToUse)
    : panel (panelToSlide), animator (animatorToUse)
{
    // The panel's own address makes the id unique among living panels, which the callback's suffix
    // test relies on.
    panel.setComponentID ("SettingsPanel-" + juce::String::toHexString (static_cast<juce::pointer_sized_int> (reinterpret_cast<std::uintptr_t> (&panel))));
    animator.addActionListener (this);
}

QSDW_PanelSlide::~QSDW_PanelSlide()
{
    animator.removeActionListener (this);
    animator.cancelAnimation (&panel);
}

void QSDW_PanelSlide::slide (bool show, bool visibleAtOnce)
{
    shown = show;
    auto duration = slideMs;

    // A reversal takes as long as the slide it reverses has run.
    if (animator.isAnimating (&panel))
    {
        // Read before the cancellation, while the animation still exists: a slide reversed after
        // 100 ms takes 100 ms back.
        duration = animator.getElapsedMs (&panel);
        animator.cancelAnimation (&panel);
    }

    const auto target = panel.getBounds().withX (show ? 0 : -(panel.getWidth() + 1));

    if (duration > 0)
    {
        if (show && visibleAtOnce)
            panel.setVisible (true);

        animator.animateComponent (&panel, target, 1.0f, duration, false, 0.0, 0.0, 0.0f, true);
        return;
    }

    // With no time to run, the callback is not waited for, so place and visibility are set here.
    panel.setBounds (target);
    panel.setVisible (show);
}

void QSDW_PanelSlide::actionListenerCallback (const juce::String& message)
{
    if (! message.endsWith (": " + panel.getComponentID()))
        return;

    const auto kind = juce::QsVBlankComponentAnimator::getAnimatorMessageKind (message);

    if (kind == juce::QsVBlankComponentAnimator::animStart && shown)
        panel.setVisible (true);
    else if (kind == juce::QsVBlankComponentAnimator::animEnd && ! shown)
        panel.setVisible (false);
}
