/*
 * Tests a text field built around an editable label, with a fixture that counts its onTextChange
 * calls. Text enters by two routes: setText on the field, and a change to the label, which stands
 * for a committed edit. Both must leave field and label with the same text, cut to the byte limit
 * if one is set. The last test renders the field and samples its frame and its text.
 */
#include "Dialwise/widgets/QSDW_SettingsTextEditor.h"

#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

struct SettingsTextEditorFixture
{
    SettingsTextEditorFixture()
    {
        field.setBounds (0, 0, 120, 40);
        // Captures this, so the fixture must not be copied or moved once built.
        field.onTextChange = [this] { ++changes; };
    }

    /** What the field's label does when an edit is committed: it takes the text and tells its
        listeners. (Editing itself needs a window: SettingsControlsX11Test.) */
    void commit (const juce::String& text) { field.getEditorLabel().setText (text, juce::sendNotificationSync); }

    QSDW_SettingsTextEditor field;
    int changes = 0;
};

TEST (SettingsTextEditor, SetTextNotifiesOnlyWhenAskedAndWhenTheTextChanges)
{
    SettingsTextEditorFixture f;
    // The silent call still has to reach the label, or the field would show old text while
    // reporting the new one.
    f.field.setText ("Kick", juce::dontSendNotification);
    EXPECT_EQ (f.field.getText(), "Kick");
    EXPECT_EQ (f.field.getEditorLabel().getText(), "Kick");
    EXPECT_EQ (f.changes, 0);

    f.field.setText ("---", juce::sendNotificationSync);
    EXPECT_EQ (f.changes, 1);
    // The text is already "---", so asking for a notification brings none and the count stays at
    // 1.
    f.field.setText ("---", juce::sendNotificationSync);
    EXPECT_EQ (f.changes, 1);
}

TEST (SettingsTextEditor, ACommittedEditIsStoredAndReported)
{
    SettingsTextEditorFixture f;
    // The edit goes in through the label alone; the field has to hear of it, take over the text
    // and pass on one notification.
    f.commit ("Overheads");
    EXPECT_EQ (f.field.getText(), "Overheads");
    EXPECT_EQ (f.changes, 1);
    EXPECT_TRUE (f.field.getEditorLabel().isEditableOnSingleClick());
    // Losing the focus during an edit drops what was typed, so leaving the field does not count as
    // a commit.
    EXPECT_TRUE (f.field.getEditorLabel().doesLossOfFocusDiscardChanges());
}

TEST (SettingsTextEditor, KeepsTheWholeUtf8CharactersThatFitItsField)
{
    struct Case
    {
        // Both strings are raw UTF-8 bytes, so they must be read with fromUTF8 before they are
        // compared.
        const char* text;
        const char* kept;
    };

    // 8 bytes: two-, three- and four-byte characters that would straddle the end are left out.
    const Case cases[] = { { "Kick drum", "Kick dru" },
                           { "Bass", "Bass" },
                           { "abcdefg\xc3\xa9", "abcdefg" },
                           { "Sn\xc3\xa4re top", "Sn\xc3\xa4re t" },
                           { "abcdef\xe2\x82\xac", "abcdef" },
                           { "abcde\xe2\x82\xac", "abcde\xe2\x82\xac" },
                           { "abcde\xf0\x9f\x8e\xb8", "abcde" },
                           { "", "" } };

    for (const auto& c : cases)
    {
        SettingsTextEditorFixture f;
        // The limit counts bytes, not characters: "Snäre t" is seven characters but fills all 8,
        // since ä takes two. "abcde" plus a three-byte character fits exactly, while a four-byte
        // one would end at byte 9 and is dropped whole.
        f.field.setMaxBytes (8);
        f.commit (juce::String::fromUTF8 (c.text));
        EXPECT_EQ (f.field.getText(), juce::String::fromUTF8 (c.kept)) << c.text;
        // The label received the full text first, so the field has to write the shortened text
        // back to it.
        EXPECT_EQ (f.field.getEditorLabel().getText(), f.field.getText()) << "the field shows what it keeps";
        EXPECT_LE (f.field.getText().getNumBytesAsUTF8(), 8u);

        // Text set by the program must be cut by the same rule as an edit.
        f.field.setText (juce::String::fromUTF8 (c.text), juce::dontSendNotification);
        EXPECT_EQ (f.field.getText(), juce::String::fromUTF8 (c.kept)) << c.text;
    }
}

TEST (SettingsTextEditor, PaintsItsFrameBehindTheText)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        SettingsTextEditorFixture f;
        f.field.setText ("Vox", juce::dontSendNotification);
        // The label is one pixel narrower and lower than the 120 x 40 field.
        EXPECT_EQ (f.field.getEditorLabel().getBounds(), juce::Rectangle<int> (0, 0, 119, 39));
        const auto image = qs::test::renderComponent (f.field, scale);
        const auto at = [&image, scale] (float x, float y) {
            return image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale));
        };

        EXPECT_TRUE (qs::test::coloursClose (at (6.0f, 6.0f), juce::Colour (0xFF090909), 3)) << scale;
        EXPECT_GT (at (60.0f, 0.5f).getPerceivedBrightness(), 0.2f) << scale;
        EXPECT_TRUE (qs::test::coloursClose (at (0.2f, 0.2f), juce::Colours::black, 3)) << scale;
        // The area is the middle of the field, clear of the frame, so pixels that differ from the
        // fill there come from the text. It is given in image pixels and so grows with the scale,
        // to (80, 20, 80, 40) at scale 2.
        EXPECT_GT (qs::test::countPixelsDifferentFrom (image, juce::Colour (0xFF090909), 40,
                                                       juce::Rectangle<int> (40, 10, 40, 20) * scale),
                   0) << scale;
    }
}

} // namespace
