// The loudness engine against libebur128 (a test-only oracle) on synthetic programme material.

#include "framework/metering/MPipeline_LUFS.h"
#include "framework/metering/MWorkerThread.h"
#include "tests/framework/metering/TestProgramme.h"
#include "tests/framework/metering/TestSignals.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace juce::qs::dsp_meter;

struct Ebur128Deleter
{
    void operator() (ebur128_state* s) const { ebur128_destroy (&s); }
};

using Ebur128 = std::unique_ptr<ebur128_state, Ebur128Deleter>;

/** Adds `numFrames` frames of `audio` from `start` on to the oracle. */
void addToOracle (ebur128_state* st, const juce::AudioBuffer<float>& audio, int start, int numFrames)
{
    std::vector<float> interleaved (static_cast<size_t> (2 * numFrames));

    for (int i = 0; i < numFrames; ++i)
        for (int c = 0; c < 2; ++c)
            interleaved[static_cast<size_t> (2 * i + c)] = audio.getSample (c, start + i);

    ASSERT_EQ (ebur128_add_frames_float (st, interleaved.data(), static_cast<size_t> (numFrames)), EBUR128_SUCCESS);
}

class LufsAgainstLibebur128 : public ::testing::TestWithParam<double>
{
};

TEST_P (LufsAgainstLibebur128, AgreesOnProgrammeMaterial)
{
    const auto rate = GetParam();
    const auto audio = qs::test::signals::programme (rate, 150.0, 20240611u);
    const auto total = audio.getNumSamples();

    Ebur128 oracle (ebur128_init (2, static_cast<unsigned long> (rate), EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK));
    ASSERT_NE (oracle, nullptr);

    qs::platform::ManualEngineClock clock;
    MPipeline_LUFS<2> pipeline (clock);
    constexpr int maxBlock = 2053;
    pipeline.prepare (rate, maxBlock, 2);
    auto& engine = pipeline.engine();
    const auto hop = pipeline.capture().getHopLength();

    // Each 100 ms enters the windows when it is complete: after shown hop k the oracle is fed up to
    // the end of that hop, and both are compared over the same audio.
    int shownHops = 0, fed = 0;
    double worstMomentary = 0.0, worstShortTerm = 0.0, sumMomentary = 0.0;
    int comparedMomentary = 0;

    const int blockSizes[] = { 441, 2053, 17, 1024, 733 };

    for (int start = 0, b = 0; start < total; ++b)
    {
        const auto n = std::min (blockSizes[b % 5], total - start);
        const juce::AudioBuffer<float> block (const_cast<float* const*> (audio.getArrayOfReadPointers()), 2, start, n);
        pipeline.capture().push (block);
        start += n;
        clock.advance (n / rate);

        // The worker's side by hand, to see which records are hops of the shown grid.
        for (LufsHop hopRecord; pipeline.capture().pop (hopRecord);)
        {
            engine.processHop (hopRecord);

            if (hopRecord.kind != LufsHop::Kind::shown)
                continue;

            const auto upTo = ++shownHops * hop;
            addToOracle (oracle.get(), audio, fed, upTo - fed);
            fed = upTo;

            double m = 0.0, s = 0.0;
            ebur128_loudness_momentary (oracle.get(), &m);
            ebur128_loudness_shortterm (oracle.get(), &s);
            const auto& current = engine.getCurrentRecord();

            if (fed >= static_cast<int> (0.4 * rate) && m > -70.0)
            {
                const auto d = std::abs (current.momentary - m);
                worstMomentary = std::max (worstMomentary, d);
                sumMomentary += d;
                ++comparedMomentary;
            }

            if (fed >= static_cast<int> (3.0 * rate) && s > -70.0)
                worstShortTerm = std::max (worstShortTerm, std::abs (current.shortTerm - s));
        }

        pipeline.publish (n / rate);
    }

    ASSERT_GT (comparedMomentary, 1000);
    EXPECT_LT (worstMomentary, 0.05);
    EXPECT_LT (sumMomentary / comparedMomentary, 0.01);
    EXPECT_LT (worstShortTerm, 0.05);

    // The same audio, so the same gated blocks.
    MData_LUFS r;
    pipeline.readForCallingThread (r);
    double integrated = 0.0, range = 0.0;
    ebur128_loudness_global (oracle.get(), &integrated);
    ebur128_loudness_range (oracle.get(), &range);
    EXPECT_NEAR (r.integrated, integrated, 0.1);
    // The range only roughly: the oracle takes a short-term value every second, the engine every
    // 100 ms, so short bursts weigh differently (the conformance cases pin the range down).
    EXPECT_NEAR (r.loudnessRange, range, 1.5);

    // True peak over all of the audio: near the oracle's, never below the sample peak.
    addToOracle (oracle.get(), audio, fed, total - fed);
    double oracleTruePeak = 0.0, samplePeak = 0.0;

    for (unsigned c = 0; c < 2; ++c)
    {
        double tp = 0.0, sp = 0.0;
        ebur128_true_peak (oracle.get(), c, &tp);
        ebur128_sample_peak (oracle.get(), c, &sp);
        oracleTruePeak = std::max (oracleTruePeak, tp);
        samplePeak = std::max (samplePeak, sp);
    }

    const auto oracleDb = 20.0 * std::log10 (oracleTruePeak);
    const auto sampleDb = 20.0 * std::log10 (samplePeak);
    EXPECT_NEAR (r.truePeakMax, oracleDb, 0.5);
    EXPECT_GE (r.truePeakMax, sampleDb - 1.0e-4);

    RecordProperty ("integrated", std::to_string (r.integrated) + " vs " + std::to_string (integrated));
    RecordProperty ("range", std::to_string (r.loudnessRange) + " vs " + std::to_string (range));
    RecordProperty ("true_peak", std::to_string (r.truePeakMax) + " vs " + std::to_string (oracleDb) + ", sample peak " + std::to_string (sampleDb));
    RecordProperty ("momentary_worst", std::to_string (worstMomentary));
    RecordProperty ("short_term_worst", std::to_string (worstShortTerm));
}

