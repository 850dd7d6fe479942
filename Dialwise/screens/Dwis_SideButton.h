#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A toggle tab along one edge of a screen view: "settings" on the left edge opens the current
    screen's settings panel, "dock" on the bottom edge opens the meters dock. A plain tab with its
    name and a chevron that turns with the toggle state. Message thread only. */
class Dwis_SideButton final : public juce::Button
{
public:
    /** orientation: the edge of the tab, 0 left, 1 top, 2 right, 3 bottom. */
    Dwis_SideButton (const juce::String& name, int orientation);

    int getOrientation() const noexcept { return orientation; }

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    const int orientation;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_SideButton)
};
