#include "framework/metering/KWeightingFilter.h"
#include "framework/metering/LevelHopCapture.h"
#include "tests/framework/metering/CaptureTestHelpers.h"
#include "tests/framework/metering/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

using namespace juce::qs::dsp_meter;
namespace sig = qs::test::signals;

constexpr double hopMs = 1000.0 / 60.0;
constexpr double rate = 48000.0;
constexpr int hop = 800;

/** Every record waiting, as the worker takes them. */
std::vector<LevelHop> takeRecords (LevelHopCapture& capture)
{
    std::vector<LevelHop> records;
    LevelHop r;

    while (capture.pop (r))
        records.push_back (r);

    return records;
}

/** Pushes `audio` in blocks of `blockSize`. */
void pushInBlocks (LevelHopCapture& capture, juce::AudioBuffer<float>& audio, int blockSize)
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        capture.push (juce::AudioBuffer<float> (audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                                std::min (blockSize, audio.getNumSamples() - start)));
}

// The hops are the same however the host cuts the stream: peaks exactly, energies (plain and
// K-weighted, continuously across blocks) to rounding, also with blocks far beyond the prepared size.
TEST (LevelHopCapture, EveryBlockSizeGivesTheSameHops)
{
    const auto input = sig::noise (25 * hop + 123, 0.7, 17);
    auto audio = sig::toBuffer (input, 2);
    audio.applyGain (1, 0, audio.getNumSamples(), 0.5f);

    auto weighted = input;
    KWeightingFilter reference;
    reference.prepare (rate);
    reference.process (weighted.data(), static_cast<int> (weighted.size()));

    for (const auto blockSize : { 1, 7, 441, 800, 16384, 100000 })
    {
        LevelHopCapture capture (hopMs, true);
        capture.prepare (rate, 512, 2);
        pushInBlocks (capture, audio, blockSize);
        const auto hops = takeRecords (capture);
        ASSERT_EQ (hops.size(), 25u) << blockSize;

        for (size_t k = 0; k < hops.size(); ++k)
        {
            auto peak = 0.0f;
            auto energy = 0.0, weightedEnergy = 0.0;

            for (auto i = k * hop; i < (k + 1) * hop; ++i)
            {
                peak = std::max (peak, std::abs (input[i]));
                energy += static_cast<double> (input[i]) * input[i];
                weightedEnergy += static_cast<double> (weighted[i]) * weighted[i];
            }

            const auto& h = hops[k];
            EXPECT_EQ (h.numChannels, 2);
            EXPECT_EQ (h.numSamples, hop);
            EXPECT_FALSE (h.gap);
            EXPECT_EQ (h.peak[0], peak) << blockSize << ", hop " << k;
            EXPECT_EQ (h.peak[1], 0.5f * peak) << blockSize << ", hop " << k;
            EXPECT_NEAR (h.energy[0], energy, 1.0e-5 * energy) << blockSize << ", hop " << k;
            EXPECT_NEAR (h.energy[1], 0.25 * energy, 1.0e-5 * energy) << blockSize << ", hop " << k;
            EXPECT_NEAR (h.weightedEnergy[0], weightedEnergy, 1.0e-4 * weightedEnergy) << blockSize << ", hop " << k;
        }
    }
}