INSTANTIATE_TEST_SUITE_P (Rates, LufsAgainstLibebur128, ::testing::Values (44100.0, 48000.0),
                          [] (const auto& info) { return std::to_string (static_cast<int> (info.param)); });

//==================================================================================================
// A hit on the first sample after a prepare (an offline render that starts on a transient, a one-shot
// clip): before a prepare at a new rate is silence, as the standard and the oracle take it, so the peak
// is measured in full, however the blocks come and whether the pipeline was prepared before. A prepare
// at the same rate goes on from the audio before it (a host's new block size), here silence.

class TruePeakAfterAPrepare : public ::testing::TestWithParam<int>
{
};

TEST_P (TruePeakAfterAPrepare, AHitOnTheFirstSampleReadsAsLibebur128Does)
{
    constexpr double rate = 48000.0;
    const auto blockSize = GetParam();

    // Six samples of a quarter-rate sine at 45 degrees: a sample peak of -6.02 dBFS between which
    // the waveform rises to about -2.8 dBTP. Then silence to the end of the first hop.
    const auto hop = static_cast<int> (rate / 10.0);
    juce::AudioBuffer<float> burst (2, hop);
    burst.clear();

    for (int i = 0; i < 6; ++i)
    {
        const auto v = static_cast<float> (std::sqrt (0.5) * std::sin (juce::MathConstants<double>::halfPi * i + juce::MathConstants<double>::pi / 4.0));
        burst.setSample (0, i, v);
        burst.setSample (1, i, -v);
    }

    Ebur128 oracle (ebur128_init (2, static_cast<unsigned long> (rate), EBUR128_MODE_TRUE_PEAK));
    ASSERT_NE (oracle, nullptr);
    addToOracle (oracle.get(), burst, 0, hop);
    double oracleTruePeak = 0.0;

    for (unsigned c = 0; c < 2; ++c)
    {
        double tp = 0.0;
        ebur128_true_peak (oracle.get(), c, &tp);
        oracleTruePeak = std::max (oracleTruePeak, tp);
    }

    const auto oracleDb = 20.0 * std::log10 (oracleTruePeak);

    struct Case
    {
        const char* what;
        int zerosFirst;                                          // zeros the stream starts with
        std::function<void (MPipeline_LUFS<2>&, MWorkerThread<2>&)> before; // on the prepared, registered pipeline
    };

    // A loud tone measured before the pipeline is prepared again: nothing of it reads after. With
    // `silenceAfter` the tone ends in a hop of silence.
    const auto loudTone = [blockSize] (MPipeline_LUFS<2>& pipeline, bool silenceAfter = false)
    {
        auto tone = qs::test::signals::toBuffer (qs::test::signals::sine (997.0, rate, static_cast<int> (0.3 * rate), 0.95), 2);

        if (silenceAfter)
        {
            const auto toneLength = tone.getNumSamples();
            tone.setSize (2, toneLength + static_cast<int> (rate / 10.0), true, true);
            tone.clear (toneLength, tone.getNumSamples() - toneLength);
        }

        for (int start = 0; start < tone.getNumSamples(); start += blockSize)
        {
            const auto n = std::min (blockSize, tone.getNumSamples() - start);
            pipeline.capture().push (juce::AudioBuffer<float> (const_cast<float* const*> (tone.getArrayOfReadPointers()), 2, start, n));

            while (pipeline.frameReady())
                pipeline.processFrame();
        }
    };

    const Case cases[] {
        { "twelve zeros first", 12, [] (auto&, auto&) {} },
        { "prepared", 0, [] (auto&, auto&) {} },
        { "prepared again at another rate while registered", 0, [&] (MPipeline_LUFS<2>& p, MWorkerThread<2>&)
          {
              loudTone (p);
              p.prepare (2.0 * rate, blockSize, 2);
              p.prepare (rate, blockSize, 2);
          } },
        { "prepared again at another rate and registered again", 0, [&] (MPipeline_LUFS<2>& p, MWorkerThread<2>& worker)
          {
              loudTone (p);
              worker.removePipeline (&p);
              p.prepare (2.0 * rate, blockSize, 2);
              p.prepare (rate, blockSize, 2);
              worker.addPipeline (&p);
          } },
        { "prepared again at the same rate after silence", 0, [&] (MPipeline_LUFS<2>& p, MWorkerThread<2>&)
          {
              loudTone (p, true);
              p.prepare (rate, blockSize, 2);
          } },
    };

    auto afterZeros = 0.0;

    for (const auto& c : cases)
    {
        qs::platform::ManualEngineClock clock;
        MPipeline_LUFS<2> pipeline (clock);
        MWorkerThread<2> worker (clock);
        pipeline.prepare (rate, blockSize, 2);
        worker.addPipeline (&pipeline); // as the owners register their pipelines after a prepare
        c.before (pipeline, worker);

        juce::AudioBuffer<float> stream (2, c.zerosFirst + hop);
        stream.clear();

        for (int ch = 0; ch < 2; ++ch)
            stream.copyFrom (ch, c.zerosFirst, burst, ch, 0, hop - c.zerosFirst);

        auto truePeak = -200.0;

        for (int start = 0; start < stream.getNumSamples(); start += blockSize)
        {
            const auto n = std::min (blockSize, stream.getNumSamples() - start);
            pipeline.capture().push (juce::AudioBuffer<float> (stream.getArrayOfWritePointers(), 2, start, n));

            while (pipeline.frameReady())
            {
                pipeline.processFrame();
                truePeak = std::max (truePeak, pipeline.engine().getCurrentRecord().truePeak);
            }
        }

        if (c.zerosFirst > 0)
            afterZeros = truePeak;

        // The standard's 48-tap filter reads this burst 0.2 dB below the oracle's own interpolator
        // (the band-limited waveform peaks between the two, at -2.84 dBTP).
        EXPECT_NEAR (truePeak, oracleDb, 0.25) << c.what;
        EXPECT_NEAR (truePeak, afterZeros, 0.001) << c.what << ": as after real silence";
        RecordProperty (c.what, std::to_string (truePeak) + " vs " + std::to_string (oracleDb));
    }
}

INSTANTIATE_TEST_SUITE_P (Blocks, TruePeakAfterAPrepare, ::testing::Values (1, 64, 4800),
                          [] (const auto& info) { return std::to_string (info.param); });

} // namespace
