// Cost per second of 48 kHz stereo audio of the whole K-meter path: the capture push (audio thread)
// and the worker (600 ms frames every 1000/60 ms, peak and windowed RMS, optionally K-weighted, a
// publish per 512-sample host block), beside the plain reference of the same measures computed
// straight from the signal (per-hop peak, RMS over the last 36 hops, no framing, ring or ballistics).

#include "bench/AudioSecondsCounter.h"
#include "bench/MeterBenchSupport.h"
#include "framework/metering/MPipeline_KMTR.h"

#include <cmath>
#include <vector>

namespace
{

using namespace juce::qs::dsp_meter;
using qs::bench::benchRate;
using qs::bench::benchSamples;
using qs::bench::hostBlock;

constexpr int hop = 800;
constexpr int windowHops = 36;

void BM_KMeterPath (benchmark::State& state)
{
    MPipeline_KMTR<2, 2> pipeline;
    pipeline.engine().setRequestedWeighting (state.range (0) != 0);
    pipeline.prepare (benchRate, hostBlock, 2);
    MData_KMTR<2> out;

    qs::bench::runPathPerSecond (state, pipeline, out);

    qs::bench::reportAudioSeconds (state, 1.0);
    state.SetLabel (state.range (0) != 0 ? "capture + worker, K-weighted RMS" : "capture + worker");
}

void BM_KMeterPlainReference (benchmark::State& state)
{
    const auto audio = qs::bench::stereoNoise();
    std::vector<double> energies (static_cast<size_t> (2 * windowHops), 0.0);
    auto sink = 0.0f;

    for (auto _ : state)
    {
        for (int h = 0; h + hop <= benchSamples; h += hop)
        {
            for (int c = 0; c < 2; ++c)
            {
                const auto* x = audio.getReadPointer (c, h);
                auto e = 0.0;

                for (int i = 0; i < hop; ++i)
                    e += static_cast<double> (x[i]) * x[i];

                auto& slot = energies[static_cast<size_t> (c * windowHops + (h / hop) % windowHops)];
                slot = e;

                auto sum = 0.0;
                for (int j = 0; j < windowHops; ++j)
                    sum += energies[static_cast<size_t> (c * windowHops + j)];

                sink += audio.getMagnitude (c, h, hop) + static_cast<float> (std::sqrt (sum / (windowHops * hop)));
            }
        }
    }

    benchmark::DoNotOptimize (sink);
    qs::bench::reportAudioSeconds (state, 1.0);
}

} // namespace

BENCHMARK (BM_KMeterPath)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_KMeterPlainReference)->Unit (benchmark::kMillisecond);
