#pragma once

#include "shared/kit/Qs_ComponentWithHint.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A toggle tab along one edge of a screen view: "settings" on the left edge opens the current
    screen's settings panel, "dock" on the bottom edge opens the meters dock. The tab is a trapezoid
    standing on its edge, with its name along it and a pair of double chevrons near each end that
    point away from the edge while the toggle is off and back towards it while it is on. Every shape
    is a path built in resized (the name as bold glyph outlines of the embedded face), so the tab
    scales with the editor. Message thread only. */
class Dwis_SideButton final : public juce::Qs_ComponentWithHint<juce::Button>
{
public:
    enum Orientation
    {
        leftEdge = 0,
        topEdge = 1,
        rightEdge = 2,
        bottomEdge = 3
    };

    /** orientation: the edge of the tab, 0 left, 1 top, 2 right, 3 bottom (other values: left). */
    Dwis_SideButton (const juce::String& name, int orientation);

    int getOrientation() const noexcept { return orientation; }

    /** 0xFF262726 for the "settings" tab, 0xFF131413 for any other. */
    juce::Colour getBodyColour() const noexcept { return bodyColour; }

    const juce::Path& getBodyPath() const noexcept { return bodyPath; }
    const juce::Path& getOutlinePath() const noexcept { return outlinePath; }
    const juce::Path& getTextPath() const noexcept { return textPath; }

    /** The chevrons drawn for the current toggle state. */
    const juce::Path& getShownChevrons() const noexcept { return getToggleState() ? chevronsOn : chevronsOff; }

    void resized() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    const int orientation;
    const juce::Colour bodyColour;
    juce::Path textPath, chevronsOff, chevronsOn, bodyPath, outlinePath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_SideButton)
};
