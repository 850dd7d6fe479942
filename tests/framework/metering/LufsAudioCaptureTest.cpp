#include "framework/metering/KWeightingFilter.h"
#include "framework/metering/LufsAudioCapture.h"
#include "tests/framework/metering/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

using namespace juce::qs::dsp_meter;
namespace sig = qs::test::signals;
using Kind = LufsHop::Kind;
using PlayState = LufsMeasurementControl::PlayState;

/** Pushes `signal` (on both channels, the second one negated) in blocks of `blockSize`. */
void pushInBlocks (LufsAudioCapture& capture, const std::vector<float>& signal, int blockSize)
{
    auto buffer = sig::toBuffer (signal, 2);
    buffer.applyGain (1, 0, buffer.getNumSamples(), -1.0f);

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        capture.push (juce::AudioBuffer<float> (buffer.getArrayOfWritePointers(), 2, start, std::min (blockSize, buffer.getNumSamples() - start)));
}

/** Every record waiting, as the worker takes them. */
std::vector<LufsHop> takeRecords (LufsAudioCapture& capture)
{
    std::vector<LufsHop> records;
    LufsHop r;

    while (capture.pop (r))
        records.push_back (r);

    return records;
}

/** The highest true peak (dBTP) of the shown hops waiting, -120 for none. */
double truePeakOfShownHops (LufsAudioCapture& capture)
{
    auto peak = 0.0f;

    for (const auto& r : takeRecords (capture))
        if (r.kind == Kind::shown)
            peak = std::max (peak, r.truePeak);

    return 20.0 * std::log10 (std::max (static_cast<double> (peak), 1.0e-6));
}

TEST (LufsAudioCapture, OversamplesEveryRateBelowThe192kHzClassAndAcceptsAnyRate)
{
    const std::pair<double, int> cases[] = { { 1234.5678, 4 }, { 8000.0, 4 }, { 44100.0, 4 }, { 48000.0, 4 }, { 96000.0, 4 },
                                             { 128000.0, 4 }, { 128000.5, 1 }, { 176400.0, 1 }, { 192000.0, 1 }, { 1234567.8, 1 } };

    for (const auto& [rate, factor] : cases)
    {
        LufsAudioCapture capture;
        capture.prepare (rate, 512, 2);
        EXPECT_EQ (capture.getOversamplingFactor(), factor) << rate;

        // A half-scale tone in any block size reads about -6 dBTP, never more than a little above. Whole
        // periods of it (73 samples are 10), so that it goes on without a step where it is pushed again.
        const auto tone = sig::sine (1.0 / 7.3, 1.0, 73 * ((std::max (3000, 2 * capture.getHopLength()) + 72) / 73), 0.5);
        pushInBlocks (capture, tone, 1);
        pushInBlocks (capture, tone, 16384);
        const auto truePeak = truePeakOfShownHops (capture);
        EXPECT_LE (truePeak, -6.0 + 0.2) << rate;
        EXPECT_GE (truePeak, -6.0 - 0.8) << rate;
    }

    // A rate that is no rate measures nothing, and takes any block.
    for (const auto rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        LufsAudioCapture capture;
        capture.prepare (rate, 512, 2);
        pushInBlocks (capture, sig::sine (1.0 / 7.3, 1.0, 3000, 0.5), 1000);

        for (const auto& r : takeRecords (capture))
            EXPECT_EQ (r.kind, Kind::restart) << rate;
    }
}

TEST (LufsAudioCapture, SilenceLeavesTheTruePeakAtTheFloor)
{
    LufsAudioCapture capture;
    capture.prepare (48000.0, 2048, 2);
    pushInBlocks (capture, std::vector<float> (9600, 0.0f), 480);

    juce::AudioBuffer<float> silent (2, 4800);
    silent.clear();
    capture.push (silent);

    EXPECT_EQ (truePeakOfShownHops (capture), -120.0);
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
        takeRecords (capture);

        pushInBlocks (capture, part (1), 1000); // blocks shorter than the oversampler's size
        pushInBlocks (capture, part (2), 3000); // and longer ones, fed in pieces

        const auto truePeak = truePeakOfShownHops (capture);

        if (capture.getOversamplingFactor() > 1)
            EXPECT_NEAR (truePeak, 20.0 * std::log10 (amplitude), 0.3) << rate;
        else
            EXPECT_NEAR (truePeak, sampleCrestDb, 0.01) << rate; // no oversampling at 192 kHz
    }
}

