#pragma once

#include "shared/kit/Qs_ComponentWithHint.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The rounded push or toggle button of the screens ("K-12", "EXTERNAL", "RESET"): a dark body with
    a grey rim and its caption in bold glyph outlines. The caption is the component's name (setName
    rebuilds it). The body lights up while the button is toggleable and on, darkens while the pointer
    is over it and more while it is held; a disabled button (its own flag or a parent's) is drawn
    faded and darkened. What a click does, toggling and radio groups are the owner's, through
    juce::Button. Message thread only. */
class QSDW_ConvexButton : public juce::Qs_ComponentWithHint<juce::Button>
{
public:
    QSDW_ConvexButton();

    /** Caption height in pixels (18 by default); call resized after changing it. */
    float fontHeight = 18.0f;

    /** Sets the name and, once the button has a size, rebuilds the caption from it. */
    void setName (const juce::String& newName) override;

    /** Whether the body is drawn lit now: while toggleable and on. */
    virtual bool isLit() const noexcept { return isToggleable() && getToggleState(); }

    void enablementChanged() override;
    void resized() override;
    void paintButton (juce::Graphics&, bool over, bool down) override;

    const juce::Path& getBodyPath() const noexcept { return bodyPath; }
    const juce::Path& getRimPath() const noexcept { return rimPath; }
    const juce::Path& getCaptionPath() const noexcept { return captionPath; }

private:
    juce::Path bodyPath, rimPath, captionPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_ConvexButton)
};
