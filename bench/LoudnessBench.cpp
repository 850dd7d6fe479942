// Cost per second of 48 kHz stereo audio of the whole loudness path: the capture (K-weighting and
// 4x true peak, on the audio thread) and the worker (400 ms frames every 100 ms, the engine, a
// publish per 512-sample host block), beside libebur128 measuring the same audio with momentary,
// short-term, integrated, range and true peak.

#include "bench/AudioSecondsCounter.h"
#include "bench/MeterBenchSupport.h"
#include "framework/metering/MPipeline_LUFS.h"
#include "framework/metering/TruePeakInterpolator.h"

#include <juce_dsp/juce_dsp.h>

#include <ebur128.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace
{

using namespace juce::qs::dsp_meter;
using qs::bench::benchRate;
using qs::bench::benchSamples;
using qs::bench::hostBlock;

constexpr int loudnessHop = 4800; // 100 ms

void BM_LoudnessPath (benchmark::State& state)
{
    MPipeline_LUFS<2> pipeline;
    pipeline.prepare (benchRate, hostBlock, 2);
    pipeline.engine().setRequestedPlayState (lufs::LufsPlayState::PLAYING);
    MData_LUFS out;

    qs::bench::runPathPerSecond (state, pipeline, out);

    qs::bench::reportAudioSeconds (state, 1.0);
    state.SetLabel ("capture + worker");
}

/** Where the path's time goes: the capture's true-peak interpolator alone over the same second,
    and the K-weighting alone. */
void BM_LoudnessPartTruePeak (benchmark::State& state)
{
    const auto audio = qs::bench::stereoNoise();
    TruePeakInterpolator interpolator;
    interpolator.prepare (2);
    auto sink = 0.0f;

    for (auto _ : state)
    {
        for (int start = 0; start < benchSamples; start += hostBlock)
        {
            const auto n = std::min (hostBlock, benchSamples - start);

            for (int c = 0; c < 2; ++c)
                sink = std::max (sink, interpolator.process (c, audio.getReadPointer (c, start), n));
        }
    }

    benchmark::DoNotOptimize (sink);
    qs::bench::reportAudioSeconds (state, 1.0);
    state.SetLabel ("4x linear-phase FIR, 48 taps");
}

/** The same second through JUCE's 4x oversampler (two half-band stages), taking the peak of what it
    returns: the equiripple FIR stages (argument 0) and the polyphase IIR stages (argument 1), for
    comparison with the interpolator above. */
void BM_LoudnessPartJuceOversampler (benchmark::State& state)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    const auto audio = qs::bench::stereoNoise();
    const auto fir = state.range (0) == 0;
    Oversampling oversampler (2, 2, fir ? Oversampling::filterHalfBandFIREquiripple : Oversampling::filterHalfBandPolyphaseIIR, fir, true);
    oversampler.initProcessing (hostBlock);
    auto sink = 0.0f;

    for (auto _ : state)
    {
        for (int start = 0; start < benchSamples; start += hostBlock)
        {
            const auto n = std::min (hostBlock, benchSamples - start);
            const juce::dsp::AudioBlock<const float> block (audio.getArrayOfReadPointers(), 2, static_cast<size_t> (start), static_cast<size_t> (n));
            const auto up = oversampler.processSamplesUp (block);

            for (size_t c = 0; c < 2; ++c)
            {
                const auto range = juce::FloatVectorOperations::findMinAndMax (up.getChannelPointer (c), static_cast<int> (up.getNumSamples()));
                sink = std::max ({ sink, -range.getStart(), range.getEnd() });
            }
        }
    }

    benchmark::DoNotOptimize (sink);
    qs::bench::reportAudioSeconds (state, 1.0);
    state.SetLabel (fir ? "equiripple FIR stages" : "polyphase IIR stages");
}

void BM_LoudnessPartKWeighting (benchmark::State& state)
{
    const auto audio = qs::bench::stereoNoise();
    std::array<KWeightingFilter, 2> filters;
    juce::AudioBuffer<float> work (2, hostBlock);

    for (auto& f : filters)
        f.prepare (benchRate);

    for (auto _ : state)
    {
        for (int start = 0; start < benchSamples; start += hostBlock)
        {
            const auto n = std::min (hostBlock, benchSamples - start);

            for (int c = 0; c < 2; ++c)
            {
                work.copyFrom (c, 0, audio, c, start, n);
                filters[static_cast<size_t> (c)].process (work.getWritePointer (c), n);
            }
        }

        benchmark::DoNotOptimize (work.getReadPointer (0));
    }

    qs::bench::reportAudioSeconds (state, 1.0);
}

struct Ebur128Deleter
{
    void operator() (ebur128_state* s) const { ebur128_destroy (&s); }
};

/** libebur128 over the same second, fed per host block. With `withQueries`, the momentary and
    short-term loudness are read every 100 ms and the integrated loudness and range at the end, as
    the engine delivers them (its integrated and range come every 100 ms, so this favours the
    reference); a fresh state per second keeps its block list from growing across iterations. */
void runLibebur128 (benchmark::State& state, bool withQueries)
{
    const auto audio = qs::bench::stereoNoise();
    std::vector<float> interleaved (static_cast<size_t> (2 * benchSamples));

    for (int i = 0; i < benchSamples; ++i)
        for (int c = 0; c < 2; ++c)
            interleaved[static_cast<size_t> (2 * i + c)] = audio.getSample (c, i);

    const auto mode = EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK;
    double sink = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<ebur128_state, Ebur128Deleter> st (ebur128_init (2, static_cast<unsigned long> (benchRate), mode));
        state.ResumeTiming();

        for (int start = 0, nextQuery = loudnessHop; start < benchSamples; start += hostBlock)
        {
            const auto n = std::min (hostBlock, benchSamples - start);
            ebur128_add_frames_float (st.get(), interleaved.data() + 2 * start, static_cast<size_t> (n));

            if (withQueries && start + n >= nextQuery)
            {
                double m = 0.0, s = 0.0;
                ebur128_loudness_momentary (st.get(), &m);
                ebur128_loudness_shortterm (st.get(), &s);
                sink += m + s;
                nextQuery += loudnessHop;
            }
        }

        double tp = 0.0;
        ebur128_true_peak (st.get(), 0, &tp);
        sink += tp;

        if (withQueries)
        {
            double i = 0.0, lra = 0.0;
            ebur128_loudness_global (st.get(), &i);
            ebur128_loudness_range (st.get(), &lra);
            sink += i + lra;
        }

        state.PauseTiming();
        st.reset();
        state.ResumeTiming();
    }

    benchmark::DoNotOptimize (sink);
    qs::bench::reportAudioSeconds (state, 1.0);
}

void BM_Libebur128Reference (benchmark::State& state)
{
    runLibebur128 (state, true);
    state.SetLabel ("M, S every 100 ms; I, LRA, true peak");
}

void BM_Libebur128FeedOnlyReference (benchmark::State& state)
{
    runLibebur128 (state, false);
    state.SetLabel ("frames in only (no queries)");
}

} // namespace

BENCHMARK (BM_LoudnessPath)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoudnessPartTruePeak)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoudnessPartJuceOversampler)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoudnessPartKWeighting)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Libebur128Reference)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Libebur128FeedOnlyReference)->Unit (benchmark::kMillisecond);
