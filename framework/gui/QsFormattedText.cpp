#include "framework/gui/QsFormattedText.h"

namespace juce
{

QsFormattedText::QsFormattedText()
{
    initMarkupTags();

    textEditor.setMultiLine (true, true);
    textEditor.setReturnKeyStartsNewLine (true);
    textEditor.setTabKeyUsedAsCharacter (true);
    textEditor.setReadOnly (true);
    textEditor.setPopupMenuEnabled (false);

    textEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    textEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    textEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    textEditor.setColour (juce::TextEditor::shadowColourId, juce::Colour (0x00000000));
    textEditor.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    textEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff00ffff));
    textEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff000000));
    textEditor.setJustification (juce::Justification::centredLeft);

    addAndMakeVisible (textEditor);
}

QsFormattedText::~QsFormattedText() = default;

void QsFormattedText::initMarkupTags()
{
    openingTags = { "", "<b>", "<u>", "<i>" };
    closingTags = { "", "</b>", "</u>", "</i>" };

    tagFonts.clearQuick();
    tagFonts.add (baseFont);
    tagFonts.add (baseFont.boldened());
    tagFonts.add (juce::Font (baseFont).withStyle (baseFont.getStyleFlags() | juce::Font::underlined));
    tagFonts.add (baseFont.italicised());
}

void QsFormattedText::applyMarkup()
{
    auto text = textEditor.getText();
    textEditor.applyFontToAllText (tagFonts[0], true);
    const auto caret = textEditor.getCaretPosition();

    const juce::Font tagFont (tagFontHeight);

    for (int i = 1; i < openingTags.size(); ++i)
    {
        const auto& open = openingTags[i];
        const auto close = closingTags[i]; // empty beyond the closing tags
        const auto runFont = i < tagFonts.size() ? tagFonts.getReference (i) : juce::Font();

        auto d = text.indexOf (open);
        auto e = text.indexOf (close);

        while (d != -1 && e != -1 && d < e)
        {
            textEditor.setHighlightedRegion ({ d, e + close.length() });
            const auto highlighted = textEditor.getHighlightedText();
            const auto innerLength = highlighted.length() - open.length() - close.length();
            const auto inner = innerLength > 0 ? highlighted.substring (open.length(), open.length() + innerLength)
                                               : juce::String();

            textEditor.setFont (tagFont);
            textEditor.insertTextAtCaret (open);
            textEditor.setFont (runFont);
            textEditor.insertTextAtCaret (inner);
            textEditor.setFont (tagFont);
            textEditor.insertTextAtCaret (close);

            text = textEditor.getText();
            d = text.indexOf (e, open);
            e = text.indexOf (e + 1, close);
        }
    }

    textEditor.setFont (tagFonts[0]);
    textEditor.setCaretPosition (caret);
}

void QsFormattedText::resized()
{
    textEditor.setBounds (getLocalBounds());
}

} // namespace juce
