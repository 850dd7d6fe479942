#pragma once

#include "DialwiseNode/DwisNode_MeterWriter.h"
#include "framework/metering/MPipeline_Dorr.h"

/** The node's Dorrough writer: publishes into record 10 (kind 0x0400) and applies Dorrough
    configurations (bytes 0..15) to node NA 36 "DORROUGH CFG TYPE", 65 "DORROUGH PEAK HOLD TIME ID"
    and 66 "DORROUGH REFERENCE SHIFT"; the held-peak reset they carry is a user request, which the node writer acts on. Threads as DwisNode_MeterWriter. */
class DwisNode_ShmWriter_DORR final : public DwisNode_MeterWriter
{
public:
    using Pipeline = juce::qs::dsp_meter::MPipeline_Dorr<2, 2>;

    /** Message thread: becomes the data callback of `source`'s engine. */
    DwisNode_ShmWriter_DORR (DwisNode_ShmWriter& owner, DwisNodeParamsManager& params, Pipeline& source);

    /** Message thread: clears the engine's data callback (waiting for a publication in progress). */
    ~DwisNode_ShmWriter_DORR() override;

    void apply (const juce::ShmRequestBody& body) override;

private:
    Pipeline& source;

    JUCE_DECLARE_NON_COPYABLE (DwisNode_ShmWriter_DORR)
};
