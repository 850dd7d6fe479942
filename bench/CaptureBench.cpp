// Audio-thread cost of one capture push per 512-sample stereo block at 48 kHz, beside a plain copy of
// the block (the least any capture must do).

#include "bench/AudioSecondsCounter.h"
#include "framework/metering/AudioCapture.h"
#include "framework/metering/LufsAudioCapture.h"

#include <random>

namespace
{

using namespace juce::qs::dsp_meter;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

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

/** A worker stand-in that takes everything at once, so the FIFO never fills. */
void drain (AudioCapture& capture) { capture.getFifo().finishedRead (capture.getNumReady()); }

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

template <typename Capture>
void BM_CapturePush (benchmark::State& state)
{
    const auto block = noiseBlock();
    Capture capture;
    capture.prepare (sampleRate, captureSizeFor (blockSize, 28800), 2);

    for (auto _ : state)
    {
        capture.push (block);
        drain (capture);
        benchmark::ClobberMemory();
    }

    qs::bench::reportAudioSeconds (state, blockSize / sampleRate);
}

} // namespace

BENCHMARK (BM_PlainCopyReference);
BENCHMARK (BM_CapturePush<AudioCapture>)->Name ("BM_CapturePush/plain");
BENCHMARK (BM_CapturePush<KmtrAudioCapture>)->Name ("BM_CapturePush/kmeter");
BENCHMARK (BM_CapturePush<LufsAudioCapture>)->Name ("BM_CapturePush/loudness_kweighting_truepeak4x");