// Each hop carries the energy of the K-weighted audio, weighted continuously across blocks of any
// size (also far beyond the prepared one): the same as one filter run over the whole signal.
TEST (LufsAudioCapture, EachHopCarriesTheEnergyOfTheContinuouslyWeightedAudio)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        const auto hop = static_cast<int> (rate / 10);
        const auto input = sig::noise (7 * hop, 0.5, 3);

        auto expected = input;
        KWeightingFilter reference;
        reference.prepare (rate);
        reference.process (expected.data(), static_cast<int> (expected.size()));

        for (const auto blockSize : { 1, 997, 1531, 100000 })
        {
            LufsAudioCapture capture;
            capture.prepare (rate, 1024, 2);
            pushInBlocks (capture, input, blockSize);

            auto k = 0;

            for (const auto& r : takeRecords (capture))
            {
                if (r.kind != Kind::shown)
                    continue;

                auto e = 0.0;
                for (int i = k * hop; i < (k + 1) * hop; ++i)
                    e += static_cast<double> (expected[static_cast<size_t> (i)]) * expected[static_cast<size_t> (i)];

                ASSERT_EQ (r.numSamples, hop);
                EXPECT_NEAR (r.energy[0], e, 1.0e-4 * e) << rate << ", " << blockSize << " blocks, hop " << k;
                EXPECT_NEAR (r.energy[1], e, 1.0e-4 * e) << rate << ", " << blockSize << " blocks, hop " << k;
                ++k;
            }

            EXPECT_EQ (k, 7) << blockSize;
        }
    }
}

// A NaN sample is measured as silence, an infinity at the sample limit (+120 dBTP); neither poisons the
// true peak or the energies of the hops after it.
TEST (LufsAudioCapture, NaNCountsAsSilenceAndInfinitiesAsTheSampleLimit)
{
    for (const auto rate : { 48000.0, 192000.0 })
    {
        LufsAudioCapture capture;
        capture.prepare (rate, 1024, 2);

        juce::AudioBuffer<float> bad (2, static_cast<int> (rate / 10));
        bad.clear();
        bad.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        bad.setSample (1, 300, 0.25f);
        capture.push (bad);
        EXPECT_NEAR (truePeakOfShownHops (capture), 20.0 * std::log10 (0.25), 0.5) << rate;

        bad.setSample (1, 200, -std::numeric_limits<float>::infinity());
        capture.push (bad);
        EXPECT_NEAR (truePeakOfShownHops (capture), 120.0, 1.0e-3) << rate;

        pushInBlocks (capture, sig::sine (997.0, rate, static_cast<int> (rate / 4), 0.5), 512);
        capture.push (bad);

        for (const auto& r : takeRecords (capture))
            EXPECT_TRUE (std::isfinite (r.energy[0]) && std::isfinite (r.energy[1]) && std::isfinite (r.truePeak)) << rate;
    }
}

// A worker late by four seconds (and two blocks of the prepared size) loses nothing, at every rate a
// host or a validator uses and every block size up to 16384: both grids' hops fit.
TEST (LufsAudioCapture, TheFifoHoldsFourSecondsAndTwoBlocksOfBothGridsAtEveryRate)
{
    for (const auto rate : { 1234.5678, 8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 1234567.8 })
    {
        for (const auto blockSize : { 1, 512, 16384 })
        {
            LufsAudioCapture capture;
            capture.prepare (rate, blockSize, 2);
            const auto hops = std::ceil ((4.0 * rate + 2.0 * blockSize) / capture.getHopLength());
            EXPECT_GE (capture.getCapacity(), 2.0 * hops) << rate << " Hz, " << blockSize;
        }
    }
}

//==================================================================================================
// The measured grid: only what the control word measures, restarted by a new reset count, carried
// on across a pause; PLAYING samples timed, the hop in progress visible.

