#pragma once

#include "framework/metering/MEngine.h"
#include "framework/metering/MWorkerPipeline.h"
#include "framework/metering/MeterCapture.h"

namespace juce::qs::dsp_meter
{

/** A pipeline of one meter kind: a capture that the audio thread feeds and the kind's engine, which
    the worker runs. Kinds that need samples derive from MFramePipeline (a raw capture cut into
    frames), kinds that need only a few figures per hop from MHopPipeline (records per hop); a kind
    owns its parts, returns them from the accessors and defines prepare().

    Threads: the audio thread pushes into capture() only; frameReady, processFrame, publish and
    hopsWaiting run on the worker; prepare runs on the owner's thread with the worker switched off
    (MWorkerThread::setEnabled (false) waits until no pass is running) and no push running;
    readForCallingThread on any thread.

    A render without a deadline pushes with MWorkerThread::pushWithoutLoss, which waits for the
    worker when the capture has no room. */
template <int NumChannels, typename Data>
class MPipeline : public MWorkerPipeline<NumChannels>
{
public:
    using Engine = MEngine<NumChannels, Data>;

    /** Owner thread, worker switched off: sizes capture and engine for the stream. Allocates. */
    virtual void prepare (double sampleRate, int blockSize, int channels) = 0;

    /** The capture the audio thread pushes into (audio thread: push only). */
    virtual MeterCapture& capture() noexcept = 0;

    /** The engine (see MEngine for which thread may call what). */
    virtual Engine& engine() noexcept = 0;

    DataReadyCallback& dataReadyCallback() noexcept override { return capture().dataReadyCallback(); }

    void publish (double elapsed) override { engine().publish (elapsed); }

    /** Any thread: the calling thread's view of the newest result (MEngine::readForCallingThread). */
    void readForCallingThread (Data& out) { engine().readForCallingThread (out); }
};

} // namespace juce::qs::dsp_meter
