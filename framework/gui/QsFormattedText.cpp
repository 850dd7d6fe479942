/*
 * Displays read-only rich text by restyling a TextEditor's content in place rather than parsing it
 * into a separate model. A table of parallel arrays pairs each opening and closing tag with a
 * font, and the markup pass looks tags up there by index. The fonts are resolved when the table is
 * filled, so a changed base font or look-and-feel shows only after the table is refilled and the
 * markup applied again.
 */
#include "framework/gui/QsFormattedText.h"

namespace juce
{

namespace
{
/** Height of the font the tags themselves are drawn in: small enough to take no visible room. */
constexpr float tagFontHeight = 0.1f;
} // namespace

QsFormattedText::QsFormattedText()
{
    // No parent exists yet, so these fonts come from the default look-and-feel, not from one a
    // later parent supplies.
    initMarkupTags();

    textEditor.setMultiLine (true, true);
    textEditor.setReturnKeyStartsNewLine (true);
    textEditor.setTabKeyUsedAsCharacter (true);
    // Blocks the user's edits only; applyMarkup can still insert text from code.
    textEditor.setReadOnly (true);
    textEditor.setPopupMenuEnabled (false);
    textEditor.setColour (TextEditor::backgroundColourId, Colour (0x00000000));
    textEditor.setColour (TextEditor::outlineColourId, Colour (0x00000000));
    textEditor.setColour (TextEditor::focusedOutlineColourId, Colour (0x00000000));
    textEditor.setColour (TextEditor::shadowColourId, Colour (0x00000000));
    textEditor.setColour (TextEditor::textColourId, Colour (0xffffffff));
    textEditor.setColour (TextEditor::highlightColourId, Colour (0xff00ffff));
    textEditor.setColour (TextEditor::highlightedTextColourId, Colour (0xff000000));
    textEditor.setJustification (Justification::centredLeft);
    textEditor.setVisible (true);
    addAndMakeVisible (textEditor);
}

QsFormattedText::~QsFormattedText() = default;

Font QsFormattedText::makeStyledFont (int styleFlags) const
{
    auto styled = baseFont.withStyle (styleFlags);

    // Restyling drops a font's typeface; take the one the look-and-feel gives for the new style.
    Font result (getLookAndFeel().getTypefaceForFont (styled));
    result.setHeight (styled.getHeight());
    result.setHorizontalScale (styled.getHorizontalScale());
    result.setExtraKerningFactor (styled.getExtraKerningFactor());
    result.setUnderline (styled.isUnderlined());
    return result;
}

void QsFormattedText::initMarkupTags()
{
    openingTags.clearQuick();
    closingTags.clearQuick();
    tagFonts.clearQuick();

    // Underline is masked out, so an underlined base does not underline bold or italic runs. A
    // bold base still carries over: bold (1) | italic (2) gives 3, bold italic.
    const auto baseFlags = baseFont.getStyleFlags() & (Font::bold | Font::italic);

    openingTags.add ({});
    closingTags.add ({});
    tagFonts.add (baseFont);

    openingTags.add ("<b>");
    closingTags.add ("</b>");
    tagFonts.add (makeStyledFont (baseFlags | Font::bold));

    openingTags.add ("<u>");
    closingTags.add ("</u>");
    tagFonts.add (makeStyledFont (baseFlags | Font::underlined));

    openingTags.add ("<i>");
    closingTags.add ("</i>");
    tagFonts.add (makeStyledFont (baseFlags | Font::italic));
}

Font QsFormattedText::getTagFont (int index) const
{
    return isPositiveAndBelow (index, tagFonts.size()) ? tagFonts.getReference (index) : Font();
}

void QsFormattedText::applyMarkup()
{
    auto text = textEditor.getText();
    textEditor.applyFontToAllText (getTagFont (0), true);
    // Read before the loop, whose selections and insertions move the caret.
    const auto caret = textEditor.getCaretPosition();

    auto tagFont = makeStyledFont (Font::plain);
    tagFont.setUnderline (false);
    tagFont.setHeight (tagFontHeight);

    // Starts at 1 because entry 0 is the base font, not a tag pair. Where runs nest, the later
    // pass's font replaces the earlier one's.
    for (int i = 1; i < openingTags.size(); ++i)
    {
        const auto& open = openingTags[i];
        const auto close = i < closingTags.size() ? closingTags[i] : String();

        auto d = text.indexOf (open);
        auto e = text.indexOf (close);

        while (d != -1 && e != -1 && d < e)
        {
            // In "a<b>hi</b>", d = 1 and e = 6, so 1 to 10 is selected and innerLength is 9 - 3 -
            // 4 = 2.
            textEditor.setHighlightedRegion ({ d, e + close.length() });
            const auto highlighted = textEditor.getHighlightedText();
            const auto innerLength = highlighted.length() - open.length() - close.length();
            const auto inner = innerLength > 0 ? highlighted.substring (open.length(), open.length() + innerLength) : String();

            textEditor.setFont (tagFont);
            // Replaces the whole selection; the next two insertions restore the rest, so the
            // text's length and later indices stay valid.
            textEditor.insertTextAtCaret (open);
            textEditor.setFont (getTagFont (i));
            textEditor.insertTextAtCaret (inner);
            textEditor.setFont (tagFont);
            textEditor.insertTextAtCaret (close);

            text = textEditor.getText();
            d = text.indexOf (e, open);
            // Starting at e + 1 skips the closing tag just handled.
            e = text.indexOf (e + 1, close);
        }
    }

    textEditor.setFont (getTagFont (0));
    textEditor.setCaretPosition (caret);

    // The editor measured its last layout while the tags' tiny font was current, and JUCE takes the
    // first line's height from the current font: lay it out again, or the text is clipped.
    textEditor.resized();
}

void QsFormattedText::resized()
{
    textEditor.setBounds (getLocalBounds());
}

} // namespace juce
