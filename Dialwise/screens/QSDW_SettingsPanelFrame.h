#pragma once

#include "Dialwise/screens/QSDW_PanelSlide.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class Dwis_ScreenInterface;

/** What the settings panels of the screens share: the frame (the area in which presses keep the
    panel open), the title bar and row labels drawn in the screen palette and the background
    gradient. A press outside the frame closes the panel, unless the owning screen reports the
    pointer in its view's bottom band.

    A sliding panel slides in from the left edge and back out over 250 ms; closing by a press also
    switches off the settings tab of the screen view that holds the screen. The slide runs on the
    given animator; the panel shows itself when its slide in starts and hides itself when its slide
    out ends, from the animator's messages.

    A gear panel (built without an animator) covers its screen at once when the screen's gear button
    opens it and hides at once when it closes.

    Message thread only. */
class QSDW_SettingsPanelFrame : public juce::Component
{
public:
    /** How long a whole slide takes, in ms. */
    static constexpr int slideMs = QSDW_PanelSlide::slideMs;

    /** A sliding panel. owner: the screen the panel belongs to; animator: the one that slides it. */
    QSDW_SettingsPanelFrame (const juce::String& title, Dwis_ScreenInterface& owner, juce::QsVBlankComponentAnimator& animator);

    /** A gear panel of the owner's. */
    QSDW_SettingsPanelFrame (const juce::String& title, Dwis_ScreenInterface& owner);

    ~QSDW_SettingsPanelFrame() override;

    bool isSliding() const noexcept { return slider != nullptr; }

    /** Sliding panels: slides the panel to x = 0 (show) or x = -(width + 1). A slide that reverses a
        running one takes as long as the running one has run. */
    void slide (bool show);

    /** Gear panels: shows the panel and brings it, and then its screen, to the front. */
    void openOverScreen();

    /** Gear panels: hides the panel and lets it fall back among its siblings. */
    void close();

    bool isShownOrShowing() const noexcept { return slider != nullptr && slider->isShownOrShowing(); }

    /** The frame rectangle: presses inside keep the panel open. */
    void setFrameArea (juce::Rectangle<float> area) noexcept { frameArea = area; }
    juce::Rectangle<float> getFrameArea() const noexcept { return frameArea; }

    /** The title bar's rectangle. */
    void setTitleArea (juce::Rectangle<float> area) noexcept { titleArea = area; }

    /** A row label, drawn left-aligned in (x, y, width, 40). */
    void addRowLabel (const juce::String& text, int x, int y, int width);

    /** Forgets every row label (a panel that lays its labels out at each size starts with this). */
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

    Dwis_ScreenInterface& owner;
    const std::unique_ptr<QSDW_PanelSlide> slider; // null for a gear panel
    const juce::String title;
    bool fillsWholePanel = false;
    float cornerSize = 10.0f;
    juce::Rectangle<float> frameArea, titleArea;
    juce::Array<RowLabel> rowLabels;
    juce::Path backgroundPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_SettingsPanelFrame)
};
