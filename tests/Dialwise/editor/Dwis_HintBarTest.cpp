/*
 * Checks how the hint bar turns hover ids into text, with the parameter manager as the only link
 * between the two sides. An id is written into one of two NA parameters, directly or through a
 * control's hover callback, and the bar answers by filling both a description parameter and its
 * own text. The latest write decides what is shown, and -1 or an id without a description empties
 * it.
 */
#include "Dialwise/editor/Dwis_HintBar.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "shared/kit/Qs_ComponentWithHint.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

constexpr int hintDescription = Dwis_HintBar::hintDescriptionId;
constexpr int automatableId = Dwis_HintBar::automatableParamId;
constexpr int nonAutomatableId = Dwis_HintBar::nonAutomatableParamId;

juce::String shownText (const Dwis_HintBar& bar)
{
    return bar.getFormattedText().textEditor.getText();
}

TEST (Dwis_HintBar, TurnsTheHoveredParameterIdIntoItsDescription)
{
    Dwis_ParamsManager params (nullptr);
    Dwis_HintBar bar (params);
    bar.setBounds (0, 0, 600, 24);

    // The rows run in order on one bar, so each starts from what the row before left. The engage
    // rows in between refill the text; without them an empty result could simply be the old one.
    struct Case
    {
        int id;
        juce::var value;
        juce::String expected;
    };

    const juce::String engage (Dwis_HintBar::engageHint);
    const Case cases[] = {
        { automatableId, 0, engage },             // "ENGAGE", the only DAW parameter
        { automatableId, -1, {} },                // the mouse left it
        { automatableId, 0, engage },
        { automatableId, 1, {} },                 // no such DAW parameter: no description
        { automatableId, 0, engage },
        { nonAutomatableId, 7, {} },              // NA parameters have no description yet
        { automatableId, 0.4, engage },           // ids are rounded like every NA integer
        { nonAutomatableId, -1, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + c.value.toString());
        params.setNaParam (nullptr, c.id, c.value);
        // Both places must be up to date as soon as setNaParam returns, since no messages are
        // pumped here.
        EXPECT_EQ (params.getNaValue (hintDescription).toString(), c.expected);
        EXPECT_EQ (shownText (bar), c.expected);
    }

    // An empty engage text would let every row above pass with nothing shown, so its beginning is
    // pinned here.
    EXPECT_TRUE (engage.startsWith ("<b>ENGAGE:</b>Engages the Dialwise."));
}

TEST (Dwis_HintBar, HoveringAControlShowsItsHintAndLeavingClearsIt)
{
    Dwis_ParamsManager params (nullptr);
    auto bar = std::make_unique<Dwis_HintBar> (params);

    // Two controls as the editor wires them: ENGAGE reports its DAW index into NA 12, a control of an
    // NA parameter its id into NA 13, and both -1 when the mouse leaves.
    juce::Qs_ComponentWithHint<juce::Component> engageButton, brightnessSlider;
    // The callback reaches only params, not the bar, so it may still run after the bar is
    // destroyed below.
    engageButton.onHintHover = [&] (bool over) { params.setNaParam (nullptr, automatableId, over ? Dwis_ParamsManager::engageIndex : -1); };
    brightnessSlider.onHintHover = [&] (bool over) { params.setNaParam (nullptr, nonAutomatableId, over ? DwisNa::screenBrightness : -1); };

    juce::Component editor;
    editor.setBounds (0, 0, 400, 200);
    engageButton.setBounds (10, 10, 60, 20);
    brightnessSlider.setBounds (100, 10, 120, 20);
    bar->setBounds (0, 176, 400, 24);
    editor.addAndMakeVisible (engageButton);
    editor.addAndMakeVisible (brightnessSlider);
    editor.addAndMakeVisible (*bar);

    const juce::Point<float> inside (5.0f, 5.0f);
    engageButton.mouseEnter (qs::test::makeMouseEvent (engageButton, inside));
    EXPECT_EQ (params.getNaValue (automatableId), juce::var (0));
    EXPECT_EQ (shownText (*bar), Dwis_HintBar::engageHint);

    engageButton.mouseExit (qs::test::makeMouseEvent (engageButton, { -5.0f, 5.0f }));
    EXPECT_EQ (params.getNaValue (automatableId), juce::var (-1));
    EXPECT_EQ (shownText (*bar), "");

    engageButton.mouseEnter (qs::test::makeMouseEvent (engageButton, inside));
    // The ENGAGE button has had no mouseExit, so its parameter still holds 0 when this id arrives.
    brightnessSlider.mouseEnter (qs::test::makeMouseEvent (brightnessSlider, inside));
    EXPECT_EQ (params.getNaValue (nonAutomatableId), juce::var (DwisNa::screenBrightness));
    EXPECT_EQ (shownText (*bar), "") << "the newest hover wins, and an NA control has no description";

    brightnessSlider.mouseExit (qs::test::makeMouseEvent (brightnessSlider, { -5.0f, 5.0f }));
    EXPECT_EQ (shownText (*bar), "");

    // A bar that is gone hears nothing more.
    editor.removeChildComponent (bar.get());
    bar.reset();
    engageButton.mouseEnter (qs::test::makeMouseEvent (engageButton, inside));
    // NA 12 has just gone back to 0, which a living bar would have answered with the engage text.
    EXPECT_EQ (params.getNaValue (hintDescription).toString(), "");
}

} // namespace
