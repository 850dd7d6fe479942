#pragma once

#include "DialwiseNode/DwisNode_MeterWriter.h"
#include "framework/metering/MPipeline_LUFS.h"

#include <atomic>

/** The node's loudness writer: publishes into record 4 (kind 0x0010), each result with the node's
    loudness play state, integration time and auto play (its copies of node NA 37 "LUFS PLAY", 44
    "LUFS INTEGRATION TIME" and 38 "LUFS AUTO PLAY", which it listens to), so that a screen shows the
    node's own, and applies the settings of loudness configurations to
    node NA 11 to 21, 38 to 43 and 45. The play state, the integration time and the reset triggers
    the configurations carry are user requests, which the node writer acts on (a screen's state, time
    or trigger byte taken as a setting would change the measurement whenever another screen or main
    plug-in sends its own). Threads as DwisNode_MeterWriter. */
class DwisNode_ShmWriter_LUFS final : public DwisNode_MeterWriter
{
public:
    using Pipeline = juce::qs::dsp_meter::MPipeline_LUFS<2>;
    using PlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

    /** Message thread: becomes the data callback of `source`'s engine and listens to node NA 37, 38
        and 44, whose values it publishes from now on. */
    DwisNode_ShmWriter_LUFS (DwisNode_ShmWriter& owner, DwisNodeParamsManager& params, Pipeline& source);

    /** Message thread: clears the engine's data callback (waiting for a publication in progress). */
    ~DwisNode_ShmWriter_LUFS() override;

    void apply (const juce::ShmRequestBody& body) override;

    /** Node NA 37 becomes the play state of the following payloads (a value that is no play state
        publishes READY), node NA 44 their integration time, node NA 38 their auto play. */
    void paramChanged (int id, juce::var value) override;

private:
    Pipeline& source;

    // Written by the listener (message thread), read by the worker.
    std::atomic<int> payloadPlayState { 0 };
    std::atomic<int> payloadIntegrationTime { 0 };
    std::atomic<bool> payloadAutoPlay { false };

    JUCE_DECLARE_NON_COPYABLE (DwisNode_ShmWriter_LUFS)
};
