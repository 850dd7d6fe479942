#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>

/** A framed single-line text field of the settings panels (the levels panel's track names). A single
    click starts editing; Return commits, clicking elsewhere discards the unfinished edit. The field
    takes any text; with a byte limit (the size of the text field the parameter travels in) it keeps
    only as many whole UTF-8 characters as fit, and shows what it keeps.

    Message thread only. */
class QSDW_SettingsTextEditor final : public juce::Component
{
public:
    /** The argument is kept for callers that pass one; it changes nothing. */
    explicit QSDW_SettingsTextEditor (int unused = 1);

    /** Called after every committed edit, and by setText with a notification when the text changes. */
    std::function<void()> onTextChange;

    /** Stores the text (cut to the byte limit) and shows it; with sendNotification `onTextChange`
        runs when the shown text changes. */
    void setText (const juce::String& text, juce::NotificationType notification);

    /** The stored text: the last committed edit or setText. */
    const juce::String& getText() const noexcept { return currentText; }

    /** At most this many bytes of UTF-8, cut before a character that would not fit; 0: no limit. */
    void setMaxBytes (std::size_t maxBytes);
    std::size_t getMaxBytes() const noexcept { return maxBytes; }

    juce::Label& getEditorLabel() noexcept { return editorLabel; }
    juce::Rectangle<float> getFrameRect() const noexcept { return frameRect; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::String fitted (const juce::String& text) const;
    void labelTextChanged();

    juce::Label editorLabel;
    juce::String currentText;
    std::size_t maxBytes = 0;
    float lineThickness = 1.0f;
    float cornerSize = 10.0f;
    juce::Rectangle<float> frameRect;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_SettingsTextEditor)
};
