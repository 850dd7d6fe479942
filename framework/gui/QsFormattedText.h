#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{

/** Read-only, word-wrapped text in which runs marked "<b>"..."</b>", "<u>"..."</u>" and "<i>"..."</i>"
    appear bold, underlined or italic. The tags stay in the text, drawn in a font of height 0.1 so that
    they take no visible room; the text between them gets the tag's font.

    Styled fonts take their typeface from the component's look-and-feel, so that an editor whose
    look-and-feel embeds its typefaces draws the styled runs in them too.

    Owners put the text into `textEditor` without change notification, then call `applyMarkup`; after
    changing `baseFont` they call `initMarkupTags` first. Message thread. */
class QsFormattedText : public Component
{
public:
    QsFormattedText();
    ~QsFormattedText() override;

    /** Fills the tag table from the current base font: index 0 the pair of empty strings with the
        base font, then bold, underlined and italic. */
    void initMarkupTags();

    /** Gives every run between a tag pair the pair's font, the rest the base font, and the tags the
        0.1-high font; the text and the caret position stay as they were. Nested tags do not combine. */
    void applyMarkup();

    /** The font at that index of the tag table, or JUCE's default font beyond it; for tests. */
    Font getTagFont (int index) const;

    void resized() override;

    TextEditor textEditor;
    StringArray openingTags, closingTags;
    Array<Font> tagFonts;
    Font baseFont;

private:
    /** The base font with the style flags, in the look-and-feel's typeface for that style. */
    Font makeStyledFont (int styleFlags) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsFormattedText)
};

} // namespace juce
