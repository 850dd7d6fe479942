#pragma once

#include "Dialwise/screens/DragDropEntry_Meter.h"
#include "Dialwise/widgets/CloseButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Dwis_ParamsManager;
class Dwis_ScreenAnimator;

/** The base of a screen view: makes the whole view a drop target for meter-type tiles, paints the
    view's background and frame, darkens it while a tile hovers over it, and owns the close button,
    which shows while the pointer is in the view's top-left 120 × 120 corner. What a dropped tile or
    a close click does is decided by the owner through two callbacks.

    Only meter tiles (`DragAndDropSource_Meter`) interest it; their drag description is the 12-byte
    `DragDropEntry_Meter`, and a description that is not a valid record is ignored.

    Message thread only. */
class DragAndDropTarget_Screen : public juce::Component,
                                 public juce::DragAndDropTarget
{
public:
    /** side: 0 left, 1 right (clamped). */
    DragAndDropTarget_Screen (Dwis_ParamsManager& params, int side, Dwis_ScreenAnimator& animator);
    ~DragAndDropTarget_Screen() override;

    /** Adds (true) or removes the close button; while present it shows in the corner area. */
    void setCloseButtonVisible (bool present);

    bool isCloseButtonPresent() const noexcept { return closeButtonPresent; }
    bool isTileHovering() const noexcept { return tileHover; }
    CloseButton& getCloseButton() noexcept { return closeButton; }

    /** Receives the record of a dropped tile. */
    std::function<void (const DragDropEntry_Meter&)> onMeterTileDropped = [] (const DragDropEntry_Meter&) {};

    /** Runs when the close button is clicked. */
    std::function<void()> onCloseClicked = [] {};

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void childrenChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

protected:
    const int side;
    const int screenTypeId;        // NA 16 + side
    const int savedTypeId;         // NA 510 + side
    const int vuVariantId;         // NA 485 + side
    const int correlationVariantId; // NA 487 + side
    Dwis_ParamsManager& paramsManager;
    Dwis_ScreenAnimator& screenAnimator;
    juce::Rectangle<int> cornerArea;

    void clearTileHover (bool repaintView);

private:
    CloseButton closeButton { {}, "CloseButton" };
    bool tileHover = false;
    bool closeButtonPresent = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DragAndDropTarget_Screen)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragAndDropTarget_Screen)
};
