/*
 * Puts an editable label in a painted frame and stores a text cut to a byte limit. User edits and
 * setText() both pass through fitted() before the text is stored, and the label is made to show
 * the stored string. resized() prepares the frame that paint() draws.
 */
#include "Dialwise/widgets/QSDW_SettingsTextEditor.h"

#include "shared/kit/QsTypefaceResolver.h"
#include "shared/link/ShmText.h"

#include <string_view>

QSDW_SettingsTextEditor::QSDW_SettingsTextEditor (int)
{
    editorLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFE6DAC6));
    editorLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xFFD8D8D8));

    // The label's own fill and outline stay invisible, also while editing, so the frame painted
    // behind it shows.
    for (const auto id : { juce::Label::backgroundColourId, juce::Label::outlineColourId, juce::Label::backgroundWhenEditingColourId,
                           juce::Label::outlineWhenEditingColourId })
        editorLabel.setColour (id, juce::Colours::transparentBlack);

    editorLabel.setEditable (true, false, true);
    editorLabel.onTextChange = [this] { labelTextChanged(); };
    addAndMakeVisible (editorLabel);
}

juce::String QSDW_SettingsTextEditor::fitted (const juce::String& text) const
{
    if (maxBytes == 0)
        return text;

    // The pointer refers to the storage of `text`, which must stay alive until the copy is made.
    // With a limit of 4, "abcé" (5 bytes) becomes "abc".
    const auto* utf8 = text.toRawUTF8();
    const std::string_view view (utf8);
    return juce::String::fromUTF8 (utf8, static_cast<int> (juce::ShmText::fittingLength (view, maxBytes)));
}

void QSDW_SettingsTextEditor::labelTextChanged()
{
    // The label is rewritten without notification, or this handler would call itself;
    // `onTextChange` comes last, so getText() is already current.
    currentText = fitted (editorLabel.getText());

    // Show what is kept, not what was typed.
    if (currentText != editorLabel.getText())
        editorLabel.setText (currentText, juce::dontSendNotification);

    if (onTextChange)
        onTextChange();
}

void QSDW_SettingsTextEditor::setText (const juce::String& text, juce::NotificationType notification)
{
    currentText = fitted (text);
    // With a notification the label calls labelTextChanged(), which forwards to `onTextChange`.
    editorLabel.setText (currentText, notification);
}

void QSDW_SettingsTextEditor::setMaxBytes (std::size_t bytes)
{
    maxBytes = bytes;
    // Shortens the stored text at once and silently; raising the limit later does not bring back
    // what was cut.
    setText (currentText, juce::dontSendNotification);
}

void QSDW_SettingsTextEditor::resized()
{
    font = juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, 16.0f);
    cornerSize = 5.0f;
    lineThickness = 1.0f;
    frameRect = { 0.5f, 0.5f, static_cast<float> (getWidth()) - 1.0f, static_cast<float> (getHeight()) - 1.0f };

    editorLabel.setBounds (frameRect.toNearestInt());
    editorLabel.setFont (font);
    editorLabel.setJustificationType (juce::Justification::centred);
    editorLabel.repaint();
}

void QSDW_SettingsTextEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colour (0xFF090909));
    g.fillRoundedRectangle (frameRect, cornerSize);
    g.setColour (juce::Colour (0xFF6A6A6A));
    g.drawRoundedRectangle (frameRect, cornerSize, lineThickness);
}
