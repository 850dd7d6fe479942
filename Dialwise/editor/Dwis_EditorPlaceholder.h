#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An interim stand-in for a part of the main editor that is not built yet (main view, hint bar,
    meter types panel, nodes list): a dark field with a frame and its caption, of the part's size.
    Message thread. */
class Dwis_EditorPlaceholder : public juce::Component
{
public:
    static constexpr juce::uint32 fillColour = 0xFF1A1D21;
    static constexpr juce::uint32 frameColour = 0xFF3C424A;
    static constexpr juce::uint32 captionColour = 0xFF8A919C;

    explicit Dwis_EditorPlaceholder (const juce::String& caption);

    const juce::String& getCaption() const noexcept { return caption; }

    void paint (juce::Graphics& g) override;

private:
    const juce::String caption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_EditorPlaceholder)
};
