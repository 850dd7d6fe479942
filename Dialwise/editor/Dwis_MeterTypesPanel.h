#pragma once

#include "Dialwise/screens/DragAndDropSource_Meter.h"

#include <array>
#include <memory>

class Dwis_ParamsManager;

/** The meter-type palette of the main editor's node chooser: eight tiles in two columns and four
    rows, one per meter type the hardware screens show. Dragging a tile onto a screen view gives that
    screen the tile's type; the panel is the drag-and-drop container of those drags. All tiles show
    their captions, or, when one caption does not fit, none does. Message thread. */
class Dwis_MeterTypesPanel : public juce::Component,
                             public juce::DragAndDropContainer
{
public:
    struct TileSpec
    {
        const char* caption;
        std::uint16_t meterKind;
        int screenType;
    };

    static constexpr int numTiles = 8;

    /** The tiles in grid order: index i lies in column i mod 2, row i div 2. */
    static constexpr std::array<TileSpec, numTiles> tiles { {
        { "LEVELS", 0x0004, 4 },
        { "K-METER", 0x0002, 3 },
        { "LOUDNESS", 0x0010, 5 },
        { "SPECTRUM", 0x0020, 9 },
        { "CORRELATION", 0x0040, 10 },
        { "VU METER", 0x0200, 14 },
        { "CLOCK", 0x0001, 1 },
        { "DORROUGH", 0x0400, 15 },
    } };

    explicit Dwis_MeterTypesPanel (Dwis_ParamsManager& params);
    ~Dwis_MeterTypesPanel() override;

    DragAndDropSource_Meter& getTile (int index) const { return *tileComponents.at ((size_t) index); }

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    std::array<std::unique_ptr<DragAndDropSource_Meter>, numTiles> tileComponents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_MeterTypesPanel)
};
