#pragma once

#include "DialwiseNode/DwisNode_MeterWriter.h"
#include "framework/metering/MPipeline_LEVEL.h"

/** The node's level writer: publishes into record 2 (kind 0x0004) and applies level configurations
    (bytes 0..7) to node NA 9 "LEVEL CFG RMS" and 10 "LEVEL CFG STEREO"; the clip reset they carry is
    a user request, which the node writer acts on. Threads as DwisNode_MeterWriter. */
class DwisNode_ShmWriter_LVL final : public DwisNode_MeterWriter
{
public:
    using Pipeline = juce::qs::dsp_meter::MPipeline_LEVEL<2>;

    /** Message thread: becomes the data callback of `source`'s engine. */
    DwisNode_ShmWriter_LVL (DwisNode_ShmWriter& owner, DwisNodeParamsManager& params, Pipeline& source);

    /** Message thread: clears the engine's data callback (waiting for a publication in progress). */
    ~DwisNode_ShmWriter_LVL() override;

    void apply (const juce::ShmRequestBody& body) override;

private:
    Pipeline& source;

    JUCE_DECLARE_NON_COPYABLE (DwisNode_ShmWriter_LVL)
};
