/*
 * Gathers a processor's services and an animator into one bundle of references and pointers,
 * without taking ownership.
 */
#include "Dialwise/widgets/QSDW_MeterContext.h"

#include "Dialwise/widgets/Dwis_ScreenAnimator.h"

QSDW_MeterContext QSDW_MeterContext::of (Dwis_PluginInstance& processor, Dwis_ScreenAnimator& animator, OpenColourPicker openPicker)
{
    using Kinds = juce::qs::dsp_meter::MeterKindBits;

    QSDW_MeterContext context { processor, processor.getDwisParamsManager(), animator, animator.getFrameSource() };
    context.nodes = &processor.getNodesManager();
    context.spectrum = &processor.getFftPipeline();
    // The order 30, 10, 3 is the index order that the field promises.
    context.correlation = { processor.getCorrelationPipeline (Kinds::correlation30), processor.getCorrelationPipeline (Kinds::correlation10),
                            processor.getCorrelationPipeline (Kinds::correlation3) };
    context.dorrough = &processor.getDorrPipeline();

    // An empty opener leaves the default that does nothing in place, since calling an empty
    // std::function would throw.
    if (openPicker)
        context.openColourPicker = std::move (openPicker);

    return context;
}
