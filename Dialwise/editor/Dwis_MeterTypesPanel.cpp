/*
 * Builds the grid of drag sources for the meter types from the constant tile table, and lays it
 * out in two passes, because whether captions show is decided for all tiles together.
 */
#include "Dialwise/editor/Dwis_MeterTypesPanel.h"

#include "Dialwise/Dwis_ParamsManager.h"

Dwis_MeterTypesPanel::Dwis_MeterTypesPanel (Dwis_ParamsManager& params)
{
    setRepaintsOnMouseActivity (true);

    for (size_t i = 0; i < tiles.size(); ++i)
    {
        const auto& tile = tiles[i];
        tileComponents[i] = std::make_unique<DragAndDropSource_Meter> (params, tile.meterKind, tile.screenType, tile.caption);
        addAndMakeVisible (*tileComponents[i]);
    }
}

Dwis_MeterTypesPanel::~Dwis_MeterTypesPanel()
{
    for (auto i = tileComponents.size(); i-- > 0;)
        tileComponents[i].reset();
}

void Dwis_MeterTypesPanel::resized()
{
    // Two columns and four rows, a margin of 2 pixels on every side and a gap of 1 between tiles.
    const auto tileWidth = juce::roundToInt ((getWidth() - 5) * 0.5);
    // The 7 is two margins of 2 and three gaps of 1; a panel of 205 x 107 gets tiles of 100 x 25,
    // with index 5 at (103, 54).
    const auto tileHeight = juce::roundToInt ((getHeight() - 7) * 0.25);
    bool someCaptionDoesNotFit = false;

    for (size_t i = 0; i < tileComponents.size(); ++i)
    {
        const auto column = (int) i % 2, row = (int) i / 2;
        tileComponents[i]->setBounds (2 + column * (tileWidth + 1), 2 + row * (tileHeight + 1), tileWidth, tileHeight);
        // Asked after setBounds, once the tile has its new size.
        someCaptionDoesNotFit = someCaptionDoesNotFit || ! tileComponents[i]->captionFits();
    }

    for (auto& tile : tileComponents)
        tile->layoutTile (someCaptionDoesNotFit);
}

void Dwis_MeterTypesPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF030303));
}
