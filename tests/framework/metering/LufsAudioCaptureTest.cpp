#include "framework/metering/KWeightingFilter.h"
#include "framework/metering/LufsAudioCapture.h"
#include "tests/framework/metering/CaptureTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace juce::qs::dsp_meter;
using qs::test::drainCapture;
namespace sig = qs::test::signals;

/** Pushes `signal` (on both channels) in blocks of `blockSize`, draining the ring as it goes. */
void pushInBlocks (LufsAudioCapture& capture, const std::vector<float>& signal, int blockSize)
{
    const auto buffer = sig::toBuffer (signal, 2);

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (2, n);
        block.copyFrom (0, 0, buffer, 0, start, n);
        block.copyFrom (1, 0, buffer, 1, start, n);
        capture.push (block);
        capture.getFifo().finishedRead (capture.getNumReady());
    }
}

TEST (LufsAudioCapture, OversamplesEveryRateBelowThe192kHzClassAndAcceptsAnyRate)
{
    const std::pair<double, int> cases[] = { { 1234.5678, 4 }, { 8000.0, 4 }, { 44100.0, 4 }, { 48000.0, 4 }, { 96000.0, 4 },
                                             { 128000.0, 4 }, { 128000.5, 1 }, { 176400.0, 1 }, { 192000.0, 1 }, { 1234567.8, 1 },
                                             { 0.0, 1 }, { -48000.0, 1 }, { std::numeric_limits<double>::quiet_NaN(), 1 },
                                             { std::numeric_limits<double>::infinity(), 1 } };

    for (const auto& [rate, factor] : cases)
    {
        LufsAudioCapture capture;
        capture.prepare (rate, 512, 2);
        EXPECT_EQ (capture.getOversamplingFactor(), factor) << rate;

        // A half-scale tone in any block size reads about -6 dBTP, never more than a little above.
        pushInBlocks (capture, sig::sine (1.0 / 7.3, 1.0, 3000, 0.5), 1);
        pushInBlocks (capture, sig::sine (1.0 / 7.3, 1.0, 3000, 0.5), 16384);
        const auto truePeak = capture.exchangeTruePeakMax();
        EXPECT_LE (truePeak, -6.0 + 0.2) << rate;
        EXPECT_GE (truePeak, -6.0 - 0.8) << rate;
    }
}

TEST (LufsAudioCapture, SilenceLeavesTheTruePeakAtTheFloor)
{
    LufsAudioCapture capture;
    capture.prepare (48000.0, 2048, 2);
    pushInBlocks (capture, std::vector<float> (9600, 0.0f), 480);

    juce::AudioBuffer<float> silent (2, 480);
    silent.clear();
    capture.push (silent);

    EXPECT_EQ (capture.getTruePeakMax(), -120.0);
}

TEST (LufsAudioCapture, FindsThePeakBetweenSamples)
{
    // A quarter-rate sine at 45 degrees: every sample sits at 0.707 of the amplitude, the waveform
    // itself reaches the amplitude between them.
    const auto amplitude = 0.5;
    const auto sampleCrestDb = 20.0 * std::log10 (amplitude * std::sqrt (0.5));

    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        // Three contiguous tenths of a second of one tone.
        const auto tenth = static_cast<size_t> (rate / 10);
        std::vector<float> x (3 * tenth);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = static_cast<float> (amplitude * std::sin (sig::twoPi * 0.25 * static_cast<double> (i) + sig::twoPi / 8.0));

        const auto part = [&] (int k) { return std::vector<float> (x.begin() + k * std::ptrdiff_t (tenth), x.begin() + (k + 1) * std::ptrdiff_t (tenth)); };

        LufsAudioCapture capture;
        capture.prepare (rate, 1024, 2);

        // The abrupt start of the tone really does overshoot between the samples: measure the
        // steady tone after it.
        pushInBlocks (capture, part (0), 1000);
        capture.exchangeTruePeakMax();

        pushInBlocks (capture, part (1), 1000); // blocks shorter than the oversampler's size
        pushInBlocks (capture, part (2), 3000); // and longer ones, fed in pieces

        const auto truePeak = capture.exchangeTruePeakMax();

        if (capture.getOversamplingFactor() > 1)
            EXPECT_NEAR (truePeak, 20.0 * std::log10 (amplitude), 0.3) << rate;
        else
            EXPECT_NEAR (truePeak, sampleCrestDb, 0.01) << rate; // no oversampling at 192 kHz

        EXPECT_EQ (capture.getTruePeakMax(), -120.0); // the exchange took it
    }
}

TEST (LufsAudioCapture, TheRingHoldsKWeightedAudio)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        const auto input = sig::noise (20000, 0.5, 3);

        LufsAudioCapture capture;
        capture.prepare (rate, 3001, 2); // a small ring, so the FIFO wraps
        const auto buffer = sig::toBuffer (input, 2);
        std::vector<float> stored;

        for (int start = 0, b = 0; start < 20000; ++b)
        {
            const auto n = std::min (b % 2 == 0 ? 997 : 1531, 20000 - start);
            juce::AudioBuffer<float> block (2, n);
            block.copyFrom (0, 0, buffer, 0, start, n);
            block.copyFrom (1, 0, buffer, 1, start, n);
            capture.push (block);
            const auto out = drainCapture (capture);
            stored.insert (stored.end(), out[1].begin(), out[1].end());
            start += n;
        }

        KWeightingFilter reference;
        reference.prepare (rate);
        auto expected = input;
        reference.process (expected.data(), static_cast<int> (expected.size()));

        ASSERT_EQ (stored.size(), expected.size());
        for (size_t i = 0; i < stored.size(); ++i)
            ASSERT_NEAR (stored[i], expected[i], 1.0e-6f) << i; // flushes at other run boundaries only move values below 1e-8
    }
}

TEST (LufsAudioCapture, NonFiniteSamplesNeitherPoisonTheTruePeakNorTheRing)
{
    for (const auto rate : { 48000.0, 192000.0 })
    {
        LufsAudioCapture capture;
        capture.prepare (rate, 1024, 2);

        juce::AudioBuffer<float> bad (2, 480);
        bad.clear();
        bad.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        bad.setSample (1, 200, std::numeric_limits<float>::infinity());
        bad.setSample (1, 300, 0.25f);
        capture.push (bad);
        EXPECT_NEAR (capture.exchangeTruePeakMax(), 20.0 * std::log10 (0.25), 0.5) << rate;

        pushInBlocks (capture, sig::sine (997.0, rate, static_cast<int> (rate / 4), 0.5), 512);
        EXPECT_NEAR (capture.getTruePeakMax(), 20.0 * std::log10 (0.5), 0.1) << rate;

        capture.push (bad);
        for (const auto& channel : drainCapture (capture))
            for (const auto s : channel)
                ASSERT_TRUE (std::isfinite (s)) << rate;
    }
}

} // namespace
