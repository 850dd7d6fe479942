#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The waste-bin button with which a meter drop target (and a level meter slot) clears its node
    assignment. It draws from paths that `resized` builds from its size, so it scales with the editor;
    a button that never had a size draws nothing. Optionally it shows a rounded background (meters
    over busy faces) and a thin frame (level slots). What a click does is the owner's `onClick`.

    The icon is fitted into the button keeping its proportions, with a margin of 1 pixel, or 4 when
    the background shows.

    Message thread only. */
class RemoveButton : public juce::Button
{
public:
    /** Named "RemoveButton". */
    RemoveButton();

    /** Icon colours in the three states of a button (ARGB). */
    static constexpr juce::uint32 normalColour = 0xffffeeee;
    static constexpr juce::uint32 overColour = 0xddddcccc;
    static constexpr juce::uint32 downColour = 0xccbbaaaa;

    /** Shows a rounded background of this colour behind the icon (and widens the icon's margin). */
    void setBackgroundColour (juce::Colour colour);

    /** Shows or hides a thin rounded frame along the button's edge. */
    void setFrameShown (bool shouldShow);

    bool isBackgroundShown() const noexcept { return showBackground; }
    bool isFrameShown() const noexcept { return showFrame; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }

    const juce::Path& getIconPath() const noexcept { return iconPath; }

    /** The waste-bin icon on its 24 × 24 design grid: a lid with a handle over a tapered bin with two
        slots; the handle's hole and the bin's inside are holes by the non-zero winding rule. */
    static const juce::Path& wasteBinIcon();

    void resized() override;
    void paintButton (juce::Graphics&, bool over, bool down) override;

private:
    bool showBackground = false;
    bool showFrame = false;
    juce::Colour backgroundColour { 0x00000000 };
    juce::Path backgroundPath, framePath, iconPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RemoveButton)
};
