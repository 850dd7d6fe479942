/*
 * Checks the meter-type palette without a display: what its eight tiles hold, how they lay out,
 * when captions give way to pictures, and how the background is painted. Each test builds its own
 * parameter store and panel, then sets bounds, since tile positions, caption visibility and
 * painted pixels are all read after a layout. The first two tests query the tiles directly, while
 * the last renders the panel to an image and samples pixels.
 */
#include "Dialwise/editor/Dwis_MeterTypesPanel.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

TEST (Dwis_MeterTypesPanel, EightTilesWithTheirCaptionsKindsAndScreenTypesInTwoColumns)
{
    // Declared before the panel, so it is destroyed after it.
    Dwis_ParamsManager params (nullptr);
    Dwis_MeterTypesPanel panel (params);
    panel.setBounds (0, 0, 367, 250);

    struct Expected
    {
        const char* caption;
        std::uint16_t kind;
        int screenType;
        juce::Rectangle<int> bounds;
    };

    // Row by row, left tile first. A tile spans 181 x 61: the left column covers x 2 to 182, the
    // right starts at 184, leaving one pixel between them, and rows step by 62.
    const Expected expected[] = {
        { "LEVELS", 0x0004, 4, { 2, 2, 181, 61 } },
        { "K-METER", 0x0002, 3, { 184, 2, 181, 61 } },
        { "LOUDNESS", 0x0010, 5, { 2, 64, 181, 61 } },
        { "SPECTRUM", 0x0020, 9, { 184, 64, 181, 61 } },
        { "CORRELATION", 0x0040, 10, { 2, 126, 181, 61 } },
        { "VU METER", 0x0200, 14, { 184, 126, 181, 61 } },
        { "CLOCK", 0x0001, 1, { 2, 188, 181, 61 } },
        { "DORROUGH", 0x0400, 15, { 184, 188, 181, 61 } },
    };

    // Fatal on a mismatch, because the loop below indexes tiles 0 to 7.
    ASSERT_EQ (panel.getNumChildComponents(), 8);

    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (expected[i].caption);
        auto& tile = panel.getTile (i);
        EXPECT_EQ (panel.getChildComponent (i), &tile) << "children in the table's order";
        EXPECT_EQ (tile.getCaption().getText(), expected[i].caption);
        EXPECT_EQ (tile.getMeterKind(), expected[i].kind);
        EXPECT_EQ (tile.getScreenType(), expected[i].screenType);
        EXPECT_EQ (tile.getBounds(), expected[i].bounds);
        EXPECT_TRUE (tile.getCaption().isVisible());
        EXPECT_EQ (juce::DragAndDropContainer::findParentDragContainerFor (&tile), &panel);

        // Each tile's record is one a screen view reads back.
        EXPECT_EQ (DragDropEntry_Meter::fromDescription (tile.getDragRecord().toDescription()), tile.getDragRecord());
    }
}

TEST (Dwis_MeterTypesPanel, AllTilesShowPicturesOnlyWhileOneCaptionDoesNotFit)
{
    Dwis_ParamsManager params (nullptr);
    Dwis_MeterTypesPanel panel (params);

    auto captionsShown = [&]
    {
        int shown = 0;
        for (int i = 0; i < 8; ++i)
            shown += panel.getTile (i).getCaption().isVisible() ? 1 : 0;
        return shown;
    };

    // Counted apart from visibility: a caption can fit its tile and still be hidden because
    // another one does not.
    auto tilesWhoseCaptionFits = [&]
    {
        int fitting = 0;
        for (int i = 0; i < 8; ++i)
            fitting += panel.getTile (i).captionFits() ? 1 : 0;
        return fitting;
    };

    // Narrow the panel until the first caption (the longest) no longer fits.
    int width = 367;
    panel.setBounds (0, 0, width, 250);
    ASSERT_EQ (tilesWhoseCaptionFits(), 8);

    // Stops at the first width where a caption fails, so width + 1 is the narrowest at which all
    // eight fit. The limit of 100 ends the loop if none ever fails, and the assertion below then
    // reports it.
    while (tilesWhoseCaptionFits() == 8 && width > 100)
        panel.setBounds (0, 0, --width, 250);

    ASSERT_LT (tilesWhoseCaptionFits(), 8);
    EXPECT_GT (tilesWhoseCaptionFits(), 0) << "the shorter captions would still fit";
    EXPECT_FALSE (panel.getTile (4).captionFits()) << "CORRELATION is the longest caption";
    EXPECT_EQ (captionsShown(), 0);

    for (int i = 0; i < 8; ++i)
    {
        const auto& tile = panel.getTile (i);
        EXPECT_EQ (tile.getPictureBounds().getCentre(), tile.getLocalBounds().getCentre()) << "picture centred, tile " << i;
    }

    // One pixel wider brings every caption back, so the switch depends on the current width alone
    // and not on having been narrow before.
    panel.setBounds (0, 0, width + 1, 250);
    EXPECT_EQ (captionsShown(), 8);
    panel.setBounds (0, 0, 367, 250);
    EXPECT_EQ (captionsShown(), 8);
}

TEST (Dwis_MeterTypesPanel, TheTilesShareOneGradientAcrossThePanel)
{
    Dwis_ParamsManager params (nullptr);
    Dwis_MeterTypesPanel panel (params);
    panel.setBounds (0, 0, 367, 250);
    const auto image = qs::test::renderComponent (panel);

    // Dark at the panel's bottom-left corner, lighter towards its top-right, without a step where one
    // tile meets its neighbour (the pictures lie at the tiles' right, away from these points).
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (3, 247), juce::Colour (0xFF292423), 2));
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (186, 4), juce::Colour (0xFF3D3A39), 10));

    // One height in each of the four rows. x = 182 is the left tile's last column and 185 lies
    // just inside the right tile, so a gradient restarted per tile would show as a jump.
    for (const int y : { 10, 100, 150, 200 })
    {
        const auto left = image.getPixelAt (182, y), right = image.getPixelAt (185, y);
        EXPECT_TRUE (qs::test::coloursClose (left, right, 2)) << y << ": " << left.toString() << " " << right.toString();
    }

    // x = 183 belongs to neither column, so the panel's own background shows there.
    EXPECT_EQ (image.getPixelAt (183, 30), juce::Colour (0xFF030303)) << "the gap between the columns";
}

} // namespace
