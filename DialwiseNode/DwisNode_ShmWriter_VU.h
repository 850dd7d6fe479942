#pragma once

#include "DialwiseNode/DwisNode_MeterWriter.h"
#include "framework/metering/MPipeline_VU_dbfs.h"

/** The node's VU and dBFS needle writer: publishes into record 9 (kind 0x0200) and applies VU
    configurations (bytes 0..3) to node NA 35 "VU CFG STYLE".
    Threads as DwisNode_MeterWriter. */
class DwisNode_ShmWriter_VU final : public DwisNode_MeterWriter
{
public:
    using Pipeline = juce::qs::dsp_meter::MPipeline_VU_dbfs<2, 2>;

    /** Message thread: becomes the data callback of `source`'s engine. */
    DwisNode_ShmWriter_VU (DwisNode_ShmWriter& owner, DwisNodeParamsManager& params, Pipeline& source);

    /** Message thread: clears the engine's data callback (waiting for a publication in progress). */
    ~DwisNode_ShmWriter_VU() override;

    void apply (const juce::ShmRequestBody& body) override;

private:
    Pipeline& source;

    JUCE_DECLARE_NON_COPYABLE (DwisNode_ShmWriter_VU)
};
