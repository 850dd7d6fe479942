#pragma once

#include "Dialwise/screens/DragDropEntry_Meter.h"
#include "shared/kit/QsTypefaceResolver.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Dwis_ParamsManager;

/** One tile of the meter types panel: a small picture of a device screen and, room permitting, a
    caption. Dragging it onto a screen view asks that screen to show the tile's meter type: the drag
    carries a `DragDropEntry_Meter` with the tile's screen type and meter-kind bit, started through
    the nearest `juce::DragAndDropContainer` among its parents. The picture comes from
    `MeterTypePictures`, shared through the image cache. Message thread. */
class DragAndDropSource_Meter : public juce::Component
{
public:
    /** params: the editor's parameter manager (NA 7 "EDITOR SIZE" scales the drag image);
        meterKind: one bit of the meter-kind mask; screenType: the type the tile stands for;
        caption: its text ("---" when empty). */
    DragAndDropSource_Meter (Dwis_ParamsManager& params, std::uint16_t meterKind, int screenType,
                             const juce::String& caption);
    ~DragAndDropSource_Meter() override;

    std::uint16_t getMeterKind() const noexcept { return meterKind; }
    int getScreenType() const noexcept { return screenType; }

    /** The record a drag of this tile carries. */
    DragDropEntry_Meter getDragRecord() const noexcept;

    /** True when the caption fitted beside the picture at the last resize. */
    bool captionFits() const noexcept { return fits; }

    /** Places the picture alone, centred (pictureOnly), or right-aligned beside the caption. The
        meter types panel calls it for all tiles so that they show captions together or not at all. */
    void layoutTile (bool pictureOnly);

    /** One radial gradient across the whole parent, from its bottom-left to its top-right corner, of
        which each tile shows its own part. Called on every resize and move. */
    void updateBackground();

    const juce::Label& getCaption() const noexcept { return caption; }
    juce::Rectangle<int> getPictureBounds() const noexcept { return pictureBounds; }
    const juce::Image& getPicture() const noexcept { return picture; }

    void resized() override;
    void moved() override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    struct Geometry
    {
        int pictureHeight, pictureWidth, margin;
    };

    Geometry getGeometry() const noexcept;
    void showPointingHandWhenInside (juce::Point<int> position);

    const std::uint16_t meterKind;
    const int screenType;
    Dwis_ParamsManager& params;
    const juce::QsTypefaceResolver typefaces;
    juce::Label caption;
    juce::Image picture;
    juce::Rectangle<int> pictureBounds;
    juce::ColourGradient background;
    bool fits = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragAndDropSource_Meter)
};
