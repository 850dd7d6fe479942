#pragma once

#include "Dialwise/widgets/DragAndDropTarget_Meter.h"
#include "Dialwise/widgets/QSDW_ToolTipWindow_LAF.h"

/** The base of a screen's drawing area that takes no node channel itself but wants what every meter
    area has: parameter changes through `onParameterChanged` and the screens' tooltips. It is an inert
    meter drop target (no entry, no label, no drags) that owns a tooltip window of its own, drawn in the
    screens' tooltip look. A derived widget places its controls in `layoutWidget`, which runs after the
    target's own layout, and registers the NA ids it follows on the target's listener.

    Message thread only. */
class QSDW_WidgetBaseDropTargetComponent : public DragAndDropTarget_Meter
{
public:
    /** How long the pointer rests before a tooltip shows, in ms. */
    static constexpr int tooltipDelayMs = 300;

    QSDW_WidgetBaseDropTargetComponent (Dwis_PluginInstance& processor, Dwis_ScreenAnimator& animator);
    ~QSDW_WidgetBaseDropTargetComponent() override;

    /** Places the derived widget's controls; runs on every resize, after the target's layout. */
    virtual void layoutWidget() = 0;

    /** Every parameter change the widget hears; does nothing by default. */
    virtual void onParameterChanged (int id, juce::var value);

    juce::TooltipWindow& getTooltipWindow() noexcept { return tooltipWindow; }

    void resized() override;
    void onMeterParamChanged (int id, const juce::var& value) override;

private:
    juce::TooltipWindow tooltipWindow { this, tooltipDelayMs };
    QSDW_ToolTipWindow_LAF tooltipLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_WidgetBaseDropTargetComponent)
};
