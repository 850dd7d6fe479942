/*
 * Displays one parameter's text in a formatted text child that fills the bar. New text arrives
 * through paramChanged and a new font height through resized, and both finish with applyMarkup.
 * The constructor registers the bar as a listener and the destructor removes it under the same id,
 * so the manager must outlive the bar.
 */
#include "shared/kit/qs_hint_bar.h"

#include "framework/plugin/QsPluginEditor.h"

namespace juce
{

qs_hint_bar::qs_hint_bar (QsParamsManager& manager, int naId)
    : paramsManager (manager),
      listenedId (naId)
{
    formattedText.baseFont = typefaces.getFont (QsTypefaceResolver::Face::regular, baseFontHeight);
    formattedText.initMarkupTags();

    paramsManager.addNaListener (this, listenedId, false);

    formattedText.textEditor.setColour (TextEditor::backgroundColourId, Colour (0xFF000000));
    formattedText.applyMarkup();
    formattedText.textEditor.setColour (TextEditor::textColourId, Colour (0xFFFFFFFF));
    formattedText.applyMarkup();
    addAndMakeVisible (formattedText);

    // The second false extends this to the children, so the text editor does not catch clicks
    // either.
    setInterceptsMouseClicks (false, false);
}

qs_hint_bar::~qs_hint_bar()
{
    paramsManager.removeNaListener (this, listenedId);
}

void qs_hint_bar::paramChanged (int id, juce::var value)
{
    if (id != listenedId)
        return;

    formattedText.textEditor.setText (value.toString(), false);
    formattedText.applyMarkup();
    repaint();
}

float qs_hint_bar::getEditorScale() const
{
    if (const auto* editor = findParentComponentOfClass<QsPluginEditor>())
        return editor->getScaleFactor();

    return 1.0f;
}

void qs_hint_bar::resized()
{
    formattedText.setBounds (getLocalBounds());
    // At an editor scale of 1.5 the height is 14 * 1.5 = 21 pixels.
    formattedText.baseFont = typefaces.getFont (QsTypefaceResolver::Face::regular, baseFontHeight * getEditorScale());
    formattedText.initMarkupTags();
    formattedText.applyMarkup();
}

void qs_hint_bar::paint (Graphics& g)
{
    g.fillAll (backgroundColour);
}

} // namespace juce
