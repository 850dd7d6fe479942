#pragma once

#include "framework/metering/MEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace juce::qs::dsp_meter
{

/** The engine of a kind that analyses frames of samples (spectrum, correlation): the worker hands it
    each frame that the pipeline's frame provider completes. Threads as MEngine. */
template <int NumChannels, typename Data>
class MFrameEngine : public MEngine<NumChannels, Data>
{
public:
    using MEngine<NumChannels, Data>::MEngine;

    /** Owner with the worker out of the pipeline: prepares the kind's DSP. May allocate. */
    virtual void prepare (double sampleRate, int frameLength, int channels)
    {
        static_cast<void> (sampleRate);
        static_cast<void> (frameLength);
        static_cast<void> (channels);
    }

    /** Worker: turns a frame into the current record. `frame` is the provider's output (the whole
        window, oldest sample first; the kind may change it in place), `numNew` the samples new since
        the previous frame (the hop). Must not allocate. */
    virtual void process (juce::AudioBuffer<float>& frame, int numNew) = 0;

    /** The worker's side (the worker, or the owner while no pass uses the engine's pipeline): the
        frames restart from silence (a pipeline that starts from empty, or a capture that overflowed).
        A kind that keeps windows of earlier frames forgets them as after prepare. The base keeps
        nothing. Must not allocate. */
    virtual void restartFrames() {}

    /** Worker: runs pending requests, processes one frame and merges the result into the accumulated
        record. */
    void processFrame (juce::AudioBuffer<float>& frame, int numNew)
    {
        this->servicePendingRequests();
        process (frame, numNew);
        this->takeCurrentRecord();
    }
};

} // namespace juce::qs::dsp_meter
