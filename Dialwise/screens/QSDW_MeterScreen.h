#pragma once

#include "Dialwise/screens/Dwis_ScreenInterface.h"
#include "Dialwise/screens/QSDW_ScreenSettingsPanel.h"
#include "Dialwise/widgets/DragAndDropTarget_Meter.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "shared/kit/QsVBlankComponentAnimator.h"

#include <initializer_list>
#include <vector>

/** What the meter screens with a sliding settings panel share (spectrum, correlation, Dorrough): an
    800 x 480 screen that is the meter drop target of one node-entry parameter, on the editor's
    background, with a settings panel that lies one pixel beyond the screen's left edge until the
    screen view slides it in. The panel slides on an animator of the screen's own, on the editor's
    frames.

    The derived screen builds its widgets and its panel, then ends its constructor with
    `completeConstruction`; the base's parameter hook (`onMeterParamChanged`) then hears the further
    ids it names, with an initial call, and the drop target resolves the stored assignment.

    Message thread only. */
class QSDW_MeterScreen : public DragAndDropTarget_Meter,
                         public Dwis_ScreenInterface
{
public:
    ~QSDW_MeterScreen() override;

    /** Sides are 0 (left) and 1 (right); any other argument counts as the right side. */
    static constexpr int sideOf (int side) noexcept { return side == 0 ? 0 : 1; }

    juce::Component& getScreenComponent() override { return *this; }
    void showSettingsPanel (bool show) override;
    juce::Component* getSettingsPanel() override { return panel; }
    bool hasSettingsPanel() const override { return true; }

    int getSide() const noexcept { return side; }

    /** True from the start of a slide in to the start of a slide out. */
    bool isPanelShown() const noexcept { return panel != nullptr && panel->isShownOrShowing(); }

    juce::QsVBlankComponentAnimator& getPanelAnimator() noexcept { return panelAnimator; }

    void paint (juce::Graphics&) override;

    /** The drop target's layout, the hidden panel's place, then `layOutScreen`. */
    void resized() override;

protected:
    /** ids: NA ids of the drop target (-1 for none); the stereo id is none on these screens. */
    QSDW_MeterScreen (const QSDW_MeterContext& context, int screenType, int side, int nodeEntryId, int nameId, int colourId);

    /** Places the screen's own widgets (the panel is placed already). */
    virtual void layOutScreen() = 0;

    /** Adds the panel as a hidden child; puts the screen and the panel always on top; listens to the
        mouse events of the children that cover the screen and of the panel (nested children
        included), so that the drop target sees the pointer over them; registers the hook for the
        further ids (initial call included); attaches the drop target to its parameters. Call once,
        at the end of the most-derived constructor. */
    void completeConstruction (QSDW_ScreenSettingsPanel& settingsPanel, std::initializer_list<juce::Component*> coveringChildren,
                               std::initializer_list<int> furtherIds);

    const QSDW_MeterContext context;
    const int side;
    juce::QsVBlankComponentAnimator panelAnimator;

private:
    QSDW_ScreenSettingsPanel* panel = nullptr;
    std::vector<int> followedIds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_MeterScreen)
};