TEST (LufsAudioCapture, TheMeasuredGridTakesTheMeasuredBlocksOnlyAndTimesThePlayedOnes)
{
    constexpr double rate = 48000.0;
    constexpr int hop = 4800;
    LufsMeasurementControl control;
    LufsAudioCapture capture;
    capture.setControl (&control);
    capture.prepare (rate, 512, 2);
    takeRecords (capture);

    const auto push = [&] (int samples)
    {
        juce::AudioBuffer<float> block (2, samples);
        block.clear();
        capture.push (block);
    };

    const auto measured = [&]
    {
        std::vector<LufsHop> m;

        for (const auto& r : takeRecords (capture))
            if (r.kind != Kind::shown)
                m.push_back (r);

        return m;
    };

    // READY: measured, not timed.
    push (hop + 100);
    auto m = measured();
    ASSERT_EQ (m.size(), 1u);
    EXPECT_EQ (m[0].kind, Kind::measured);
    EXPECT_EQ (m[0].timedSamples, 0);

    // PLAYING starts a measurement: the grid restarts at the block's first sample.
    control.requestPlayState (PlayState::PLAYING);
    push (3000);
    EXPECT_EQ (capture.getTimedInProgress() & 0xffffffffu, 3000u);
    m = measured();
    ASSERT_EQ (m.size(), 1u);
    EXPECT_EQ (m[0].kind, Kind::restart);
    EXPECT_EQ (m[0].resetCount, control.snapshot().resetCount);

    // A pause cuts its blocks out; the hop goes on after it.
    control.requestPlayState (PlayState::PAUSED);
    push (10 * hop);
    EXPECT_TRUE (measured().empty());
    EXPECT_EQ (capture.getTimedInProgress() & 0xffffffffu, 3000u);

    control.requestPlayState (PlayState::PLAYING);
    push (hop);
    m = measured();
    ASSERT_EQ (m.size(), 1u);
    EXPECT_EQ (m[0].kind, Kind::measured);
    EXPECT_EQ (m[0].timedSamples, hop);
    EXPECT_EQ (capture.getTimedInProgress() & 0xffffffffu, 3000u);
    EXPECT_EQ (capture.getTimedInProgress() >> 32, m[0].serialAfter) << "the hop in progress follows that record";

    // A reset starts the grid again from the next block; the hop in progress is gone.
    control.resetMeasurement();
    push (1);
    m = measured();
    ASSERT_EQ (m.size(), 1u);
    EXPECT_EQ (m[0].kind, Kind::restart);
    EXPECT_EQ (capture.getTimedInProgress() & 0xffffffffu, 1u);
}

TEST (LufsAudioCapture, RecordsWithoutRoomBecomeOneGapThatKeepsTheirPeaksAndComesRightAfterTheRecordsBeforeIt)
{
    constexpr double rate = 48000.0;
    LufsMeasurementControl control;
    LufsAudioCapture capture;
    capture.setControl (&control);
    capture.prepare (rate, 512, 2);
    takeRecords (capture);
    const auto capacity = capture.getCapacity();

    // Far more than the FIFO holds, with a loud click late in it.
    const auto seconds = 10;
    auto audio = sig::toBuffer (std::vector<float> (static_cast<size_t> (seconds * rate), 0.01f), 2);
    audio.setSample (1, static_cast<int> (9.5 * rate), -0.9f);

    for (int start = 0; start < audio.getNumSamples(); start += 512)
        capture.push (juce::AudioBuffer<float> (audio.getArrayOfWritePointers(), 2, start, std::min (512, audio.getNumSamples() - start)));

    EXPECT_EQ (capture.getNumReady(), capacity);
    EXPECT_LT (capture.getFreeSpace(), 4800); // no record fits

    // No more audio: the worker takes the records and then the gap.
    auto kept = takeRecords (capture);
    ASSERT_EQ (kept.size(), static_cast<size_t> (capacity) + 1);
    const auto gap = kept.back();
    kept.pop_back();

    EXPECT_EQ (gap.kind, Kind::gap);
    EXPECT_NEAR (gap.truePeak, 0.9f, 0.01f);
    EXPECT_TRUE (gap.measuredLost);
    EXPECT_NEAR (gap.measuredTruePeak, 0.9f, 0.01f);

    // Every shown sample is in a record that was kept, in the gap, or in the hop in progress.
    std::int64_t shown = 0;
    for (const auto& r : kept)
        shown += r.kind == Kind::shown ? r.numSamples : 0;

    EXPECT_EQ (shown + gap.numSamples + audio.getNumSamples() % 4800, audio.getNumSamples());
    EXPECT_GT (gap.numSamples, 5 * static_cast<std::int64_t> (rate)); // at most four and a bit seconds fit
}

} // namespace
