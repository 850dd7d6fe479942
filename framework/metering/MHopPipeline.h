#pragma once

#include "framework/metering/HopCapture.h"
#include "framework/metering/MHopEngine.h"
#include "framework/metering/MPipeline.h"

namespace juce::qs::dsp_meter
{

/** The pipeline of a kind that needs only a few figures per hop (levels, needles, K-meter, loudness):
    a hop capture that measures each hop on the audio thread and hands over one record per hop, and
    the kind's engine, which takes one record per step. A late worker loses nothing for as long as the
    capture's FIFO holds records (seconds); a later one finds a gap record that keeps the peaks of
    what was lost and restarts the windows, at its first pass after the FIFO's records, whether or not
    more audio came. Threads as MPipeline. */
template <int NumChannels, typename Data, typename Hop>
class MHopPipeline : public MPipeline<NumChannels, Data>
{
public:
    using HopEngine = MHopEngine<NumChannels, Data, Hop>;

    /** The capture the audio thread pushes into (audio thread: push only). */
    HopCapture<Hop>& capture() noexcept override = 0;

    /** The engine (see MEngine for which thread may call what). */
    HopEngine& engine() noexcept override = 0;

    /** Worker: takes the next record, if one is waiting. */
    bool frameReady() override { return capture().pop (nextHop); }

    /** Worker: the engine takes the record that frameReady took. */
    void processFrame() override { engine().processHop (nextHop); }

    int hopsWaiting() noexcept override { return capture().getNumWaiting(); }

    void startFromEmpty() override
    {
        capture().startFromEmpty();
        engine().restartWindows();
    }

protected:
    /** Owner, in a prepare: hands every record still waiting to the engine, so that what the audio
        thread measured before the prepare is not lost. */
    void takeWaitingRecords()
    {
        capture().drain ([this] (const Hop& hop) { engine().processHop (hop); });
    }

private:
    Hop nextHop {}; // worker
};

} // namespace juce::qs::dsp_meter
