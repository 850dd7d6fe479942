/*
 * Drives a switch control without a window: a row helper sizes it, calls its mouse handlers
 * directly and counts its onChange calls. The tests then compare the selected index, the value,
 * the pressed index and the call count after each step. They cover index limits, hit areas, press
 * state, toggling with one position and disabling. The last test renders the control and samples
 * pixels. A press both selects and notifies, so the tests need a release only where the pressed
 * state matters.
 */
#include "Dialwise/widgets/QSDW_SettingsSwitch.h"

#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

using qs::test::makeMouseEvent;

/** A switch of n positions laid out as a panel row (50 n x 40), counting its onChange calls. */
struct SettingsSwitchRow
{
    // The callback captures this, so a row must stay where it was built; a copy or move would
    // leave it counting into the old object.
    explicit SettingsSwitchRow (int n) : control (n)
    {
        control.setBounds (0, 0, 50 * n, 40);
        control.onChange = [this] { ++changes; };
    }

    void press (float x, float y)
    {
        // Goes through the base class, where mouseDown is public, so the call compiles whatever
        // access the switch gives its override.
        juce::Component& c = control;
        c.mouseDown (makeMouseEvent (c, { x, y }));
    }

    void release (float x, float y)
    {
        juce::Component& c = control;
        c.mouseUp (makeMouseEvent (c, { x, y }));
    }

    QSDW_SettingsSwitch control;
    // Initialised before the constructor body installs the callback, so no call can reach it
    // unset.
    int changes = 0;
};

TEST (SettingsSwitch, SelectionIsLimitedToItsPositionsAndATogglePositionMeansOnOrOff)
{
    struct Case
    {
        // A selected index of -1 means no position. With several positions the value equals that
        // index; with a single one it is 1 or 0.
        int positions, requested, selected, value;
    };

    // With three positions, 5 is lowered to 2 and -7 raised to -1. With one position the request
    // is read as a truth value: 37 and -3 both switch it on (index 0, value 1), and 0 switches it
    // off (index -1, value 0).
    for (const auto& c : { Case { 3, 5, 2, 2 }, Case { 3, 1, 1, 1 }, Case { 3, -1, -1, -1 }, Case { 3, -7, -1, -1 },
                           Case { 1, 1, 0, 1 }, Case { 1, 37, 0, 1 }, Case { 1, -3, 0, 1 }, Case { 1, 0, -1, 0 } })
    {
        SettingsSwitchRow row (c.positions);
        row.control.setSelectedIndex (c.requested, false);
        EXPECT_EQ (row.control.getSelectedIndex(), c.selected) << c.positions << " positions, index " << c.requested;
        EXPECT_EQ (row.control.getValue(), c.value) << c.positions << " positions, index " << c.requested;
        EXPECT_EQ (row.changes, 0);

        // The index is already in place from the silent call, yet one notification is due: the
        // flag decides, not whether the selection changed.
        row.control.setSelectedIndex (c.requested, true);
        EXPECT_EQ (row.changes, 1);
    }

    // Before any selection, several positions report -1 but a toggle reports 0, so off and unset
    // look the same to the owner.
    EXPECT_EQ (QSDW_SettingsSwitch (3).getValue(), -1);
    EXPECT_EQ (QSDW_SettingsSwitch (1).getValue(), 0);
}

TEST (SettingsSwitch, PositionsShareTheRowInsideAThreeAndAHalfPixelBorder)
{
    SettingsSwitchRow row (3);
    // The border takes 3.5 pixels on each side, which leaves 143 of 150 pixels, or about 47.67 per
    // position.
    const auto pw = (150.0f - 7.0f) / 3.0f;

    // Rectangles compare without tolerance, so the control's arithmetic has to yield the very same
    // floats as this expression.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (row.control.getOptionRect (i), juce::Rectangle<float> (3.5f + static_cast<float> (i) * pw, 3.5f, pw, 33.0f));

    EXPECT_EQ (row.control.getFrameRect(), juce::Rectangle<float> (0.5f, 0.5f, 149.0f, 39.0f));

    // The border selects nothing and tells no one.
    for (const auto& p : { juce::Point<float> (1.0f, 20.0f), { 75.0f, 2.0f }, { 75.0f, 37.0f }, { 147.0f, 20.0f } })
        row.press (p.x, p.y);

    // The closest presses were half a pixel out: the positions end at x 146.5 and y 36.5, and the
    // presses were at 147 and 37.
    EXPECT_EQ (row.control.getSelectedIndex(), -1);
    EXPECT_EQ (row.changes, 0);

    // The positions touch: the pixel left of a boundary is the left position, the one right of it the next.
    const auto boundary = 3.5f + pw;
    // The boundary lies at about 51.17, so the two presses land at x 50 and x 52.
    row.press (std::floor (boundary) - 1.0f, 20.0f);
    EXPECT_EQ (row.control.getSelectedIndex(), 0);
    row.press (std::ceil (boundary), 20.0f);
    EXPECT_EQ (row.control.getSelectedIndex(), 1);
    // Half a pixel inside the far corner of the last position, which ends at (146.5, 36.5).
    row.press (146.0f, 36.0f);
    EXPECT_EQ (row.control.getSelectedIndex(), 2);
    EXPECT_EQ (row.changes, 3);

    // A press on the selected position selects it again and tells the owner again.
    row.press (146.0f, 20.0f);
    EXPECT_EQ (row.control.getSelectedIndex(), 2);
    EXPECT_EQ (row.changes, 4);
}

