#pragma once

#include "framework/metering/AudioCapture.h"
#include "framework/metering/MFrameEngine.h"
#include "framework/metering/MPipeline.h"
#include "framework/metering/OverlapFrameProvider.h"

namespace juce::qs::dsp_meter
{

/** The pipeline of a kind that analyses frames of samples (spectrum, correlation): a raw capture, a
    frame provider that cuts the captured audio into analysis frames, and the kind's engine. Threads
    as MPipeline.

    A kind's prepare typically reads:

        frameProvider().prepare (sampleRate, blockSize, channels);
        capture().prepare (std::max (kindSize, captureSizeFor (blockSize, frameProvider().getFrameLength())), channels, blockSize);
        engine().prepare (sampleRate, frameLength, channels);   // records to their reset values
        engine().resetResultRing();                             // publishes them as the newest record

    captureSizeFor() keeps a render faster than real time from dropping audio while the worker passes
    about once per block. A worker later still makes the capture overflow: the blocks it drops leave
    a hole, and the frames start again from silence after it (a frame may be missing, never false).
    A host block larger than announced is taken in pieces of the announced size as far as the ring
    has room, which holds more than a frame; the rest of it is such a hole. */
template <int NumChannels, typename Data>
class MFramePipeline : public MPipeline<NumChannels, Data>
{
public:
    using FrameEngine = MFrameEngine<NumChannels, Data>;

    /** The capture the audio thread pushes into (audio thread: push only). */
    AudioCapture& capture() noexcept override = 0;

    /** The frame provider (worker). */
    virtual FrameProvider& frameProvider() noexcept = 0;

    /** The engine (see MEngine for which thread may call what). */
    FrameEngine& engine() noexcept override = 0;

    bool frameReady() override { return pullFramesFromCapture (capture(), frameProvider()); }

    void processFrame() override
    {
        auto& provider = frameProvider();
        engine().processFrame (provider.getOutputBuffer(), provider.getHopLength());
    }

    /** Worker: once every whole hop from before an overflow is taken, the frames start again from
        silence, so that none joins the audio before the hole to the audio after it; then publishes. */
    void publish (double elapsed) override
    {
        if (capture().restartAfterOverflow (frameProvider().getHopLength()))
            restartFrames();

        MPipeline<NumChannels, Data>::publish (elapsed);
    }

    int hopsWaiting() noexcept override
    {
        const auto hop = frameProvider().getHopLength();
        return hop > 0 ? capture().getNumReady() / hop : 0;
    }

    void startFromEmpty() override
    {
        capture().startFromEmpty();
        restartFrames();
    }

private:
    void restartFrames()
    {
        frameProvider().reset();
        engine().restartFrames();
    }
};

} // namespace juce::qs::dsp_meter
