/*
 * Gives a drawing area a tooltip window with its own look, and turns the meter target's resize and
 * parameter callbacks into two hooks, layoutWidget and onParameterChanged.
 */
#include "Dialwise/widgets/QSDW_WidgetBaseDropTargetComponent.h"

QSDW_WidgetBaseDropTargetComponent::QSDW_WidgetBaseDropTargetComponent (Dwis_PluginInstance& processor,
                                                                        Dwis_ScreenAnimator& animator)
    : DragAndDropTarget_Meter (processor, animator, -1, -1, -1, -1)
{
    tooltipWindow.setLookAndFeel (&tooltipLookAndFeel);
    tooltipWindow.setOpaque (false);
}

QSDW_WidgetBaseDropTargetComponent::~QSDW_WidgetBaseDropTargetComponent()
{
    // The window lets go of its look before that look goes.
    tooltipWindow.setLookAndFeel (nullptr);
}

void QSDW_WidgetBaseDropTargetComponent::onParameterChanged (int, juce::var)
{
}

void QSDW_WidgetBaseDropTargetComponent::resized()
{
    // The target's layout runs first so that layoutWidget can build on it.
    DragAndDropTarget_Meter::resized();
    layoutWidget();
}

void QSDW_WidgetBaseDropTargetComponent::onMeterParamChanged (int id, const juce::var& value)
{
    onParameterChanged (id, value);
}
