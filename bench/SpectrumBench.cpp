#include "bench/MeterBenchSupport.h"
#include "framework/metering/MPipeline_FFT.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace
{

using namespace juce::qs::dsp_meter;

constexpr int fftSize = 4096;
constexpr int hop = fftSize / 2;

/** The floor of any FFT analyser of these frames: per hop and channel, window and magnitude transform
    of 4096 samples, nothing else. */
void BM_SpectrumWindowAndFftOnly (benchmark::State& state)
{
    const auto audio = qs::bench::stereoNoise();
    juce::dsp::FFT fft (12);
    juce::dsp::WindowingFunction<float> window (fftSize, juce::dsp::WindowingFunction<float>::blackmanHarris, true);
    std::vector<float> work (2 * fftSize);

    for (auto _ : state)
    {
        for (int start = 0; start + fftSize <= qs::bench::benchSamples; start += hop)
        {
            for (int c = 0; c < 2; ++c)
            {
                std::copy_n (audio.getReadPointer (c) + start, fftSize, work.begin());
                window.multiplyWithWindowingTable (work.data(), fftSize);
                fft.performFrequencyOnlyForwardTransform (work.data(), true);
                benchmark::DoNotOptimize (work.data());
            }
        }
    }

    state.SetLabel ("per second of 48 kHz stereo");
}

void BM_SpectrumFramesOnly (benchmark::State& state)
{
    OverlapFrameProvider provider { -1.0, -1.0, 1 };
    qs::bench::runFramesOnlyPerSecond (state, provider, fftSize);
}

/** The whole worker side: frames, window, FFT, bands and spline, merge and publish. */
void BM_SpectrumWorker (benchmark::State& state)
{
    MPipeline_FFT<2> pipeline;
    pipeline.prepare (qs::bench::benchRate, qs::bench::benchSamples, 2);
    qs::bench::runWorkerPerSecond (state, pipeline);
}

} // namespace

BENCHMARK (BM_SpectrumWindowAndFftOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SpectrumFramesOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SpectrumWorker)->Unit (benchmark::kMillisecond);
