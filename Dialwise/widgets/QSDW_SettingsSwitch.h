#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The row control of the settings panels: N captioned positions side by side in a rounded frame,
    one of them highlighted. With one position it is an on/off toggle (shown by its caption, "ok").

    It starts with nothing selected. The owner sets `optionTexts` and `onChange`, then the position
    from its parameter with setSelectedIndex (..., false); a user's click selects and calls
    `onChange`. A disabled switch (its own flag or a parent's) ignores clicks and draws at alpha 0.3.

    Message thread only. */
class QSDW_SettingsSwitch final : public juce::Component
{
public:
    /** optionCount: the number of positions (1: a toggle; values below 1 count as 1). */
    explicit QSDW_SettingsSwitch (int optionCount);

    /** Called after every selection a click makes, and by setSelectedIndex when asked to notify. */
    std::function<void()> onChange;

    /** The captions, one per position ("-" until the owner sets them). */
    juce::StringArray optionTexts;

    /** Two or more positions: index limited to -1 (nothing selected) .. count - 1. A toggle: 0 turns
        it off, any other index on. Repaints; calls `onChange` when notify is set. */
    void setSelectedIndex (int index, bool notify);

    /** A toggle: 1 when on, 0 when off. Two or more positions: the selected index, -1 for none. */
    int getValue() const noexcept;

    int getOptionCount() const noexcept { return optionCount; }
    int getSelectedIndex() const noexcept { return selectedIndex; }
    int getPressedIndex() const noexcept { return pressedIndex; }
    juce::Rectangle<float> getOptionRect (int index) const { return optionRects[index]; }
    juce::Rectangle<float> getFrameRect() const noexcept { return frameRect; }

    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void releasePress();

    const int optionCount;
    int selectedIndex = -1;
    float lineThickness = 1.0f;
    float cornerSize = 10.0f;
    float selectionCornerSize = 8.0f;
    float optionInset = 3.0f;
    juce::Rectangle<float> frameRect;
    juce::Array<juce::Rectangle<float>> optionRects;
    juce::Font font;
    int pressedIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_SettingsSwitch)
};
