#pragma once

#include "framework/metering/MEngine.h"

namespace juce::qs::dsp_meter
{

/** The engine of a kind that needs only a few figures per hop (levels, needles, K-meter, loudness):
    the worker hands it each record of type `Hop` that the pipeline's hop capture made on the audio
    thread, in order, among them the gap records that stand for audio the capture had no room for.
    Threads as MEngine. */
template <int NumChannels, typename Data, typename Hop>
class MHopEngine : public MEngine<NumChannels, Data>
{
public:
    using MEngine<NumChannels, Data>::MEngine;

    /** Worker: takes one record into the current record; returns whether it changed what the meter
        shows (then it is merged into the accumulated record). Must not allocate. */
    virtual bool process (const Hop& hop) = 0;

    /** The worker's side (the worker, or the owner while no pass uses the engine's pipeline): the
        capture started again from empty, so the windows of earlier hops go; what was measured stays.
        The base keeps no window. Must not allocate. */
    virtual void restartWindows() {}

    /** Worker: runs pending requests, processes one record and merges the result. */
    void processHop (const Hop& hop)
    {
        this->servicePendingRequests();

        if (process (hop))
            this->takeCurrentRecord();
    }
};

} // namespace juce::qs::dsp_meter
