/*
 * Checks how tags in a text become fonts, mostly by measuring how wide each run is drawn. The
 * fixture sets the size, look-and-feel and base font, then builds the tag table, in that order. A
 * test usually sets its text through show, which also applies the markup, and compares a run's
 * measured width with the width that the table's font gives for the same characters. Tags remain
 * part of the text, so character positions count them.
 */
#include "framework/gui/QsFormattedText.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

using juce::Font;
using juce::String;

/** Gives typefaces as the stock look-and-feel does and remembers the style flags it was asked for. */
struct RecordingLookAndFeel final : public juce::LookAndFeel_V4
{
    juce::Typeface::Ptr getTypefaceForFont (const Font& font) override
    {
        auto typeface = juce::LookAndFeel_V4::getTypefaceForFont (font);
        // Keyed by the whole flag combination, with 0 for a plain font. A later request with the
        // same flags replaces the earlier typeface.
        asked[font.getStyleFlags()] = typeface;
        return typeface;
    }

    std::map<int, juce::Typeface::Ptr> asked;
};

class QsFormattedTextTest : public ::testing::Test
{
protected:
    QsFormattedTextTest()
    {
        // Set before the tag table is built, so that typeface requests made for the table reach
        // the recorder.
        formatted.setLookAndFeel (&lookAndFeel);
        // Wide enough to keep these short texts on one line. The bounds of a wrapped run would
        // span two lines and no longer give its width.
        formatted.setBounds (0, 0, 2000, 60);
        // The tag fonts are derived from this one, so it has to be set before initMarkupTags.
        formatted.baseFont = Font (20.0f);
        formatted.initMarkupTags();
    }

    // JUCE expects a look-and-feel to be no longer in use when it is deleted, so the component
    // lets go of it first.
    ~QsFormattedTextTest() override { formatted.setLookAndFeel (nullptr); }

    void show (const String& text)
    {
        // Passing false sets the text without sending a change message to the editor's listeners.
        formatted.textEditor.setText (text, false);
        formatted.applyMarkup();
    }

    /** Width on screen of the first occurrence of `run` at or after `from`. */
    int widthOf (const String& run, int from = 0) const
    {
        // In "one <u>two</u>" the run "two" starts at 7, after four characters of text and three
        // of the tag, so the range measured is 7 to 10.
        const auto start = formatted.textEditor.getText().indexOf (from, run);
        EXPECT_GE (start, 0) << run;
        return formatted.textEditor.getTextBounds ({ start, start + run.length() }).getBounds().getWidth();
    }

    /** Width of the run in the tag table's font `index`. */
    int expectedWidth (const String& run, int index) const
    {
        // Rounded because the editor reports whole pixels; the callers still allow a difference of
        // 2.
        return juce::roundToInt (formatted.getTagFont (index).getStringWidthFloat (run));
    }

    // Declared before the component so that it is destroyed after it.
    RecordingLookAndFeel lookAndFeel;
    juce::QsFormattedText formatted;
};

TEST_F (QsFormattedTextTest, TagTableFollowsTheBaseFont)
{
    // The three arrays share one index: 0 is untagged text with empty tags, 1 bold, 2 underlined
    // and 3 italic.
    EXPECT_EQ (formatted.openingTags, juce::StringArray ({ "", "<b>", "<u>", "<i>" }));
    EXPECT_EQ (formatted.closingTags, juce::StringArray ({ "", "</b>", "</u>", "</i>" }));
    ASSERT_EQ (formatted.tagFonts.size(), 4);
    EXPECT_EQ (formatted.getTagFont (0), formatted.baseFont);

    // Each styled font is the base font in the face the look-and-feel gives for its style; which
    // faces a machine has decides what they look like, so the requests are checked.
    const std::pair<int, int> styles[] = { { 1, Font::bold }, { 2, Font::underlined }, { 3, Font::italic } };

    for (const auto& [index, flags] : styles)
    {
        // Checked before the lookup below, because operator[] on a map would insert a null
        // typeface for a missing key.
        ASSERT_EQ (lookAndFeel.asked.count (flags), 1u) << index;
        EXPECT_EQ (formatted.getTagFont (index).getTypefacePtr(), lookAndFeel.asked[flags]) << index;
    }

    // Underlining is a property of the font, not of its typeface, so the typeface comparison above
    // cannot show it.
    EXPECT_TRUE (formatted.getTagFont (2).isUnderlined());
    EXPECT_FALSE (formatted.getTagFont (1).isUnderlined());

    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (formatted.getTagFont (i).getHeight(), 20.0f);

    EXPECT_TRUE (formatted.textEditor.isReadOnly());
    EXPECT_TRUE (formatted.textEditor.isMultiLine());
    EXPECT_EQ (formatted.textEditor.getBounds(), formatted.getLocalBounds());
}

