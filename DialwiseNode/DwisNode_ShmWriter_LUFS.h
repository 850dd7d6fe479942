#pragma once

#include "DialwiseNode/DwisNode_MeterWriter.h"
#include "framework/metering/MPipeline_LUFS.h"

#include <atomic>

/** The node's loudness writer: publishes into record 4 (kind 0x0010), each result with the node's
    loudness play state (its copy of node NA 37 "LUFS PLAY", which it listens to), and applies the
    settings of loudness configurations to node NA 11 to 21 and 38 to 45. The play state and the
    reset triggers the configurations carry are user requests, which the node writer acts on (a
    screen's state or a trigger byte taken as a setting would change the measurement whenever
    another screen or main plug-in sends its own). Threads as DwisNode_MeterWriter. */
class DwisNode_ShmWriter_LUFS final : public DwisNode_MeterWriter
{
public:
    using Pipeline = juce::qs::dsp_meter::MPipeline_LUFS<2>;
    using PlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

    /** Message thread: becomes the data callback of `source`'s engine and listens to node NA 37. */
    DwisNode_ShmWriter_LUFS (DwisNode_ShmWriter& owner, DwisNodeParamsManager& params, Pipeline& source);

    /** Message thread: clears the engine's data callback (waiting for a publication in progress). */
    ~DwisNode_ShmWriter_LUFS() override;

    void apply (const juce::ShmRequestBody& body) override;

    /** As apply, but the node keeps its integration time while it measures (PLAYING or PAUSED):
        a new timer ends the running measurement, which only its user may end, so a main plug-in
        that begins to show the node (or is made again), or one whose body changed something else,
        does not hand the node its timer then. */
    void applyKeepingTimerWhileMeasuring (const juce::ShmRequestBody& body);

    /** Node NA 37 becomes the play state of the following payloads (a value that is no play state
        publishes READY). */
    void paramChanged (int id, juce::var value) override;

private:
    void applySettings (const juce::ShmRequestBody& body, bool keepTimer);

    Pipeline& source;
    juce::ShmLufsSettings copies = juce::ShmLufsSettings::nodeDefaults(); // message thread: the settings last set
    std::atomic<int> payloadPlayState { 0 }; // written by the listener (message thread), read by the worker and apply

    JUCE_DECLARE_NON_COPYABLE (DwisNode_ShmWriter_LUFS)
};
