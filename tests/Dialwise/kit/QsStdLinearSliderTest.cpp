/*
 * Builds sliders in both orientations and checks the geometry their own look-and-feel works out:
 * text box, track, value bar and the outlines of the value text. The layout can be read as soon as
 * the bounds are set, but tests that look at the bar or the text render the slider first, because
 * painting builds them. One test compares the painted track with stored images, and the last
 * covers destruction and the vertical set-up.
 */
#include "Dialwise/kit/QsStdLinearSlider.h"

#include "Dialwise/kit/SliderRange.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

using juce::Rectangle;
using Laf = juce::QsStdLinearSlider::QsStdLinearSlider_LAF;

constexpr auto referenceFolder = "Dialwise/kit/reference";

/** The menu bar's kind of slider: 0..100 %, default 50. */
std::unique_ptr<juce::QsStdLinearSlider> makeSlider (bool horizontal, int width, int height, double value)
{
    // The range is set before the value, which is constrained to it, and the bounds come last so
    // that the layout is made for a finished slider.
    auto slider = std::make_unique<juce::QsStdLinearSlider> ("BRIGHT", horizontal);
    juce::setupSliderRange (*slider, { 0.0, 100.0, 0.1, 1.0 }, 50.0);
    slider->setValue (value, juce::dontSendNotification);
    slider->setBounds (0, 0, width, height);
    return slider;
}

// Relies on the text box being the slider's first child. The reference is valid only as long as
// the slider lives.
juce::Label& textBoxOf (juce::Slider& slider)
{
    auto* label = dynamic_cast<juce::Label*> (slider.getChildComponent (0));
    EXPECT_NE (label, nullptr);
    return *label;
}

TEST (QsStdLinearSlider, LayoutOfTextBoxAndTrackAtScaleOneAndTwo)
{
    struct Case
    {
        int width, height;
        bool horizontal;
        Rectangle<int> textBox, track;
    };

    // The box takes 40 px of a length of 210 and 80 of 420, while the gap to the track stays 4 px:
    // 80 + 4 = 84, leaving 336. At 50 x 10 the box is held at 14 px and centred on (5, 5), so it
    // starts at -2 and the track begins at 14 + 4 = 18. At 8 x 8 that start would lie outside, so
    // the track is empty rather than negative in width.
    const Case cases[] = {
        { 210, 20, true, { 0, 0, 40, 20 }, { 44, 0, 166, 20 } },
        { 420, 40, true, { 0, 0, 80, 40 }, { 84, 0, 336, 40 } },
        { 50, 10, true, { -2, -2, 14, 14 }, { 18, 0, 32, 10 } },     // the box never gets smaller than 14
        { 20, 210, false, { 0, 170, 20, 40 }, { 0, 0, 20, 166 } },
        { 40, 420, false, { 0, 340, 40, 80 }, { 0, 0, 40, 336 } },
        { 10, 50, false, { -2, 34, 14, 14 }, { 0, 0, 10, 32 } },
        { 8, 8, true, { -6, -3, 14, 14 }, { 8, 0, 0, 8 } },          // no room left for a track
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + "x" + std::to_string (c.height));
        auto slider = makeSlider (c.horizontal, c.width, c.height, 0.0);
        const auto layout = slider->getOwnLookAndFeel().getSliderLayout (*slider);
        EXPECT_EQ (layout.textBoxBounds, c.textBox);
        EXPECT_EQ (layout.sliderBounds, c.track);
        // The label itself has to sit where the layout says, already after `setBounds` and without
        // a paint.
        EXPECT_EQ (textBoxOf (*slider).getBounds(), c.textBox);
    }
}

