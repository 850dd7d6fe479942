#pragma once

#include "DialwiseNode/DwisNode_MeterWriter.h"
#include "framework/metering/MPipeline_FFT.h"

/** The node's spectrum writer: publishes the band levels of each result into record 5 (kind 0x0020)
    and applies spectrum configurations (bytes 0..15) to node NA 27 "RTA CFG MODE", 25, 26 (flags)
    and 22 "RTA CFG SCALE"; the node looks only at the grid's last byte, so node NA 22 is set (with all
    nine grid bytes) only when that byte changes. Threads as DwisNode_MeterWriter. */
class DwisNode_ShmWriter_RTA final : public DwisNode_MeterWriter
{
public:
    using Pipeline = juce::qs::dsp_meter::MPipeline_FFT<2>;

    /** Message thread: becomes the data callback of `source`'s engine. */
    DwisNode_ShmWriter_RTA (DwisNode_ShmWriter& owner, DwisNodeParamsManager& params, Pipeline& source);

    /** Message thread: clears the engine's data callback (waiting for a publication in progress). */
    ~DwisNode_ShmWriter_RTA() override;

    void apply (const juce::ShmRequestBody& body) override;

private:
    Pipeline& source;

    JUCE_DECLARE_NON_COPYABLE (DwisNode_ShmWriter_RTA)
};
