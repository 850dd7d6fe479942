#include "Dialwise/widgets/QSDW_MeterContext.h"

QSDW_MeterContext QSDW_MeterContext::of (Dwis_PluginInstance& processor, juce::QsAnimationFrameSource& frames)
{
    using Kinds = juce::qs::dsp_meter::MeterKindBits;

    QSDW_MeterContext context { processor.getDwisParamsManager(), frames };
    context.nodes = &processor.getNodesManager();
    context.spectrum = &processor.getFftPipeline();
    context.correlation = { processor.getCorrelationPipeline (Kinds::correlation30), processor.getCorrelationPipeline (Kinds::correlation10),
                            processor.getCorrelationPipeline (Kinds::correlation3) };
    context.dorrough = &processor.getDorrPipeline();
    return context;
}
