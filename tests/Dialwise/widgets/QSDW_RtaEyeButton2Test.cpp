/*
 * Checks the shape, colours and click behaviour of a back arrow button, an eye button and a tab
 * that carries an eye at its right end. Each test builds its own widget and sizes it first,
 * because the expected coordinates follow from the size. Geometry is read from the paths the
 * widgets expose, and colours from pixels of a rendered image. The two standalone buttons share a
 * helper that demands identical pixels in every state, while the eye inside the tab has to change
 * on hover and press.
 */
#include "Dialwise/widgets/QSDW_BackButton.h"
#include "Dialwise/widgets/QSDW_RtaEyeButton2.h"

#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

/** Renders the button in each of its states; they must all look alike. */
template <typename ButtonType>
void rtaEyeExpectSameInEveryState (ButtonType& button)
{
    // The look on arrival is the reference, so the caller must size the button first. Scale 2 also
    // catches differences finer than one logical pixel.
    const auto reference = qs::test::renderComponent (button, 2.0f);

    for (const auto toggled : { false, true })
        for (const auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
        {
            button.setToggleState (toggled, juce::dontSendNotification);
            button.setState (state);
            const auto image = qs::test::renderComponent (button, 2.0f);

            // A failed ASSERT leaves only this helper, at the first differing pixel, and the
            // calling test carries on.
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    ASSERT_EQ (image.getPixelAt (x, y), reference.getPixelAt (x, y)) << toggled << state;
        }

    button.setState (juce::Button::buttonNormal);
    button.setToggleState (false, juce::dontSendNotification);
}

TEST (BackButton, ArrowPointsLeftWithItsTailTurningBack)
{
    QSDW_BackButton back;
    EXPECT_FALSE (back.isOpaque());
    // The offset of 120, 10 must not show up in the arrow, whose path is in the button's own
    // coordinates.
    back.setBounds (120, 10, 40, 40);
    EXPECT_FLOAT_EQ (back.getUnit(), 1.0f);

    const auto& arrow = back.getArrowPath();
    const auto bounds = arrow.getBounds();

    // Tip at 1.2 × 6 - 1 + 0.8 = 7 on the middle line (0.85 × 20 + 2.75 = 19.75); the tail reaches
    // out to 1.2 × 27.375 - 1 + 0.8 = 32.65 and down to 0.85 × 29 + 2.75 = 27.4.
    EXPECT_NEAR (bounds.getX(), 7.0f, 0.1f);
    EXPECT_NEAR (bounds.getRight(), 32.65f, 0.1f);
    EXPECT_NEAR (bounds.getBottom(), 27.4f, 0.1f);
    EXPECT_TRUE (arrow.contains (9.0f, 19.75f));

    back.setSize (80, 80);
    EXPECT_FLOAT_EQ (back.getUnit(), 2.0f);
    // Only the 0.8 grows with the unit, the -1 does not: 1.2 × 2 × 27.375 - 1 + 1.6 = 66.3, not
    // twice 32.65.
    EXPECT_NEAR (back.getArrowPath().getBounds().getRight(), 1.2f * 2.0f * 27.375f - 1.0f + 1.6f, 0.1f);

    rtaEyeExpectSameInEveryState (back);
}

TEST (EyeButton, AlmondWithPupilCentredAndTheSameInEveryState)
{
    QSDW_EyeButton eye;
    EXPECT_FALSE (eye.isOpaque());
    eye.setBounds (0, 0, 60, 40);

    const auto almond = eye.getEyePath().getBounds();
    EXPECT_NEAR (almond.getCentreX(), 30.0f, 0.1f);
    EXPECT_NEAR (almond.getCentreY(), 20.0f, 0.1f);
    EXPECT_NEAR (almond.getWidth(), 25.7f + 1.5f, 1.0f);
    EXPECT_NEAR (almond.getHeight(), 12.95f + 1.5f, 0.3f);
    EXPECT_FALSE (eye.getEyePath().contains (30.0f, 20.0f)) << "an outline ring only";
    const auto pupil = eye.getPupilPath().getBounds();
    EXPECT_NEAR (pupil.getCentreX(), 30.0f, 0.05f);
    EXPECT_NEAR (pupil.getCentreY(), 20.0f, 0.05f);
    EXPECT_NEAR (pupil.getWidth(), 7.4f, 0.05f);

    // A pixel on the pupil is cream; one between pupil and lid is empty.
    const auto image = qs::test::renderComponent (eye);
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (30, 20), juce::Colour (0xFFE6DAC6), 2));
    // x 38 is 8 from the centre: past the pupil's radius of 3.7, yet well inside the almond's half
    // width of about 13.6.
    EXPECT_EQ (image.getPixelAt (38, 20).getAlpha(), 0);

    rtaEyeExpectSameInEveryState (eye);
}

