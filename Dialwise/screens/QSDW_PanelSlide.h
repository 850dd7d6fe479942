#pragma once

#include "shared/kit/QsVBlankComponentAnimator.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** How a settings panel slides over its screen on the screen's animator: in from beyond the left edge
    to x = 0 and back out to x = -(width + 1), over 250 ms; a slide that reverses a running one takes
    as long as the running one has run. The panel becomes visible when its slide in starts and hidden
    when its slide out ends, from the animator's messages, which name the panel by its component id
    (given here: an id of its own among all panels). Message thread only. */
class QSDW_PanelSlide final : private juce::ActionListener
{
public:
    /** How long a whole slide takes, in ms. */
    static constexpr int slideMs = 250;

    /** The slide of `panel`, which outlives it, on `animator`. */
    QSDW_PanelSlide (juce::Component& panel, juce::QsVBlankComponentAnimator& animator);
    ~QSDW_PanelSlide() override;

    /** Slides in (show) or out; with `visibleAtOnce` a slide in shows the panel from this call on
        rather than from the slide's first frame. */
    void slide (bool show, bool visibleAtOnce);

    /** Whether the last slide was one in. */
    bool isShownOrShowing() const noexcept { return shown; }

private:
    void actionListenerCallback (const juce::String& message) override;

    juce::Component& panel;
    juce::QsVBlankComponentAnimator& animator;
    bool shown = false;

    JUCE_DECLARE_NON_COPYABLE (QSDW_PanelSlide)
};
