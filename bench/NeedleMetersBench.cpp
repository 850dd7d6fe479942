/*
 * Times the two needle meters' pipelines on the same input length, with a frames-only run as the
 * baseline: what a pipeline costs above it is its own work on the frames.
 */
#include "bench/MeterBenchSupport.h"
#include "framework/metering/MPipeline_Dorr.h"
#include "framework/metering/MPipeline_VU_dbfs.h"

namespace
{

using namespace juce::qs::dsp_meter;

/** 300 ms frames every 1000/60 ms: what both needle meters pay before their engine runs. */
void BM_NeedleFramesOnly (benchmark::State& state)
{
    // A new frame starts 60 times a second and overlaps the last by about 283 ms, so each sample
    // is handled in 300 / 16.67 = 18 frames.
    OverlapFrameProvider provider { 300.0, 1000.0 / 60.0, -1 };
    qs::bench::runFramesOnlyPerSecond (state, provider, 0);
}

void BM_VuNeedleWorker (benchmark::State& state)
{
    MPipeline_VU_dbfs<2, 2> pipeline;
    // The block size given here is the whole test signal, not a host-sized block, as the audio may
    // arrive in one piece.
    pipeline.prepare (qs::bench::benchRate, qs::bench::benchSamples, 2);
    qs::bench::runWorkerPerSecond (state, pipeline);
}

void BM_DorroughWorker (benchmark::State& state)
{
    MPipeline_Dorr<2, 2> pipeline;
    pipeline.prepare (qs::bench::benchRate, qs::bench::benchSamples, 2);
    qs::bench::runWorkerPerSecond (state, pipeline);
}

} // namespace

BENCHMARK (BM_NeedleFramesOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_VuNeedleWorker)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DorroughWorker)->Unit (benchmark::kMillisecond);
