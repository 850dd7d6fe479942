// Audio-thread cost of one capture push per 512-sample stereo block at 48 kHz, beside a plain copy of
// the block (the least any capture must do): the raw capture of spectrum and correlation, the level
// hop capture (peak and energy per hop; with K-weighting for the K-meter) and the loudness capture
// (K-weighting, 4x true peak, both grids of 100 ms hops).

#include "bench/AudioSecondsCounter.h"
#include "framework/metering/AudioCapture.h"
#include "framework/metering/LevelHopCapture.h"
#include "framework/metering/LufsAudioCapture.h"

#include <random>

namespace
{

using namespace juce::qs::dsp_meter;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double levelHopMs = 1000.0 / 60.0;

juce::AudioBuffer<float> noiseBlock()
{
    juce::AudioBuffer<float> block (2, blockSize);
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            block.setSample (c, i, dist (rng));

    return block;
}

void BM_PlainCopyReference (benchmark::State& state)
{
    const auto block = noiseBlock();
    juce::AudioBuffer<float> dest (2, blockSize);

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::copy (dest.getWritePointer (c), block.getReadPointer (c), blockSize);

        benchmark::DoNotOptimize (dest.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    qs::bench::reportAudioSeconds (state, blockSize / sampleRate);
}

/** Pushes the block again and again; `drain` stands for a worker that takes everything at once, so
    the capture never fills. */
template <typename Capture, typename Drain>
void pushBlocks (benchmark::State& state, Capture& capture, Drain&& drain)
{
    const auto block = noiseBlock();

    for (auto _ : state)
    {
        capture.push (block);
        drain();
        benchmark::ClobberMemory();
    }

    qs::bench::reportAudioSeconds (state, blockSize / sampleRate);
}

void BM_CapturePushRaw (benchmark::State& state)
{
    AudioCapture capture;
    capture.prepare (captureSizeFor (blockSize, 28800), 2);
    pushBlocks (state, capture, [&] { capture.getFifo().finishedRead (capture.getNumReady()); });
}

void BM_CapturePushLevelHops (benchmark::State& state)
{
    LevelHopCapture capture (levelHopMs, state.range (0) != 0);
    capture.prepare (sampleRate, blockSize, 2);
    LevelHop hop;
    pushBlocks (state, capture, [&] { while (capture.pop (hop)) {} });
}

void BM_CapturePushLoudness (benchmark::State& state)
{
    LufsAudioCapture capture;
    capture.prepare (sampleRate, blockSize, 2);
    LufsHop hop;
    pushBlocks (state, capture, [&] { while (capture.pop (hop)) {} });
}

} // namespace

BENCHMARK (BM_PlainCopyReference);
BENCHMARK (BM_CapturePushRaw)->Name ("BM_CapturePush/raw");
BENCHMARK (BM_CapturePushLevelHops)->Name ("BM_CapturePush/level_hops")->Arg (0);
BENCHMARK (BM_CapturePushLevelHops)->Name ("BM_CapturePush/level_hops_kweighted")->Arg (1);
BENCHMARK (BM_CapturePushLoudness)->Name ("BM_CapturePush/loudness_kweighting_truepeak4x");
