/*
 * Checks the two-row bar of numbered snapshot buttons and the holder that slides it out of view.
 * Geometry is compared with figures worked out from the bar's size, clicks go straight to a
 * button's mouse handlers, and painting is judged by counting pixels in a rendered image. The
 * tests share no state and open no window themselves. Indices given to getNumber start at 0, while
 * the numbers on the buttons start at 1.
 */
#include "Dialwise/editor/QsSnapshotsAnimated.h"

#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using juce::QsSnapshots;
using qs::test::makeMouseEvent;

// Calls the handlers directly, so hit testing and a native window play no part. Press and release
// share one point, so the pair reads as a click and not as a drag.
void click (juce::Component& c)
{
    c.mouseDown (makeMouseEvent (c, { 3.0f, 3.0f }));
    c.mouseUp (makeMouseEvent (c, { 3.0f, 3.0f }));
}

/** Pixels within `area` close to the colour. */
int countNear (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
{
    // The helper counts pixels that differ by more than the tolerance of 24, so the near ones are
    // what is left of the area.
    const auto total = area.getWidth() * area.getHeight();
    return total - qs::test::countPixelsDifferentFrom (image, colour, 24, area);
}

} // namespace

TEST (QsSnapshots, TheUnitFollowsTheBarsProportions)
{
    struct Case
    {
        float width, height, unit;
    };

    // The unit is the smaller of height / 9 and width / 97. At 970 x 90 both give 10; at 1224 x
    // 100 the height decides, 11.11 against 12.62; at 500 x 100 the width does, 5.15 against
    // 11.11.
    for (const auto& c : { Case { 970.0f, 90.0f, 10.0f }, Case { 970.0f, 60.0f, 60.0f / 9.0f },
                           Case { 1224.0f, 100.0f, 100.0f / 9.0f }, Case { 2448.0f, 200.0f, 200.0f / 9.0f },
                           Case { 500.0f, 100.0f, 500.0f / 97.0f } })
        EXPECT_FLOAT_EQ (QsSnapshots::unitFor (c.width, c.height), c.unit) << c.width << " x " << c.height;
}

TEST (QsSnapshots, TheMainEditorsBarHoldsTwoRowsOf66By44Buttons)
{
    QsSnapshots bar;
    bar.setBounds (0, 0, 1224, 100);

    // Index 17 falls in column 1 of row 1, at x = 84 + 66 = 150 and y = 6 + 44 = 50. A row ends at
    // 84 + 16 * 66 = 1140, which leaves the same 84 pixels on the right as on the left.
    for (int i = 0; i < QsSnapshots::numSnapshots; ++i)
    {
        const auto& b = bar.getNumber (i);
        EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (84 + 66 * (i % 16), 6 + 44 * (i / 16), 66, 44)) << i;
        EXPECT_EQ (b.getName(), "SnapButton_" + juce::String (i + 1));
        EXPECT_EQ (b.getNumber(), i + 1);
    }

    // The content area is local to its button, hence the added position. With a unit of 11.11 it
    // measures 5 by 3 units; 97 units centred in 1224 begin at 73.11, and one unit further in is
    // 84.22.
    const auto content = bar.getNumber (0).getContentArea() + bar.getNumber (0).getPosition().toFloat();
    EXPECT_NEAR (content.getX(), 84.22f, 0.01f);
    EXPECT_NEAR (content.getY(), 11.11f, 0.01f);
    EXPECT_NEAR (content.getWidth(), 55.56f, 0.01f);
    EXPECT_NEAR (content.getHeight(), 33.33f, 0.01f);

    // The second row starts 4 units lower: 3 for the content above and 1 for the gap.
    const auto content17 = bar.getNumber (16).getContentArea() + bar.getNumber (16).getPosition().toFloat();
    EXPECT_NEAR (content17.getY(), 11.11f + 44.44f, 0.01f);
}

TEST (QsSnapshots, AClickMarksOneSnapshotAndReportsItsIndex)
{
    QsSnapshots bar;
    bar.setBounds (0, 0, 1224, 100);
    std::vector<int> reported;

    click (bar.getNumber (2)); // nothing installed yet: the button still turns on
    EXPECT_TRUE (bar.getNumber (2).getToggleState());

    bar.onSnapshotClicked = [&] (int index) { reported.push_back (index); };
    click (bar.getNumber (6));
    click (bar.getNumber (6)); // already on: stays on and reports again
    click (bar.getNumber (31));

    EXPECT_EQ (reported, (std::vector<int> { 6, 6, 31 }));

    // Each click also cleared the button that was on before, so neither 2 nor 6 may still be lit.
    for (int i = 0; i < QsSnapshots::numSnapshots; ++i)
        EXPECT_EQ (bar.getNumber (i).getToggleState(), i == 31) << i;
}

TEST (QsSnapshots, AButtonShowsItsTwoDigitsLitWhileOnAndDimWhileOff)
{
    QsSnapshots bar;
    bar.setBounds (0, 0, 1224, 100);
    auto& five = bar.getNumber (4);

    // "05": the first cell lights a zero, the second a five.
    const auto firstCell = QsSnapshots::SnapshotNumber::litSegmentsOf (0, 0).getBounds();
    const auto secondCell = QsSnapshots::SnapshotNumber::litSegmentsOf (5, 1).getBounds();
    EXPECT_LT (firstCell.getRight(), secondCell.getX());
    // Shrinking the union by 0.01 keeps float rounding at the edges from failing the containment.
    EXPECT_TRUE (five.getLitSegments().getBounds().contains (firstCell.getUnion (secondCell).reduced (0.01f)));

    const auto area = five.getContentArea().toNearestInt();
    const auto off = qs::test::renderComponent (five);
    five.setToggleState (true, juce::dontSendNotification);
    const auto on = qs::test::renderComponent (five);

    const juce::Colour lit (QsSnapshots::SnapshotNumber::litColour);
    const auto dim = QsSnapshots::SnapshotNumber::dimLitColour();
    EXPECT_EQ (countNear (off, lit, area), 0);
    EXPECT_GT (countNear (off, dim, area), 100);
    EXPECT_GT (countNear (on, lit, area), 100);
    // Only the anti-aliased rims of the lit segments come near the dim colour while on.
    EXPECT_LT (countNear (on, dim, area) * 2, countNear (off, dim, area));

    // Outside the rounded field the bar's background shows (the button itself paints nothing).
    EXPECT_EQ (on.getPixelAt (0, 0).getAlpha(), 0);
}

TEST (QsSnapshotsAnimated, HidesTheBarAboveItsTopAndShowsItInPlace)
{
    juce::QsSnapshotsAnimated holder;
    holder.setBounds (0, 25, 1224, 100);
    int changes = 0;
    holder.onShownChanged = [&] { ++changes; };
    auto& bar = holder.getSnapshots();

    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 0, 1224, 100));

    // The bar's bounds are relative to the holder, so the holder's own y of 25 does not appear in
    // them. Hidden means one full bar height above the holder's top.
    holder.setSnapshotBarShown (false);
    EXPECT_EQ (holder.getState(), juce::QsSnapshotsAnimated::hidden);
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, -100, 1224, 100));
    EXPECT_FALSE (bar.isVisible());

    holder.setSize (2448, 200); // stays hidden through a resize
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, -200, 2448, 200));

    holder.setSnapshotBarShown (true);
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 0, 2448, 200));
    EXPECT_TRUE (bar.isVisible());
    // One hide and one show; the resize between them reports nothing.
    EXPECT_EQ (changes, 2);
}