TEST_F (QsFormattedTextTest, TaggedRunsGetTheirFontAndTagsTakeNoRoom)
{
    const String text ("Press <b>measurement reset</b> to clear <i>every running value</i> now");
    show (text);

    EXPECT_EQ (formatted.textEditor.getText(), text) << "the tags stay in the text";
    EXPECT_NEAR (widthOf ("measurement reset"), expectedWidth ("measurement reset", 1), 2);
    EXPECT_NEAR (widthOf ("every running value"), expectedWidth ("every running value", 3), 2);
    EXPECT_NEAR (widthOf ("Press "), expectedWidth ("Press ", 0), 2);
    EXPECT_LE (widthOf ("<b>"), 2) << "whole pixels round a run of almost no width up";
    EXPECT_LE (widthOf ("</i>"), 2);
    // Guards the checks above: if bold and plain came out equally wide, a run left unstyled would
    // pass too.
    EXPECT_GT (expectedWidth ("measurement reset", 1), expectedWidth ("measurement reset", 0) + 4) << "bold is wider";
}

TEST_F (QsFormattedTextTest, MarkupDoesNotChangeTheLinesHeight)
{
    // JUCE takes a line's height from the editor's current font when it lays the text out; the
    // layout must not keep the tags' tiny font, or the text is clipped.
    formatted.setBounds (0, 0, 600, 40);
    // The same words without tags give the reference height, measured at the same component size.
    show ("The same words in one line.");
    const auto plainHeight = formatted.textEditor.getTextHeight();

    show ("<b>The</b> same <i>words</i> in one <u>line</u>.");
    EXPECT_EQ (formatted.textEditor.getTextHeight(), plainHeight);
}

TEST_F (QsFormattedTextTest, UnmatchedAndReversedTagsStyleNothing)
{
    // The closing tag has no opening tag before it and the opening tag has no closing tag after
    // it, so no pair forms.
    show ("alpha </b>bravo charlie<b> delta");
    EXPECT_NEAR (widthOf ("bravo charlie"), expectedWidth ("bravo charlie", 0), 2);
    EXPECT_NEAR (widthOf ("delta"), expectedWidth ("delta", 0), 2);

    show ("open <b>but never closed");
    EXPECT_NEAR (widthOf ("but never closed"), expectedWidth ("but never closed", 0), 2);
}

TEST_F (QsFormattedTextTest, SeparateRunsAreEachStyledAndNestedTagsDoNotCombine)
{
    show ("<b>first bold</b> plain <b>second bold</b>");
    EXPECT_NEAR (widthOf ("first bold"), expectedWidth ("first bold", 1), 2);
    EXPECT_NEAR (widthOf ("second bold"), expectedWidth ("second bold", 1), 2);

    // The inner run gets entry 3, plain italic and not bold italic, and bold resumes after the
    // inner closing tag.
    show ("<b>outer run <i>inner italic run</i> outer again</b>");
    EXPECT_NEAR (widthOf ("outer run "), expectedWidth ("outer run ", 1), 2);
    EXPECT_NEAR (widthOf ("inner italic run"), expectedWidth ("inner italic run", 3), 2);
    EXPECT_NEAR (widthOf (" outer again"), expectedWidth (" outer again", 1), 2);
}

TEST_F (QsFormattedTextTest, ApplyingTwiceGivesTheSameResultAndKeepsTheCaret)
{
    const String text ("one <u>two</u> three <b>four</b>");
    formatted.textEditor.setText (text, false);
    // Position 5 lies inside the "<u>" tag, which covers 4 to 6, so the caret has to survive even
    // where the font changes.
    formatted.textEditor.setCaretPosition (5);
    formatted.applyMarkup();
    EXPECT_EQ (formatted.textEditor.getCaretPosition(), 5);
    EXPECT_TRUE (formatted.textEditor.getHighlightedRegion().isEmpty());

    const auto widths = [&]
    {
        std::vector<int> result;

        // Joined together, these runs make up the whole text, so a change of width in any part
        // shows, tags included.
        for (const auto* run : { "one ", "<u>", "two", "</u>", " three ", "<b>", "four", "</b>" })
            result.push_back (widthOf (run));

        return result;
    };

    const auto once = widths();
    // The second pass works on text that is already styled. It must find the same tags again and
    // leave them as narrow as before.
    formatted.applyMarkup();
    EXPECT_EQ (formatted.textEditor.getText(), text);
    EXPECT_EQ (widths(), once);
}

} // namespace
