#pragma once

#include "DialwiseNode/DwisNode_MeterWriter.h"
#include "framework/metering/MPipeline_KMTR.h"

/** The node's K-meter writer: publishes into record 1 (kind 0x0002) and applies K-meter
    configurations (bytes 0..6) to node NA 3 "KMRT CFG MODE", 4 to 8 (flags) and 46 (peak hold time).
    Threads as DwisNode_MeterWriter. */
class DwisNode_ShmWriter_KMTR final : public DwisNode_MeterWriter
{
public:
    using Pipeline = juce::qs::dsp_meter::MPipeline_KMTR<2, 2>;

    /** Message thread: becomes the data callback of `source`'s engine. */
    DwisNode_ShmWriter_KMTR (DwisNode_ShmWriter& owner, DwisNodeParamsManager& params, Pipeline& source);

    /** Message thread: clears the engine's data callback (waiting for a publication in progress). */
    ~DwisNode_ShmWriter_KMTR() override;

    void apply (const juce::ShmRequestBody& body) override;

private:
    Pipeline& source;

    JUCE_DECLARE_NON_COPYABLE (DwisNode_ShmWriter_KMTR)
};
