#pragma once

#include "shared/kit/QsVBlankComponentAnimator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Dwis_ScreenInterface;

/** What the sliding settings panels of the screens share: the frame (the area in which presses
    keep the panel open), the title bar and row labels drawn in the screen palette, the background
    gradient, and the slide in from the left edge and back out over 250 ms. A press outside the frame
    closes the panel (and switches off the settings tab of the screen view that holds the screen),
    unless the owning screen reports the pointer in its view's bottom band.

    The slide runs on the given animator; the panel shows itself when its slide in starts and hides
    itself when its slide out ends, from the animator's messages.

    Message thread only. */
class QSDW_SettingsPanelFrame : public juce::Component,
                                private juce::ActionListener
{
public:
    /** How long a whole slide takes, in ms. */
    static constexpr int slideMs = 250;

    /** owner: the screen the panel belongs to; animator: the one that slides it. */
    QSDW_SettingsPanelFrame (const juce::String& title, Dwis_ScreenInterface& owner, juce::QsVBlankComponentAnimator& animator);
    ~QSDW_SettingsPanelFrame() override;

    /** Slides the panel to x = 0 (show) or x = -(width + 1). A slide that reverses a running one
        takes as long as the running one has run. */
    void slide (bool show);

    bool isShownOrShowing() const noexcept { return shown; }

    /** The frame rectangle: presses inside keep the panel open. */
    void setFrameArea (juce::Rectangle<float> area) noexcept { frameArea = area; }
    juce::Rectangle<float> getFrameArea() const noexcept { return frameArea; }

    /** The title bar's rectangle. */
    void setTitleArea (juce::Rectangle<float> area) noexcept { titleArea = area; }

    /** A row label, drawn left-aligned in (x, y, width, 40). */
    void addRowLabel (const juce::String& text, int x, int y, int width);

    /** Forgets every row label (a panel that lays its rows out again adds them anew). */
    void clearRowLabels();

    /** Whether the background path (true) or the whole panel is filled with the gradient. */
    void setFillsWholePanel (bool whole) noexcept { fillsWholePanel = whole; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    struct RowLabel
    {
        juce::String text;
        juce::Rectangle<int> area;
    };

    void actionListenerCallback (const juce::String& message) override;

    Dwis_ScreenInterface& owner;
    juce::QsVBlankComponentAnimator& animator;
    const juce::String title;
    bool shown = false;
    bool fillsWholePanel = false;
    float cornerSize = 10.0f;
    juce::Rectangle<float> frameArea, titleArea;
    juce::Array<RowLabel> rowLabels;
    juce::Path backgroundPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_SettingsPanelFrame)
};
