/*
 * Checks that the hint bar mirrors one parameter of its manager as text and sizes its base font by
 * the scale of the editor around it. The first test drives the bar through setNaParam and reads
 * the result from the bar's inner text editor. The second first measures the font without a
 * parent, then places the bar two levels below a ScaledEditor and measures again.
 */
#include "shared/kit/qs_hint_bar.h"

#include "framework/plugin/QsPluginEditor.h"
#include "tests/framework/params/TestParamsManager.h"
#include "tests/framework/plugin/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{

constexpr int hintDescription = 11;

TEST (qs_hint_bar, ShowsTheParametersTextAtOnceAndOnEveryChange)
{
    qs::test::TestParamsManager manager (14);
    auto bar = std::make_unique<juce::qs_hint_bar> (manager, hintDescription);
    const auto& editor = bar->getFormattedText().textEditor;

    EXPECT_EQ (editor.getText(), "110") << "a value that is not text shows its text conversion";

    manager.setNaParam (nullptr, hintDescription, "Turns the <b>meter chooser</b> on and off");
    EXPECT_EQ (editor.getText(), "Turns the <b>meter chooser</b> on and off");

    // A change to a neighbouring index leaves the shown text as it was: the bar reacts to its own
    // parameter only.
    manager.setNaParam (nullptr, 12, "not mine");
    EXPECT_EQ (editor.getText(), "Turns the <b>meter chooser</b> on and off");

    bool clicks = true, childClicks = true;
    bar->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xFF000000));
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), juce::Colour (0xFFFFFFFF));

    bar.reset();
    manager.setNaParam (nullptr, hintDescription, "after the bar"); // must not reach the deleted bar
}

/** An editor whose scale is editor-local parameter 0. */
struct ScaledEditor final : public juce::QsPluginEditor
{
    explicit ScaledEditor (juce::AudioProcessor& p) : juce::QsPluginEditor (p)
    {
        // addEditorParam returns the id of the new parameter, which has to exist before it can be
        // named as the scale.
        setScaleParamId (addEditorParam (2.0));
    }
};

TEST (qs_hint_bar, TheBaseFontIsLatoScaledByTheEnclosingEditor)
{
    qs::test::TestParamsManager manager (14);
    juce::qs_hint_bar bar (manager, hintDescription);
    const juce::QsTypefaceResolver resolver;

    bar.setBounds (0, 0, 400, 30);
    EXPECT_FLOAT_EQ (bar.getFormattedText().baseFont.getHeight(), 14.0f);
    EXPECT_TRUE (resolver.usesEmbeddedFace (bar.getFormattedText().baseFont));

    qs::test::TestProcessor processor { std::make_unique<qs::test::TestParamsManager>() };
    ScaledEditor editor (processor);
    // The bar sits in a plain component rather than directly in the editor, so the scale has to be
    // found further up the parent chain.
    juce::Component holder;
    editor.addAndMakeVisible (holder);
    holder.addAndMakeVisible (bar);
    bar.setBounds (0, 0, 800, 60);
    // The base height of 14 times the editor's scale of 2.0 gives 28.
    EXPECT_FLOAT_EQ (bar.getFormattedText().baseFont.getHeight(), 28.0f);

    holder.removeChildComponent (&bar);
    // JUCE expects the processor to let go of its editor before the editor is destroyed.
    processor.editorBeingDeleted (&editor);
}

} // namespace