TEST (LevelHopCapture, SilentBlocksMissingChannelsAndNaNSamplesAreSilence)
{
    LevelHopCapture capture (hopMs, true);
    capture.prepare (rate, 512, 2);

    auto loud = sig::toBuffer (sig::sine (1000.0, rate, hop, 0.5), 2);
    pushInBlocks (capture, loud, hop);

    juce::AudioBuffer<float> silent (2, hop);
    silent.clear();
    capture.push (silent);

    auto mono = sig::toBuffer (sig::sine (1000.0, rate, hop, 0.5), 1);
    mono.setSample (0, 17, std::numeric_limits<float>::quiet_NaN());
    pushInBlocks (capture, mono, 300);

    // The same hop with silence in place of the NaN sample, from the same filter state.
    LevelHopCapture reference (hopMs, true);
    reference.prepare (rate, 512, 2);
    pushInBlocks (reference, loud, hop);
    reference.push (silent);
    mono.setSample (0, 17, 0.0f);
    pushInBlocks (reference, mono, 300);
    const auto expected = takeRecords (reference);
    ASSERT_EQ (expected.size(), 3u);

    const auto hops = takeRecords (capture);
    ASSERT_EQ (hops.size(), 3u);

    // The tone's weighting still rings into the silent hop; the plain figures are silence.
    EXPECT_EQ (hops[1].peak[0], 0.0f);
    EXPECT_EQ (hops[1].energy[1], 0.0);
    EXPECT_GT (hops[1].weightedEnergy[0], 0.0);

    EXPECT_EQ (hops[2].peak[0], expected[2].peak[0]);
    EXPECT_NEAR (hops[2].energy[0], expected[2].energy[0], 1.0e-5 * expected[2].energy[0]);
    EXPECT_EQ (hops[2].weightedEnergy[0], expected[2].weightedEnergy[0]);
    EXPECT_GT (hops[2].energy[0], 0.9 * 0.125 * hop); // the tone's, 0.5² / 2 per sample
    EXPECT_EQ (hops[2].peak[1], 0.0f);
    EXPECT_EQ (hops[2].energy[1], 0.0);
}

// A sample near the float maximum is a peak at its own magnitude (far above full scale) and finite
// energies, plain and K-weighted: its square, beyond single precision, is summed in double precision,
// and the weighting takes it at the sample limit. The hops after it read the tone again.
TEST (LevelHopCapture, HugeFiniteSamplesGiveTheirPeakAndFiniteEnergies)
{
    const auto max = std::numeric_limits<float>::max();

    for (const auto huge : { max, -max, 3.0e38f, -2.5e38f, 1.0e38f, -1.0e38f })
    {
        LevelHopCapture capture (hopMs, true);
        capture.prepare (rate, 512, 2);

        auto audio = sig::toBuffer (sig::sine (1000.0, rate, 30 * hop, 0.5), 2);
        audio.setSample (0, 17, huge);
        audio.setSample (1, 17, huge);
        audio.setSample (1, 18, -huge);
        pushInBlocks (capture, audio, 441);

        const auto hops = takeRecords (capture);
        ASSERT_EQ (hops.size(), 30u);

        for (int c = 0; c < 2; ++c)
        {
            const auto index = static_cast<size_t> (c);
            EXPECT_EQ (hops[0].peak[index], std::abs (huge)) << huge;
            EXPECT_TRUE (std::isfinite (hops[0].energy[index])) << huge;
            EXPECT_NEAR (hops[0].energy[index], (c + 1.0) * static_cast<double> (huge) * huge, 1.0e-6 * static_cast<double> (huge) * huge) << huge;
            EXPECT_TRUE (std::isfinite (hops[0].weightedEnergy[index])) << huge;
            EXPECT_GT (hops[0].weightedEnergy[index], 1.0e12) << huge; // at least the limit's square

            // The filter has rung down from the limit well within 30 hops.
            EXPECT_NEAR (hops.back().energy[index], hops[20].energy[index], 1.0e-3 * hops[20].energy[index]) << huge;
            EXPECT_NEAR (hops.back().weightedEnergy[index], hops[20].weightedEnergy[index], 1.0e-3 * hops[20].weightedEnergy[index]) << huge;
            EXPECT_LT (hops.back().weightedEnergy[index], 2.0 * hops.back().energy[index]) << huge;
        }
    }
}

