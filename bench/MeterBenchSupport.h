#pragma once

#include "framework/metering/AudioCapture.h"
#include "framework/metering/OverlapFrameProvider.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <random>

/** The worker's side of a meter pipeline, timed per second of 48 kHz stereo audio. */
namespace qs::bench
{

constexpr double benchRate = 48000.0;
constexpr int benchSeconds = 1;
constexpr int benchSamples = static_cast<int> (benchRate) * benchSeconds;
constexpr int hostBlock = 512; // the worker passes once per host block

/** One second of seeded stereo noise, the channels partly correlated. */
inline juce::AudioBuffer<float> stereoNoise()
{
    juce::AudioBuffer<float> b (2, benchSamples);
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);

    for (int i = 0; i < benchSamples; ++i)
    {
        const auto common = dist (rng);
        b.setSample (0, i, common + 0.3f * dist (rng));
        b.setSample (1, i, common + 0.3f * dist (rng));
    }

    return b;
}

/** The samples per step of the worker: a frame pipeline's hop, a hop pipeline's hop. */
template <typename Pipeline>
int stepLength (Pipeline& pipeline)
{
    if constexpr (requires { pipeline.frameProvider(); })
        return pipeline.frameProvider().getHopLength();
    else
        return pipeline.capture().getHopLength();
}

/** Per iteration: one second of audio enters the capture (untimed: that is the audio thread's part);
    then the worker's passes over it, one per host block as it would have arrived: every hop that has
    arrived is taken and processed, then the pipeline publishes. The pipeline must have been prepared
    with a block size of at least benchSamples, so that the whole second fits its capture. */
template <typename Pipeline>
void runWorkerPerSecond (benchmark::State& state, Pipeline& pipeline)
{
    const auto audio = stereoNoise();
    const auto hop = stepLength (pipeline);
    const auto elapsed = hostBlock / benchRate;

    for (auto _ : state)
    {
        state.PauseTiming();
        pipeline.capture().push (audio);
        state.ResumeTiming();

        auto processed = 0;

        for (int arrived = hostBlock; arrived < benchSamples + hostBlock; arrived += hostBlock)
        {
            for (const auto due = std::min (arrived, benchSamples) / hop; processed < due && pipeline.frameReady(); ++processed)
                pipeline.processFrame();

            pipeline.publish (elapsed);
        }
    }

    state.SetLabel ("per second of 48 kHz stereo");
}

/** Per iteration: one second of audio through the whole path, as the audio thread and the worker
    share it: each host block is pushed into the capture, then every ready hop is processed and the
    pipeline publishes. Reads the result once per iteration. */
template <typename Pipeline, typename Record>
void runPathPerSecond (benchmark::State& state, Pipeline& pipeline, Record& out)
{
    const auto audio = stereoNoise();

    for (auto _ : state)
    {
        for (int start = 0; start < benchSamples; start += hostBlock)
        {
            const auto n = std::min (hostBlock, benchSamples - start);
            const juce::AudioBuffer<float> block (const_cast<float* const*> (audio.getArrayOfReadPointers()), 2, start, n);
            pipeline.capture().push (block);

            while (pipeline.frameReady())
                pipeline.processFrame();

            pipeline.publish (n / benchRate);
        }

        pipeline.readForCallingThread (out);
        benchmark::DoNotOptimize (out);
    }
}

/** The frames alone (capture to overlapping frames), for comparison with the whole worker side. */
inline void runFramesOnlyPerSecond (benchmark::State& state, juce::qs::dsp_meter::FrameProvider& provider, int frameLength)
{
    using namespace juce::qs::dsp_meter;
    const auto audio = stereoNoise();
    AudioCapture capture;
    provider.prepare (benchRate, frameLength, 2);
    capture.prepare (captureSizeFor (benchSamples, provider.getFrameLength()), 2);
    std::int64_t sink = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        capture.push (audio);
        state.ResumeTiming();

        while (pullFramesFromCapture (capture, provider))
            sink += provider.getOutputBuffer().getNumSamples();
    }

    benchmark::DoNotOptimize (sink);
    state.SetLabel ("per second of 48 kHz stereo");
}

} // namespace qs::bench
