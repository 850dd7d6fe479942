#pragma once

#include "framework/metering/AudioCapture.h"
#include "framework/metering/MEngine.h"
#include "framework/metering/MWorkerPipeline.h"
#include "framework/metering/OverlapFrameProvider.h"

namespace juce::qs::dsp_meter
{

/** A pipeline of one meter kind: a capture that the audio thread feeds, a frame provider that cuts the
    captured audio into analysis frames, and the kind's engine. The base runs the worker's side for
    every kind; a kind owns the three parts, returns them from the accessors and defines prepare().

    Threads: the audio thread pushes into capture() only; frameReady, processFrame, publish and
    hopsWaiting run on the worker; prepare runs on the owner's thread with the worker switched off
    (MWorkerThread::setEnabled (false) waits until no pass is running); readForCallingThread on any
    thread.

    A kind's prepare typically reads:

        frameProvider().prepare (sampleRate, blockSize, channels);
        capture().prepare (sampleRate, std::max (kindSize, captureSizeFor (blockSize, frameProvider().getFrameLength())), channels);
        engine().prepare (sampleRate, frameLength, channels);   // records to their reset values
        engine().resetResultRing();                             // publishes them as the newest record

    captureSizeFor() keeps a render faster than real time from dropping audio while the worker passes
    about once per block; a render without a deadline pushes with MWorkerThread::pushWithoutLoss,
    which waits for the worker instead. */
template <int NumChannels, typename Data>
class MPipeline : public MWorkerPipeline<NumChannels>
{
public:
    using Engine = MEngine<NumChannels, Data>;

    /** Owner thread, worker switched off: sizes capture, frames and engine for the stream. Allocates. */
    virtual void prepare (double sampleRate, int blockSize, int channels) = 0;

    /** The capture the audio thread pushes into (audio thread: push only). */
    virtual AudioCapture& capture() noexcept = 0;

    /** The frame provider (worker). */
    virtual FrameProvider& frameProvider() noexcept = 0;

    /** The engine (see MEngine for which thread may call what). */
    virtual Engine& engine() noexcept = 0;

    DataReadyCallback& dataReadyCallback() noexcept override { return capture().dataReadyCallback(); }

    bool frameReady() override { return pullFramesFromCapture (capture(), frameProvider()); }

    void processFrame() override
    {
        auto& provider = frameProvider();
        engine().processFrame (provider.getOutputBuffer(), provider.getHopLength());
    }

    void publish (double elapsed) override { engine().publish (elapsed); }

    int hopsWaiting() noexcept override
    {
        const auto hop = frameProvider().getHopLength();
        return hop > 0 ? capture().getNumReady() / hop : 0;
    }

    void startFromEmpty() override
    {
        capture().startFromEmpty();
        frameProvider().reset();
        engine().restartFrames();
    }

    /** Any thread: the calling thread's view of the newest result (MEngine::readForCallingThread). */
    void readForCallingThread (Data& out) { engine().readForCallingThread (out); }
};

} // namespace juce::qs::dsp_meter
