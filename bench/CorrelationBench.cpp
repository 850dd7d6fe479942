/*
 * Sets the cost of the correlation meter's worker against two smaller workloads on the same kind
 * of job: a hand-written loop over stereo noise, and the overlapping frame provider run without
 * the pipeline. The worker benchmark repeats for 0, 3, 10 and 30 bands, so its growth with the
 * band count can be read off.
 */
#include "bench/MeterBenchSupport.h"
#include "framework/metering/MPipeline_Correl_WMB.h"

#include <cmath>

namespace
{

using namespace juce::qs::dsp_meter;

/** The plain reference: a wide-band correlation that sees every sample once (three smoothed sums and a
    value per 100 ms). */
void BM_CorrelationPlainWideBandOnce (benchmark::State& state)
{
    const auto audio = qs::bench::stereoNoise();
    const auto* l = audio.getReadPointer (0);
    const auto* r = audio.getReadPointer (1);
    // One-pole coefficient for a 100 ms time constant: at 48 kHz 1 - exp(-1/4800), about 0.000208
    // per sample.
    const auto s = 1.0f - std::exp (-1.0f / (0.1f * static_cast<float> (qs::bench::benchRate)));
    const auto period = static_cast<int> (qs::bench::benchRate / 10.0);
    // Declared outside the timed loop, so the sums carry over between iterations and only the
    // first starts from zero.
    float p = 0.0f, a = 0.0f, b = 0.0f, value = 0.0f;

    for (auto _ : state)
    {
        for (int i = 0; i < qs::bench::benchSamples; ++i)
        {
            p += s * (l[i] * r[i] - p);
            a += s * (l[i] * l[i] - a);
            b += s * (r[i] * r[i] - b);

            // The tiny term keeps silence from dividing zero by zero; the value is then 0.
            if ((i + 1) % period == 0)
                value = p / std::sqrt (a * b + 1.0e-20f);
        }

        // Nothing else reads the value, so without this the compiler could drop the loop being
        // timed.
        benchmark::DoNotOptimize (value);
    }

    state.SetLabel ("per second of 48 kHz stereo");
}

void BM_CorrelationFramesOnly (benchmark::State& state)
{
    // 300 ms frames every 1000/60 ms overlap 18-fold, so each sample is framed about 18 times.
    OverlapFrameProvider provider { 300.0, 1000.0 / 60.0, -1 };
    qs::bench::runFramesOnlyPerSecond (state, provider, 0);
}

/** The whole worker side for the band count in the argument (0: wide band only). */
void BM_CorrelationWorker (benchmark::State& state)
{
    MPipeline_Correl_WMB pipeline;
    pipeline.setTimeConstant (100.0f);
    pipeline.setBandCount (static_cast<int> (state.range (0)));
    pipeline.prepare (qs::bench::benchRate, qs::bench::benchSamples, 2);
    qs::bench::runWorkerPerSecond (state, pipeline);
}

} // namespace

BENCHMARK (BM_CorrelationPlainWideBandOnce)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CorrelationFramesOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CorrelationWorker)->Arg (0)->Arg (3)->Arg (10)->Arg (30)->Unit (benchmark::kMillisecond);
