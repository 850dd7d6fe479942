#pragma once

#include <benchmark/benchmark.h>

namespace qs::bench
{

/** Reports a benchmark's throughput per second of audio: "cpu_per_audio_s" is the CPU time spent per
    second of audio (lower is better; 0.001 means 0.1 % of one core), "x_realtime" its inverse. */
inline void reportAudioSeconds (benchmark::State& state, double audioSecondsPerIteration)
{
    const auto audioSeconds = audioSecondsPerIteration * static_cast<double> (state.iterations());
    state.counters["cpu_per_audio_s"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

} // namespace qs::bench
