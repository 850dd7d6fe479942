#pragma once

#include "framework/metering/DataReadyCallback.h"

#include <atomic>

namespace juce::qs::dsp_meter
{

/** What the meter worker runs (MWorkerThread): one pipeline of one meter kind, fed by the audio thread
    through its capture (hops of samples, or one record per hop).

    Per pass the worker calls, on its own thread: hopsWaiting() once, then frameReady() and, when it
    returns true, processFrame(), for at most that many hops; then publish() once. Registering it
    (addPipeline) first calls startFromEmpty() on the owner's thread. The owner keeps the pipeline
    alive while it is registered. */
template <int NumChannels>
class MWorkerPipeline
{
public:
    virtual ~MWorkerPipeline() = default;

    /** The capture's data-ready callback; the worker installs its wake there. Any thread (see
        DataReadyCallback). */
    virtual DataReadyCallback& dataReadyCallback() noexcept = 0;

    /** Worker: takes the input of the next step from the capture when one is waiting (a hop of samples
        into the frame provider, or a hop's record); true when it did. */
    virtual bool frameReady() = 0;

    /** Worker: lets the engine process what frameReady took and merges the result. */
    virtual void processFrame() = 0;

    /** Worker: publishes the engine's result; `elapsed` is the time since the previous publish pass (s). */
    virtual void publish (double elapsed) = 0;

    /** Worker (and an offline push, which only looks): steps waiting in the capture now (complete hops
        of samples, or records). A pass processes at most this many, so that audio arriving during the
        pass cannot keep the worker from publishing. */
    virtual int hopsWaiting() noexcept = 0;

    /** The worker's owner, from addPipeline, while no pass uses the pipeline: drops whatever the
        pipeline still holds of earlier audio (what waits in the capture and its hop in progress, the
        frame history, the engine's windows), so that it measures only audio pushed from now on; what
        the engine measured stays. The audio thread may be pushing meanwhile. */
    virtual void startFromEmpty() = 0;

    /** Any thread: whether the worker has the pipeline registered. */
    bool isRegistered() const noexcept { return registered.load (std::memory_order_acquire); }

    /** The worker's add and remove operations: sets the flag and returns its previous value. */
    bool exchangeRegistered (bool isNowRegistered) noexcept { return registered.exchange (isNowRegistered, std::memory_order_acq_rel); }

private:
    std::atomic<bool> registered { false }; // written by the worker's owner-thread operations, read by anyone
};

} // namespace juce::qs::dsp_meter
