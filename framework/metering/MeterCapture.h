#pragma once

#include "framework/metering/DataReadyCallback.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace juce::qs::dsp_meter
{

/** The audio thread's end of a meter pipeline, whatever it hands over to the worker: samples (the
    kinds that need them, AudioCapture) or one small record per hop (HopCapture).

    Threads: push and getFreeSpace on the audio thread (getFreeSpace also as a snapshot elsewhere);
    startFromEmpty on the worker's side (the worker, or the owner while no pass uses the pipeline);
    the data-ready callback is set by the worker's owner and called by push. */
class MeterCapture
{
public:
    virtual ~MeterCapture() = default;

    /** Audio thread: takes one block (any size, any channel count, a block marked silent as zeros).
        Never blocks, locks or allocates; what the worker has no room for is handled as the kind says
        (a raw capture drops whole blocks, a hop capture keeps a gap record). Signals the data-ready
        callback when it handed over something new. */
    virtual void push (const juce::AudioBuffer<float>& block) noexcept = 0;

    /** Audio thread (or any thread for a snapshot): how many samples a push can take now without
        losing any of them. */
    virtual int getFreeSpace() const noexcept = 0;

    /** The worker's side: drops whatever waits for the worker and asks the audio thread to restart,
        at its next push, what it keeps of earlier blocks; the audio thread may be pushing meanwhile. */
    virtual void startFromEmpty() noexcept = 0;

    /** The callback that push signals; the worker installs its wake here. Any thread (see
        DataReadyCallback for the rules). */
    DataReadyCallback& dataReadyCallback() noexcept { return callback; }

protected:
    /** Audio thread: wakes the worker, if one listens. */
    void signalDataReady() const noexcept { callback(); }

private:
    DataReadyCallback callback;
};

} // namespace juce::qs::dsp_meter
