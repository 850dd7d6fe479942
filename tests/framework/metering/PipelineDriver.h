#pragma once

#include "platform/EngineClock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <functional>

/** Runs audio through a meter pipeline the way the audio thread and the worker do, on a manual clock:
    the audio is pushed into the capture in blocks of odd sizes, and after each block every waiting hop
    is taken (frameReady), processed (processFrame) and published (publish) with the hop's duration as
    the elapsed time, the clock moving on by the same amount. */
namespace qs::test
{

/** A buffer of `channels` × `numSamples` whose sample i of channel c is `fn (c, i)`. */
inline juce::AudioBuffer<float> makeAudio (int channels, int numSamples, const std::function<float (int, int)>& fn)
{
    juce::AudioBuffer<float> b (channels, numSamples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (c, i, fn (c, i));

    return b;
}

template <typename Pipeline>
class PipelineDriver
{
public:
    /** Blocks cycle through these sizes; prepare the pipeline with a block size of at least the largest. */
    static constexpr std::array<int, 6> blockSizes { 37, 441, 1021, 7, 256, 129 };
    static constexpr int maxBlockSize = 1024;

    PipelineDriver (Pipeline& p, qs::platform::ManualEngineClock& c, double rate) : pipeline (p), clock (c), sampleRate (rate) {}

    /** Called after every publish that followed a processed hop. */
    std::function<void()> afterEachHop;

    /** Pushes `audio` in odd-sized blocks; every complete hop is processed and published at once. */
    void feed (const juce::AudioBuffer<float>& audio)
    {
        for (int start = 0; start < audio.getNumSamples();)
        {
            const auto n = std::min (blockSizes[nextBlock++ % blockSizes.size()], audio.getNumSamples() - start);
            const juce::AudioBuffer<float> block (const_cast<float* const*> (audio.getArrayOfReadPointers()), audio.getNumChannels(), start, n);
            pipeline.capture().push (block);
            start += n;
            samplesFed += n;
            runWaitingHops();
        }
    }

    /** Feeds `numSamples` of `fn (c, i)` on `channels` channels, i counting from the stream's start. */
    void feed (int channels, int numSamples, const std::function<float (int, int)>& fn)
    {
        const auto first = samplesFed;
        feed (makeAudio (channels, numSamples, [&] (int c, int i) { return fn (c, static_cast<int> (first + i)); }));
    }

    /** Feeds `numSamples` of silence on `channels` channels. */
    void feedSilence (int channels, int numSamples)
    {
        juce::AudioBuffer<float> silence (channels, numSamples);
        silence.clear();
        feed (silence);
    }

    /** A worker pass without audio: the clock moves on by `seconds`, then the pipeline publishes. */
    void idlePass (double seconds)
    {
        clock.advance (seconds);
        pipeline.publish (seconds);
    }

    /** Samples per step: a frame pipeline's hop, a hop pipeline's hop. */
    int hopLength()
    {
        if constexpr (requires { pipeline.frameProvider(); })
            return pipeline.frameProvider().getHopLength();
        else
            return pipeline.capture().getHopLength();
    }

    double hopSeconds() { return hopLength() / sampleRate; }

    int hopsProcessed = 0;
    long long samplesFed = 0; // since the driver was made: the stream position of the next sample

private:
    void runWaitingHops()
    {
        for (auto hops = pipeline.hopsWaiting(); hops > 0; --hops)
        {
            if (! pipeline.frameReady())
                break;

            pipeline.processFrame();
            ++hopsProcessed;
            idlePass (hopSeconds());

            if (afterEachHop)
                afterEachHop();
        }
    }

    Pipeline& pipeline;
    qs::platform::ManualEngineClock& clock;
    double sampleRate;
    size_t nextBlock = 0;
};

} // namespace qs::test