TEST (SettingsSwitch, TheCaptionDarkensOnlyWhileThePositionIsHeld)
{
    SettingsSwitchRow row (2);
    row.control.optionTexts = { "A", "B" };
    // The row is 100 wide and its positions meet at x 50, so 70 falls in the second one.
    row.press (70.0f, 20.0f);
    EXPECT_EQ (row.control.getPressedIndex(), 1);

    juce::Component& c = row.control;
    // Leaving the control ends the hold even though no mouseUp has arrived; otherwise the caption
    // would stay dark after a drag outside.
    c.mouseExit (makeMouseEvent (c, { 200.0f, 20.0f }));
    EXPECT_EQ (row.control.getPressedIndex(), -1);

    row.press (20.0f, 20.0f);
    row.release (20.0f, 20.0f);
    EXPECT_EQ (row.control.getPressedIndex(), -1);
    // The press made the selection, and the release clears the pressed index without touching it.
    EXPECT_EQ (row.control.getSelectedIndex(), 0);
}

TEST (SettingsSwitch, AToggleFlipsOnEveryPressAnywhere)
{
    SettingsSwitchRow row (1);
    row.control.optionTexts = { "ok" };

    // The points (1, 1) and (48, 39) would lie in the border of a switch with several positions,
    // but a toggle takes its whole 50 x 40 area. It starts off, so the values run on, off, on.
    for (const auto& [x, y, on] : { std::tuple { 25.0f, 20.0f, true }, { 1.0f, 1.0f, false }, { 48.0f, 39.0f, true } })
    {
        row.press (x, y);
        EXPECT_EQ (row.control.getValue(), on ? 1 : 0);
        // The pressed index is 0 even when the press has just switched the toggle off, because
        // holding is tracked apart from the value.
        EXPECT_EQ (row.control.getPressedIndex(), 0);
        row.release (x, y);
    }

    EXPECT_EQ (row.changes, 3);
}

TEST (SettingsSwitch, ADisabledSwitchIgnoresPressesAndFades)
{
    juce::Component parent;
    SettingsSwitchRow row (2);
    parent.addAndMakeVisible (row.control);

    // The first pass disables the switch itself, the second its parent. In the second the switch's
    // own flag stays on, so it has to react to the enablement it inherits.
    for (const auto disableParent : { false, true })
    {
        (disableParent ? parent : static_cast<juce::Component&> (row.control)).setEnabled (false);
        // JUCE stores a component's alpha in eight bits, so 0.3 comes back as a nearby multiple of
        // 1/255 and needs a tolerance.
        EXPECT_NEAR (row.control.getAlpha(), 0.3f, 0.005f);
        // The handler is called directly, without JUCE's event dispatch, so the switch itself has
        // to refuse the press.
        row.press (20.0f, 20.0f);
        EXPECT_EQ (row.control.getSelectedIndex(), -1);
        EXPECT_EQ (row.changes, 0);

        (disableParent ? parent : static_cast<juce::Component&> (row.control)).setEnabled (true);
        EXPECT_FLOAT_EQ (row.control.getAlpha(), 1.0f);
    }
}

TEST (SettingsSwitch, PaintsTheSelectedPositionAndTheFrame)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        SettingsSwitchRow row (3);
        row.control.optionTexts = { "96", "48", "24" };
        row.control.setSelectedIndex (1, false);
        const auto image = qs::test::renderComponent (row.control, scale);
        // Takes component coordinates and converts them to image pixels, so the same points serve
        // both scales.
        const auto at = [&image, scale] (float x, float y) {
            return image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale));
        };

        // Corners of the selected position (away from its caption) in the selection colour, the
        // others' on the frame fill; the frame line on the top edge; black outside the rounded corner.
        EXPECT_TRUE (qs::test::coloursClose (at (58.0f, 8.0f), juce::Colour (0xFF411A19), 4)) << scale;
        EXPECT_TRUE (qs::test::coloursClose (at (8.0f, 8.0f), juce::Colour (0xFF090909), 4)) << scale;
        EXPECT_TRUE (qs::test::coloursClose (at (110.0f, 33.0f), juce::Colour (0xFF090909), 4)) << scale;
        EXPECT_GT (at (75.0f, 0.5f).getPerceivedBrightness(), 0.2f) << scale;
        EXPECT_TRUE (qs::test::coloursClose (at (0.2f, 0.2f), juce::Colours::black, 4)) << scale;

        // Captions: cream on the selected position, grey on the others.
        const auto brightest = [&image, scale] (int i) {
            // A default colour is transparent black with brightness 0, so any lit pixel replaces
            // it.
            juce::Colour result;
            // The windows cover x 8 to 42, 55 to 89 and 102 to 136, each inside its own position,
            // so no caption is read for its neighbour.
            const auto x0 = juce::roundToInt ((8 + 47 * i) * scale), y0 = juce::roundToInt (8 * scale);

            for (int y = y0; y < y0 + juce::roundToInt (26 * scale); ++y)
                for (int x = x0; x < x0 + juce::roundToInt (34 * scale); ++x)
                    if (image.getPixelAt (x, y).getPerceivedBrightness() > result.getPerceivedBrightness())
                        result = image.getPixelAt (x, y);

            return result;
        };

        EXPECT_TRUE (qs::test::coloursClose (brightest (1), juce::Colour (0xFFE6DAC6), 12)) << scale;
        EXPECT_TRUE (qs::test::coloursClose (brightest (0), juce::Colour (0xFF888888), 12)) << scale;
        EXPECT_TRUE (qs::test::coloursClose (brightest (2), juce::Colour (0xFF888888), 12)) << scale;
    }
}

} // namespace
