#pragma once

#include "Dialwise/screens/Dwis_ScreenAnimator.h"

class Dwis_PluginInstance;

/** What a VU screen and its cells use of the editor that shows them: the processor (its params
    manager, nodes manager and own VU pipeline), the editor's screen animator (its busy period) and
    the frames the live needles take. Nothing is owned; all three outlive the screens. Message thread. */
struct QSDW_VuScreenContext
{
    Dwis_PluginInstance& processor;
    Dwis_ScreenAnimator& animator;
    juce::QsAnimationFrameSource& frames;

    /** The processor and the animator, with the frames the animator takes its own from. */
    static QSDW_VuScreenContext of (Dwis_PluginInstance& processor, Dwis_ScreenAnimator& animator) noexcept
    {
        return { processor, animator, animator.getFrameSource() };
    }
};
