// Worker cost of the level meter per second of 48 kHz stereo audio: framing, the engine's peak or RMS
// per hop, merging, and a publish every 20 ms (the worker's rhythm while audio flows). The reference
// computes the same per-hop peaks straight from the signal, with no framing, ring or ballistics.

#include "bench/AudioSecondsCounter.h"
#include "framework/metering/MPipeline_LEVEL.h"

#include <random>
#include <vector>

namespace
{

using namespace juce::qs::dsp_meter;

constexpr double levelMeterSampleRate = 48000.0;
constexpr int levelMeterBlockSize = 960; // 20 ms: one worker pass per block
constexpr int levelMeterHop = 800;

juce::AudioBuffer<float> oneSecondOfNoise()
{
    juce::AudioBuffer<float> audio (2, static_cast<int> (levelMeterSampleRate));
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, dist (rng));

    return audio;
}

void BM_LevelPeaksReference (benchmark::State& state)
{
    const auto audio = oneSecondOfNoise();
    std::vector<float> peaks;
    peaks.reserve (200);

    for (auto _ : state)
    {
        peaks.clear();

        for (int c = 0; c < 2; ++c)
            for (int start = 0; start + levelMeterHop <= audio.getNumSamples(); start += levelMeterHop)
                peaks.push_back (audio.getMagnitude (c, start, levelMeterHop));

        benchmark::DoNotOptimize (peaks.data());
    }

    qs::bench::reportAudioSeconds (state, 1.0);
}

void BM_LevelMeterWorker (benchmark::State& state)
{
    const auto audio = oneSecondOfNoise();
    MPipeline_LEVEL<2> pipeline;
    pipeline.engine().setMode (static_cast<int> (state.range (0)));
    pipeline.prepare (levelMeterSampleRate, levelMeterBlockSize, 2);

    for (auto _ : state)
    {
        for (int start = 0; start < audio.getNumSamples(); start += levelMeterBlockSize)
        {
            state.PauseTiming(); // the audio thread's push is measured in CaptureBench
            const juce::AudioBuffer<float> block (const_cast<float* const*> (audio.getArrayOfReadPointers()), 2, start, levelMeterBlockSize);
            pipeline.capture().push (block);
            state.ResumeTiming();

            for (auto waiting = pipeline.hopsWaiting(); waiting > 0 && pipeline.frameReady(); --waiting)
                pipeline.processFrame();

            pipeline.publish (levelMeterBlockSize / levelMeterSampleRate);
        }
    }

    qs::bench::reportAudioSeconds (state, 1.0);
}

} // namespace

BENCHMARK (BM_LevelPeaksReference);
BENCHMARK (BM_LevelMeterWorker)->Arg (MEngine_LEVEL<2>::peakMode)->Arg (MEngine_LEVEL<2>::rmsMode)->ArgName ("mode");