// With the worker late beyond the FIFO, the hops that find no room fold into one gap record, which the
// worker takes right after the records before it, without waiting for more audio, and ahead of the
// hops after it: their highest peak, their loudest hop, how many of them went above full scale, and
// how many samples they held.
TEST (LevelHopCapture, HopsWithoutRoomBecomeOneGapThatKeepsTheirPeaks)
{
    LevelHopCapture capture (hopMs, false);
    capture.prepare (rate, 512, 2);
    const auto capacity = capture.getCapacity();
    EXPECT_GE (capacity * hop, 4 * static_cast<int> (rate) + 2 * 512);

    // Pushing what getFreeSpace allows never loses a record; one sample more does.
    auto quiet = sig::toBuffer (std::vector<float> (static_cast<size_t> (capacity * hop), 0.1f), 2);
    pushInBlocks (capture, quiet, 512);
    ASSERT_EQ (capture.getNumReady(), capacity);

    auto lost = sig::toBuffer (std::vector<float> (static_cast<size_t> (20 * hop), 0.1f), 2);
    lost.setSample (0, 3 * hop + 5, 1.5f);   // over full scale
    lost.setSample (0, 11 * hop + 9, -1.25f); // and again
    lost.setSample (1, 7 * hop, 0.9f);
    pushInBlocks (capture, lost, 333);

    // No more audio: the worker takes the records and then the gap.
    auto hops = takeRecords (capture);
    ASSERT_EQ (hops.size(), static_cast<size_t> (capacity) + 1);
    EXPECT_FALSE (hops[static_cast<size_t> (capacity) - 1].gap);
    const auto gap = hops.back();

    auto after = sig::toBuffer (std::vector<float> (static_cast<size_t> (hop), 0.2f), 2);
    pushInBlocks (capture, after, hop);
    hops = takeRecords (capture);
    ASSERT_EQ (hops.size(), 1u);

    EXPECT_TRUE (gap.gap);
    EXPECT_EQ (gap.lostSamples, 20 * hop);
    EXPECT_EQ (gap.numSamples, hop);
    EXPECT_EQ (gap.peak[0], 1.5f);
    EXPECT_EQ (gap.peak[1], 0.9f);
    EXPECT_EQ (gap.overHops[0], 2u);
    EXPECT_EQ (gap.overHops[1], 0u);
    EXPECT_NEAR (gap.energy[0], 1.5 * 1.5 + (hop - 1) * 0.01, 1.0e-3); // its loudest hop
    EXPECT_FALSE (hops[0].gap);
    EXPECT_NEAR (hops[0].peak[0], 0.2f, 1.0e-6f);
}

// A worker late by four seconds (and two blocks of the prepared size) loses nothing, at every rate a
// host or a validator uses and every block size up to 16384.
TEST (LevelHopCapture, TheFifoHoldsFourSecondsAndTwoBlocksAtEveryRate)
{
    for (const auto sampleRate : { 1234.5678, 8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 1234567.8 })
    {
        for (const auto blockSize : { 1, 512, 16384 })
        {
            LevelHopCapture capture (hopMs, false);
            capture.prepare (sampleRate, blockSize, 2);
            const auto held = static_cast<double> (capture.getCapacity()) * capture.getHopLength();
            EXPECT_GE (held, 4.0 * sampleRate + 2.0 * blockSize) << sampleRate << " Hz, " << blockSize;
        }
    }
}

// What the capture holds when the pipeline starts from empty (a registration) goes: the records
// waiting, the hop in progress, the pending gap and records the audio thread still makes of the
// audio before.
TEST (LevelHopCapture, StartingFromEmptyDropsEverythingOfTheAudioBefore)
{
    LevelHopCapture capture (hopMs, false);
    capture.prepare (rate, 512, 2);

    auto before = sig::toBuffer (std::vector<float> (static_cast<size_t> (5 * hop + 400), 0.9f), 2);
    pushInBlocks (capture, before, 512);
    capture.startFromEmpty();
    EXPECT_EQ (capture.getNumReady(), 0);

    auto afterwards = sig::toBuffer (std::vector<float> (static_cast<size_t> (2 * hop), 0.1f), 2);
    pushInBlocks (capture, afterwards, 512);

    const auto hops = takeRecords (capture);
    ASSERT_EQ (hops.size(), 2u);

    for (const auto& h : hops)
        EXPECT_NEAR (h.peak[0], 0.1f, 1.0e-6f);
}

} // namespace
