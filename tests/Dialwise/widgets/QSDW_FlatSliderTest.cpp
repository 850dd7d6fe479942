/*
 * Checks a slider whose value is shown and typed in a text box covering its face. A fixture gives
 * it the range -20 to +20 in steps of 1 and counts its change callbacks, so a test can tell an
 * accepted edit from a refused one. Slider value and box text are checked separately because they
 * may differ: setValueAndText shows the number it was given even where the slider limits it.
 */
#include "Dialwise/widgets/QSDW_FlatSlider.h"

#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

/** A flat slider as the Dorrough screen's reference level: -20..+20 dB in whole steps. */
struct FlatSliderFixture
{
    FlatSliderFixture()
    {
        slider.setRange (-20.0, 20.0, 1.0);
        slider.setBounds (0, 0, 100, 40);
        // Sets value and text together, so the box reads "0" before a test types anything. Refused
        // input has to bring back exactly this text.
        slider.setValueAndText (0.0, juce::dontSendNotification);
        slider.onValueChange = [this] { ++changes; };
    }

    /** What a committed edit of the box does: the label takes the text and tells its listeners. */
    void type (const juce::String& text) { slider.getValueBox().setText (text, juce::sendNotificationSync); }

    QSDW_FlatSlider slider { "" };
    int changes = 0;
};

TEST (FlatSlider, ValueTextShowsASignAndTwoDecimalsOnlyForFractions)
{
    QSDW_FlatSlider slider ("");

    // The plus sign is added for values above 0 only. Fractions get two decimals, so 2.5 reads
    // "+2.50" while 3 reads "+3".
    for (const auto& [value, text] : { std::pair { 3.0f, "+3" }, { -3.0f, "-3" }, { 0.0f, "0" }, { 2.5f, "+2.50" },
                                       { -0.25f, "-0.25" }, { 20.0f, "+20" } })
        EXPECT_EQ (slider.valueToText (value), text) << value;
}

TEST (FlatSlider, TypedTextIsTakenOnlyWhenItIsANumberInRange)
{
    struct Case
    {
        const char* typed;
        double value;    // the slider's value afterwards
        const char* box; // the box's text afterwards
        int changes;
    };

    // A product such as "3*4" is worked out to 12, and accepted text is rewritten in the box's own
    // form. Numbers out of range are refused and not limited: "25" leaves the value at 0, not at
    // 20. Trailing words refuse the whole entry, so "12 dB" is not read as 12.
    for (const auto& c : { Case { "12", 12.0, "+12", 1 }, Case { "3*4", 12.0, "+12", 1 }, Case { " -7 ", -7.0, "-7", 1 },
                           Case { "-20", -20.0, "-20", 1 }, Case { "12,4", 12.0, "+12", 1 }, Case { "abc", 0.0, "0", 0 },
                           Case { "12 dB", 0.0, "0", 0 }, Case { "", 0.0, "0", 0 }, Case { "25", 0.0, "0", 0 },
                           Case { "-20.5", 0.0, "0", 0 }, Case { "1e3", 0.0, "0", 0 },
                           Case { "99999999999999999999999999999999999999999", 0.0, "0", 0 } })
    {
        // A new fixture for every case, so the value and the change count start at 0 each time.
        FlatSliderFixture f;
        f.type (c.typed);
        EXPECT_EQ (f.slider.getValue(), c.value) << c.typed;
        EXPECT_EQ (f.slider.getValueBox().getText(), c.box) << c.typed;
        EXPECT_EQ (f.changes, c.changes) << c.typed;
    }
}

TEST (FlatSlider, TheBoxShowsTheGivenValueAlsoWhereTheSliderLimitsIt)
{
    FlatSliderFixture f;
    f.slider.setValueAndText (30.0, juce::dontSendNotification);
    EXPECT_EQ (f.slider.getValue(), 20.0);
    EXPECT_EQ (f.slider.getValueBox().getText(), "+30");
    EXPECT_EQ (f.changes, 0);

    // The slider stands at 20 after the limited call, so -4 is a real change and is reported once.
    f.slider.setValueAndText (-4.0, juce::sendNotificationSync);
    EXPECT_EQ (f.slider.getValueBox().getText(), "-4");
    EXPECT_EQ (f.changes, 1);
}

TEST (FlatSlider, TheBoxCoversTheFaceAndIsEditedByDoubleClickOnly)
{
    FlatSliderFixture f;
    auto& box = f.slider.getValueBox();
    EXPECT_EQ (box.getBounds(), f.slider.getLocalBounds());
    EXPECT_FALSE (box.isEditableOnSingleClick());
    EXPECT_TRUE (box.isEditableOnDoubleClick());
    // Clicking elsewhere drops a half-typed number and does not commit it.
    EXPECT_TRUE (box.doesLossOfFocusDiscardChanges());
    EXPECT_EQ (&box.slider, &f.slider);
}

TEST (FlatSlider, PaintsTheBevelAndDimsTheValueWhenDisabled)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        FlatSliderFixture f;
        f.slider.setValueAndText (5.0, juce::dontSendNotification);
        // Maps a point of the 100 by 40 slider to a pixel at either scale. Heights of 0.6 and 39.4
        // round to rows 1 and 39 at scale 1, and to rows 1 and 79 at scale 2, so both stay inside
        // the image.
        const auto at = [scale] (const juce::Image& image, float x, float y) {
            return image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale));
        };

        auto image = qs::test::renderComponent (f.slider, scale);
        EXPECT_TRUE (qs::test::coloursClose (at (image, 0.0f, 0.0f), juce::Colour (0xFF0B0909), 2)) << scale;
        EXPECT_TRUE (qs::test::coloursClose (at (image, 8.0f, 8.0f), juce::Colours::black, 2)) << scale;

        // The edge is darker at the top than at the bottom.
        EXPECT_LT (at (image, 50.0f, 0.6f).getPerceivedBrightness() + 0.05f, at (image, 50.0f, 39.4f).getPerceivedBrightness()) << scale;

        // The value in cream in the middle, dimmed while the slider is disabled.
        const auto brightestText = [scale] (const juce::Image& image) {
            // Takes the brightest pixel in the middle of the face, since the smoothed edges of the
            // digits are darker than the text colour itself.
            float result = 0.0f;

            for (int y = juce::roundToInt (8 * scale); y < juce::roundToInt (32 * scale); ++y)
                for (int x = juce::roundToInt (30 * scale); x < juce::roundToInt (70 * scale); ++x)
                    result = juce::jmax (result, image.getPixelAt (x, y).getPerceivedBrightness());

            return result;
        };

        EXPECT_NEAR (brightestText (image), juce::Colour (0xFFE6DAC6).getPerceivedBrightness(), 0.05f) << scale;

        f.slider.setEnabled (false);
        image = qs::test::renderComponent (f.slider, scale);
        // Only the text dims; the next check finds the face still black.
        EXPECT_LT (brightestText (image), 0.6f) << scale;
        EXPECT_TRUE (qs::test::coloursClose (at (image, 8.0f, 8.0f), juce::Colours::black, 2)) << scale;
    }
}

} // namespace
