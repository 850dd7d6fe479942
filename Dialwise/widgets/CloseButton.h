#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The small close button that the meters dock and the screen view put over a screen: a light disc
    with a black X, and an optional caption to the right of the disc. It draws from paths that
    `resized` builds from its height, so it scales with the editor; a button that never had a size
    draws nothing. What a click does is the owner's `onClick`.

    The disc fills the left square of the button (a wider button keeps its disc there); the caption
    starts right of that square and may run past the button's bounds.

    Message thread only. */
class CloseButton : public juce::Button
{
public:
    /** caption: text right of the disc (the owners pass none); buttonName: the component name. */
    CloseButton (const juce::String& caption, const juce::String& buttonName);

    /** Disc colours in the three states of a button (ARGB). */
    static constexpr juce::uint32 normalColour = 0xffffeeee;
    static constexpr juce::uint32 overColour = 0xccbbaaaa;
    static constexpr juce::uint32 downColour = 0x99776666;

    const juce::String& getCaption() const noexcept { return caption; }
    const juce::Path& getDiscPath() const noexcept { return discPath; }
    const juce::Path& getCrossPath() const noexcept { return crossPath; }
    const juce::Path& getCaptionPath() const noexcept { return captionPath; }

    void resized() override;
    void paintButton (juce::Graphics&, bool over, bool down) override;

private:
    const juce::String caption;
    juce::Path discPath, ringPath, crossPath, captionPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloseButton)
};
