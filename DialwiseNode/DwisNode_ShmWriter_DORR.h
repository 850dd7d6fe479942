#pragma once

#include "DialwiseNode/DwisNode_MeterWriter.h"
#include "framework/metering/MPipeline_Dorr.h"

/** The node's Dorrough writer: publishes into record 10 (kind 0x0400) and applies Dorrough
    configurations (bytes 0..15) to node NA 36 "DORROUGH CFG TYPE", 65 "DORROUGH PEAK HOLD TIME ID"
    and 66 "DORROUGH REFERENCE SHIFT", whose values it keeps as its copies; the held-peak reset they
    carry is a user request, which the node writer acts on. Threads as DwisNode_MeterWriter. */
class DwisNode_ShmWriter_DORR final : public DwisNode_MeterWriter
{
public:
    using Pipeline = juce::qs::dsp_meter::MPipeline_Dorr<2, 2>;

    /** Message thread: becomes the data callback of `source`'s engine and listens to node NA 36, 65
        and 66. */
    DwisNode_ShmWriter_DORR (DwisNode_ShmWriter& owner, DwisNodeParamsManager& params, Pipeline& source);

    /** Message thread: clears the engine's data callback (waiting for a publication in progress). */
    ~DwisNode_ShmWriter_DORR() override;

    void apply (const juce::ShmRequestBody& body) override;
    void paramChanged (int id, juce::var value) override;

private:
    Pipeline& source;

    // Message thread: the node's values of NA 36, 65 and 66.
    int scaleType = 0;
    int holdTimeId = 0;
    double referenceShift = 0.0;

    JUCE_DECLARE_NON_COPYABLE (DwisNode_ShmWriter_DORR)
};
