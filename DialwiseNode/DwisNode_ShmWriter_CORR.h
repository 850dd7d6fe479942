#pragma once

#include "DialwiseNode/DwisNode_MeterWriter.h"
#include "framework/metering/MPipeline_Correl_WMB.h"

/** One of the node's three correlation writers (variant 0, 1, 2: 30, 10 and 3 bands): publishes the
    wide-band value and up to 29 bands of each result into record 6, 7 or 8 (kind 0x0040, 0x0080,
    0x0100), always under its own kind word, and applies correlation configurations (bytes 0..1) to
    node NA 31 "CORR SHOW PHASE" and 32 "CORR SD COLOR" (which the three share: the last applied wins).
    Threads as DwisNode_MeterWriter. */
class DwisNode_ShmWriter_CORR final : public DwisNode_MeterWriter
{
public:
    using Pipeline = juce::qs::dsp_meter::MPipeline_Correl_WMB;

    /** The kind of a variant (0, 1 or 2; any other value counts as 2). */
    static std::uint16_t kindOfVariant (int variant) noexcept;

    /** Message thread: becomes the data callback of `source`'s engine. */
    DwisNode_ShmWriter_CORR (DwisNode_ShmWriter& owner, DwisNodeParamsManager& params, Pipeline& source, int variant);

    /** Message thread: clears the engine's data callback (waiting for a publication in progress). */
    ~DwisNode_ShmWriter_CORR() override;

    void apply (const juce::ShmRequestBody& body) override;

private:
    Pipeline& source;

    JUCE_DECLARE_NON_COPYABLE (DwisNode_ShmWriter_CORR)
};
