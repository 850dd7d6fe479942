// The loudness engine against libebur128 (a test-only oracle) on synthetic programme material.

#include "framework/metering/MPipeline_LUFS.h"
#include "tests/framework/metering/TestProgramme.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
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
    const auto hop = pipeline.frameProvider().getHopLength();

    // Frame k is measured over audio up to hop k - 2 (the engine lags 300 ms), so after frame k the
    // oracle is fed up to there and both are compared over the same audio.
    constexpr int lagHops = 3;
    int frame = 0, fed = 0;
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

        while (pipeline.frameReady())
        {
            pipeline.processFrame();

            if (frame >= lagHops)
            {
                const auto upTo = (frame - lagHops + 1) * hop;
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

            ++frame;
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

} // namespace