TEST (QsStdLinearSlider, ValueBarGrowsFromACircleAtTheStartToTheFullTrack)
{
    struct Case
    {
        int width, height;
        bool horizontal;
        double value;
        Rectangle<float> bar;
    };

    // The bar keeps 2 px from the track's edges. For 210 x 20 the track starts at 44, so the bar
    // starts at 46 and is 20 - 4 = 16 thick; at 0 it is a 16 px circle, at 100 it is 166 - 4 = 162
    // long, and at 50 it is 16 + (162 - 16) / 2 = 89. A vertical bar grows upwards: its circle
    // sits at 166 - 2 - 16 = 148.
    const Case cases[] = {
        { 210, 20, true, 0.0, { 46.0f, 2.0f, 16.0f, 16.0f } },
        { 210, 20, true, 50.0, { 46.0f, 2.0f, 89.0f, 16.0f } },
        { 210, 20, true, 100.0, { 46.0f, 2.0f, 162.0f, 16.0f } },
        { 420, 40, true, 0.0, { 86.0f, 2.0f, 36.0f, 36.0f } },
        { 420, 40, true, 100.0, { 86.0f, 2.0f, 332.0f, 36.0f } },
        { 20, 210, false, 0.0, { 2.0f, 148.0f, 16.0f, 16.0f } },
        { 20, 210, false, 100.0, { 2.0f, 2.0f, 16.0f, 162.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + "x" + std::to_string (c.height) + " at " + std::to_string (c.value));
        auto slider = makeSlider (c.horizontal, c.width, c.height, c.value);
        qs::test::renderComponent (*slider);

        const auto& laf = slider->getOwnLookAndFeel();
        EXPECT_EQ (laf.getValueBar().getBounds(), c.bar);
        EXPECT_FLOAT_EQ (laf.getBarThickness(), laf.getCrossSize() - 4.0f);
        EXPECT_EQ (laf.getTrackBackground().getBounds(), slider->getOwnLookAndFeel().getSliderLayout (*slider).sliderBounds.toFloat());
    }
}

TEST (QsStdLinearSlider, AResizeRebuildsBarAndTextEvenWhenTheValueIsUnchanged)
{
    auto slider = makeSlider (true, 210, 20, 0.0);
    qs::test::renderComponent (*slider);
    // A copy of the bounds, so the rebuild after the resize cannot change it.
    const auto textBefore = slider->getOwnLookAndFeel().getValueText().getBounds();

    // Only the size changes. A rebuild triggered by the value alone would leave the old 16 px
    // circle at x = 46.
    slider->setBounds (0, 0, 420, 40);
    qs::test::renderComponent (*slider);

    EXPECT_EQ (slider->getOwnLookAndFeel().getValueBar().getBounds(), Rectangle<float> (86.0f, 2.0f, 36.0f, 36.0f))
        << "a value of exactly 0 still rebuilds";
    // The box doubles in size, so the text should about double too; 1.5 leaves room for rounding.
    EXPECT_GT (slider->getOwnLookAndFeel().getValueText().getBounds().getHeight(), textBefore.getHeight() * 1.5f)
        << "the text follows the box's new size";
}

TEST (QsStdLinearSlider, ValueTextIsLatoOutlinesInsideItsBox)
{
    for (const bool horizontal : { true, false })
    {
        SCOPED_TRACE (horizontal ? "horizontal" : "vertical");
        auto slider = horizontal ? makeSlider (true, 420, 40, 62.5) : makeSlider (false, 40, 420, 62.5);
        slider->setBounds (slider->getBounds()); // bounds already set; paint builds the text
        auto& label = textBoxOf (*slider);
        qs::test::renderComponent (*slider);

        const auto& text = slider->getOwnLookAndFeel().getValueText();
        // Without this an empty path would pass the containment check below, as its bounds are a
        // zero-sized rectangle at the origin.
        ASSERT_FALSE (text.isEmpty());
        EXPECT_TRUE (label.getLocalBounds().toFloat().expanded (0.5f).contains (text.getBounds()))
            << text.getBounds().toString() << " in " << label.getLocalBounds().toString();
        EXPECT_TRUE (juce::QsTypefaceResolver().usesEmbeddedFace (label.getFont()));
        // The font follows the slider's cross size, which is 40 in both orientations, giving a
        // height of 38.
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 0.95f * 40.0f);

        // The text runs along the slider: wider than high when horizontal, higher than wide when vertical.
        EXPECT_EQ (text.getBounds().getWidth() > text.getBounds().getHeight(), horizontal);
    }
}

TEST (QsStdLinearSlider, TrackAndValueBarMatchTheReferenceImages)
{
    // Regenerate with QS_UPDATE_REFERENCE_IMAGES=1 (see reference/README.md). Only the track is
    // compared: the value text is glyphs, which pictures do not compare.
    auto slider = makeSlider (true, 210, 20, 62.5);

    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = qs::test::renderComponent (*slider, scale);
        const auto track = slider->getOwnLookAndFeel().getSliderLayout (*slider).sliderBounds;
        // The layout is in unscaled coordinates but the image is in pixels, so at scale 2 the
        // track {44, 0, 166, 20} becomes {88, 0, 332, 40}.
        const auto scaled = (track.toFloat() * scale).toNearestInt();
        // A clipped image still shares the pixels of the whole one; the copy makes it an image of
        // its own. Each scale has its own reference name.
        EXPECT_TRUE (qs::test::matchesReferenceImage (image.getClippedImage (scaled).createCopy(), referenceFolder,
                                                      "slider-track-value-bar-scale" + juce::String (static_cast<int> (scale)), 2));
    }
}

TEST (QsStdLinearSlider, DestroyingDropsItsOwnLookAndFeelFirst)
{
    // A look-and-feel deleted while a component still uses it is a JUCE assertion, which fails the test.
    auto slider = makeSlider (true, 210, 20, 30.0);
    EXPECT_EQ (&slider->getLookAndFeel(), &slider->getOwnLookAndFeel());
    // Destroyed inside the test body, so that an assertion raised on the way counts against this
    // test.
    slider.reset();

    juce::QsStdLinearSlider vertical ("v", false);
    EXPECT_FALSE (vertical.isHorizontalOrientation());
    EXPECT_EQ (vertical.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (vertical.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_FALSE (vertical.isTextBoxEditable());
}

} // namespace
