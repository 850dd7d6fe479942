#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{

/** Read-only, word-wrapped text in which runs marked "<b>"…"</b>", "<u>"…"</u>" and "<i>"…"</i>"
    appear bold, underlined or italic. The hint bar of the main editor and its hint texts use it.

    The tags stay in the text (it keeps its length), drawn in a font 0.1 units high so that they take
    no visible room; the text between them gets the tag's font. Tags do not combine: a run inside
    another run gets only the inner tag's font, made from the base font.

    Message thread, like every component. */
class QsFormattedText : public juce::Component
{
public:
    /** Builds the tag table from JUCE's default font and sets the text editor up: multi-line with
        word wrap, read-only, no pop-up menu, transparent background and outlines, white text, left
        and vertically centred. */
    QsFormattedText();
    ~QsFormattedText() override;

    /** Height of the font the tags are drawn in. */
    static constexpr float tagFontHeight = 0.1f;

    /** Fills the tag table (index 0: no tag, the base font; 1 bold; 2 underlined; 3 italic) from the
        current base font. Call it again after changing `baseFont`. */
    void initMarkupTags();

    /** Gives the runs of the editor's text their fonts. Put the text into `textEditor` (without a
        change notification) first. Applying it twice gives the same result. */
    void applyMarkup();

    void resized() override;

    juce::TextEditor textEditor;
    juce::StringArray openingTags;
    juce::StringArray closingTags;
    juce::Array<juce::Font> tagFonts;
    juce::Font baseFont;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsFormattedText)
};

} // namespace juce
