#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the screens' tooltips: cream text (height 14, justified, balanced lines at most 400
    pixels wide) in a dark rounded box with a thin cream outline, opened beside the pointer on the
    side away from the nearer edges of the parent area. Message thread only. */
class QSDW_ToolTipWindow_LAF : public juce::LookAndFeel_V4
{
public:
    /** Widest a tooltip's text is laid out, in pixels. */
    static constexpr float maxTextWidth = 400.0f;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The text laid out in the given colour, as both operations use it. */
    static juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);
};