TEST (RtaEyeButton2, PlacesTheEyeAtTheRoundedEndOfItsTab)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> eye;
    };

    // The eye is a square with the same gap above, below and to its right. At height 40 the gap is
    // 5, so the side is 40 - 10 = 30 and x is 200 - 5 - 30 = 165; at height 30 the gap is 4,
    // giving 22 and 174.
    for (const auto& c : { Case { 200, 40, { 165, 5, 30, 30 } }, Case { 200, 30, { 174, 4, 22, 22 } } })
    {
        QSDW_RtaEyeButton2 tab;
        tab.setBounds (0, 0, c.w, c.h);
        EXPECT_EQ (tab.getEyeButton().getBounds(), c.eye) << c.h;
        EXPECT_FALSE (tab.getEyeButton().isOpaque());

        const auto g = static_cast<float> (c.eye.getY());
        const auto& path = tab.getTabPath();
        // The tab keeps half the eye's gap at the top, bottom and right but touches the left edge:
        // for a gap of 5 that is y 2.5, width 197.5 and height 35.
        EXPECT_EQ (path.getBounds(), juce::Rectangle<float> (0.0f, g / 2.0f, static_cast<float> (c.w) - g / 2.0f, static_cast<float> (c.h) - g));
        // Square on the left, rounded on the right.
        EXPECT_TRUE (path.contains (0.1f, g / 2.0f + 0.1f));
        // This point lies inside the bounds, 0.3 from the top right corner, so only the rounding
        // can exclude it.
        EXPECT_FALSE (path.contains (static_cast<float> (c.w) - g / 2.0f - 0.3f, g / 2.0f + 0.3f));

        ASSERT_TRUE (tab.getShadowImage().isValid());
        EXPECT_EQ (tab.getShadowImage().getBounds(), tab.getLocalBounds());
    }
}

TEST (RtaEyeButton2, TheEyeTogglesBeforeTheOwnerHearsOfIt)
{
    QSDW_RtaEyeButton2 tab;
    tab.setBounds (0, 0, 200, 40);
    std::vector<bool> heard;
    tab.onClick = [&] {
        heard.push_back (tab.getEyeButton().getToggleState());
        // The owner may replace its callable while it runs.
        tab.onClick = [&] { heard.push_back (! tab.getEyeButton().getToggleState()); };
    };

    tab.getEyeButton().triggerClick();
    // triggerClick posts its click as a message, so the queue has to run before the second click
    // is made.
    qs::test::pumpPendingMessages();
    tab.getEyeButton().triggerClick();
    qs::test::pumpPendingMessages();
    // The first click turns the eye on and records true; the second turns it off and the
    // replacement records the inverse, true again. Were the owner told before the toggle, both
    // entries would be false.
    EXPECT_EQ (heard, (std::vector<bool> { true, true }));
}

TEST (RtaEyeButton2, OnlyThePlateShowsHoverAndPress)
{
    QSDW_RtaEyeButton2 tab;
    tab.setBounds (0, 0, 200, 40);
    auto& eye = tab.getEyeButton();
    // Samples a pixel near the eye's left edge at mid height. The eye keeps the state set here
    // after the call returns.
    const auto plate = [&eye] (juce::Button::ButtonState state, bool on) {
        eye.setState (state);
        eye.setToggleState (on, juce::dontSendNotification);
        return qs::test::renderComponent (eye).getPixelAt (3, 15);
    };

    const auto normal = plate (juce::Button::buttonNormal, false);
    EXPECT_TRUE (qs::test::coloursClose (normal, juce::Colour (0xAA333333), 2));
    EXPECT_EQ (plate (juce::Button::buttonNormal, true), normal);
    EXPECT_GT (plate (juce::Button::buttonOver, false).getAlpha(), normal.getAlpha());
    EXPECT_GT (plate (juce::Button::buttonDown, false).getAlpha(), plate (juce::Button::buttonOver, false).getAlpha());

    // The tab draws its dark fill over its shadow.
    const auto image = qs::test::renderComponent (tab);
    // x 20 is far left of the eye, which starts at 165, so the state left by the last plate call
    // cannot affect this pixel.
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (20, 20), juce::Colour (0xFF0B0909), 2));
}

} // namespace
