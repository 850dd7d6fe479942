#include "framework/metering/AudioCapture.h"
#include "framework/metering/LevelHopCapture.h"
#include "framework/metering/LufsAudioCapture.h"
#include "framework/metering/OverlapFrameProvider.h"
#include "tests/framework/metering/CaptureTestHelpers.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace
{

using namespace juce::qs::dsp_meter;
using qs::test::CountingTarget;
using qs::test::drainCapture;
using qs::test::rampBlock;
namespace sig = qs::test::signals;

TEST (AudioCapture, ABlockThatDoesNotFitIsDroppedWholeAndSoIsEveryBlockUntilTheWorkerHasCaughtUp)
{
    AudioCapture capture;
    capture.prepare (101, 2);
    CountingTarget target;
    capture.dataReadyCallback().setTarget (&target);
    ASSERT_EQ (capture.getCapacity(), 100);

    capture.push (rampBlock (0, 60));
    capture.push (rampBlock (60, 60)); // does not fit: dropped whole
    EXPECT_EQ (capture.getNumReady(), 60);
    EXPECT_EQ (capture.getFreeSpace(), 0);
    EXPECT_EQ (target.count(), 2); // the overflow wakes the worker too

    capture.push (rampBlock (120, 5)); // would fit, but follows the hole
    EXPECT_EQ (capture.getNumReady(), 60);

    // The worker takes the whole hops from before the hole; only then are the rest and the hole gone.
    const auto hop = 25;
    EXPECT_FALSE (capture.restartAfterOverflow (hop));
    capture.getFifo().finishedRead (50);
    EXPECT_TRUE (capture.restartAfterOverflow (hop));
    EXPECT_EQ (capture.getNumReady(), 0);
    EXPECT_FALSE (capture.restartAfterOverflow (hop));

    capture.push (rampBlock (125, 30));
    const auto stored = drainCapture (capture);
    ASSERT_EQ (stored[1].size(), 30u);

    for (int i = 0; i < 30; ++i)
        ASSERT_EQ (stored[1][static_cast<size_t> (i)], sig::rampValue (125 + i, 1)) << i;
}

// A host may give blocks larger than it announced. Such a block is taken in pieces of the announced
// size for as long as they fit, so that the ring never stays empty for being too small; the pieces
// that do not fit are a hole, after which the capture waits for the worker as after any drop.
TEST (AudioCapture, ABlockLargerThanAnnouncedIsTakenInPiecesAsFarAsTheyFitAndTheRestIsAHole)
{
    AudioCapture capture;
    capture.prepare (101, 2, 30);
    CountingTarget target;
    capture.dataReadyCallback().setTarget (&target);
    ASSERT_EQ (capture.getPieceLength(), 30);

    capture.push (rampBlock (0, 10));
    capture.push (rampBlock (10, 250)); // 30 + 30 + 30 fit beside the 10 waiting; the rest does not
    EXPECT_EQ (capture.getNumReady(), 100);
    EXPECT_EQ (capture.getFreeSpace(), 0);
    EXPECT_EQ (target.count(), 2);

    const auto stored = drainCapture (capture);
    ASSERT_EQ (stored[0].size(), 100u);

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (stored[0][static_cast<size_t> (i)], sig::rampValue (i, 0)) << i;

    // The hole is behind what was stored: nothing joins it until the worker has caught up.
    capture.push (rampBlock (260, 5));
    EXPECT_EQ (capture.getNumReady(), 0);
    EXPECT_TRUE (capture.restartAfterOverflow (25));

    // A block larger than the whole ring, into an empty ring: the pieces fill it.
    capture.push (rampBlock (1000, 1000));
    EXPECT_EQ (capture.getNumReady(), 90);
    EXPECT_EQ (drainCapture (capture)[1][89], sig::rampValue (1089, 1));

    // A block of up to a piece that does not fit still goes whole.
    EXPECT_TRUE (capture.restartAfterOverflow (25));
    capture.push (rampBlock (0, 80));
    capture.push (rampBlock (80, 30));
    EXPECT_EQ (capture.getNumReady(), 80);
}

TEST (AudioCapture, SignalsAfterTheSamplesAreCommitted)
{
    AudioCapture capture;
    capture.prepare (1000, 2);
    CountingTarget target (&capture);
    capture.dataReadyCallback().setTarget (&target);

    capture.push (rampBlock (0, 123));
    EXPECT_EQ (target.readyAtLastSignal, 123);
}

TEST (AudioCapture, APushWithoutCallbackTargetStoresTheBlockAndDoesNotThrow)
{
    AudioCapture capture;
    capture.prepare (1000, 2);
    EXPECT_NO_THROW (capture.push (rampBlock (0, 100)));

    CountingTarget target;
    capture.dataReadyCallback().setTarget (&target);
    capture.push (rampBlock (100, 100));
    capture.dataReadyCallback().clear();
    EXPECT_NO_THROW (capture.push (rampBlock (200, 100)));

    EXPECT_EQ (target.count(), 1);
    EXPECT_EQ (capture.getNumReady(), 300);
}

TEST (AudioCapture, SilentBlocksAreStoredAsZerosAndMissingChannelsStaySilent)
{
    AudioCapture capture;
    capture.prepare (1000, 2);

    capture.push (rampBlock (0, 50));
    juce::AudioBuffer<float> silent (2, 30);
    silent.clear();
    capture.push (silent);
    capture.push (rampBlock (80, 20, 1)); // mono block into a stereo capture

    const auto stored = drainCapture (capture);
    ASSERT_EQ (stored[0].size(), 100u);

    for (int i = 0; i < 100; ++i)
    {
        const auto n = static_cast<size_t> (i);
        const auto inSilence = i >= 50 && i < 80;
        EXPECT_EQ (stored[0][n], inSilence ? 0.0f : sig::rampValue (i, 0)) << i;
        EXPECT_EQ (stored[1][n], i < 50 ? sig::rampValue (i, 1) : 0.0f) << i;
    }
}

TEST (AudioCapture, PullTakesExactlyOneHopWhenOneIsWaiting)
{
    AudioCapture capture;
    capture.prepare (captureSizeFor (512, 14400), 2);
    auto provider = OverlapFrameProvider::milliseconds (300.0, 1000.0 / 60.0);
    provider.prepare (48000.0, 512, 2);

    EXPECT_FALSE (pullFramesFromCapture (capture, provider));
    capture.push (rampBlock (0, 799));
    EXPECT_FALSE (pullFramesFromCapture (capture, provider));
    capture.push (rampBlock (799, 1700));
    EXPECT_EQ (capture.getNumReady(), 2499);

    for (int hop = 0; hop < 3; ++hop)
        EXPECT_TRUE (pullFramesFromCapture (capture, provider));

    EXPECT_FALSE (pullFramesFromCapture (capture, provider));
    EXPECT_EQ (capture.getNumReady(), 99);
}

TEST (AudioCapture, AnUnpreparedProviderNeverPulls)
{
    AudioCapture capture;
    capture.prepare (1000, 2);
    capture.push (rampBlock (0, 900));
    auto provider = OverlapFrameProvider::milliseconds (300.0, 1000.0 / 60.0);
    EXPECT_EQ (provider.getHopLength(), -1);
    EXPECT_FALSE (pullFramesFromCapture (capture, provider));
}

TEST (AudioCapture, CaptureSizeHoldsTwoBlocksAndAFrame)
{
    EXPECT_EQ (captureSizeFor (8192, 14400), 2 * 8192 + 14400 + 1);
    EXPECT_GE (captureSizeFor (0, 0), 2);
}

/** Every capture kind, at every rate, pushes blocks of any size (also past the oversampler's block
    size, and into a full FIFO) without a single heap allocation. */
class CapturePushAllocation : public ::testing::TestWithParam<double>
{
};

TEST_P (CapturePushAllocation, PushesAllocateNothing)
{
    const auto rate = GetParam();
    const auto blockSize = 512;

    AudioCapture raw;
    LevelHopCapture levels (1000.0 / 60.0, false), kMeter (1000.0 / 60.0, true);
    LufsAudioCapture loudness;
    LufsMeasurementControl control;
    loudness.setControl (&control);

    raw.prepare (captureSizeFor (blockSize, 4096), 2);
    levels.prepare (rate, blockSize, 2);
    kMeter.prepare (rate, blockSize, 2);
    loudness.prepare (rate, blockSize, 2);

    // What the worker does: takes everything waiting.
    LevelHop levelHop;
    LufsHop lufsHop;
    const std::pair<MeterCapture*, std::function<void()>> captures[] {
        { &raw, [&] { raw.getFifo().finishedRead (raw.getNumReady()); } },
        { &levels, [&] { while (levels.pop (levelHop)) {} } },
        { &kMeter, [&] { while (kMeter.pop (levelHop)) {} } },
        { &loudness, [&] { while (loudness.pop (lufsHop)) {} } },
    };

    CountingTarget target;
    const auto signal = sig::toBuffer (sig::noise (3000, 0.9, 11), 2);
    juce::AudioBuffer<float> silent (2, 300);
    silent.clear();

    for (const auto& [capture, drain] : captures)
        capture->dataReadyCallback().setTarget (&target);

    std::vector<juce::AudioBuffer<float>> blocks;
    for (const auto size : { 1, 7, 441, 512, 3000 })
        blocks.emplace_back (const_cast<float* const*> (signal.getArrayOfReadPointers()), 2, size);
    blocks.push_back (silent);

    const qs::test::AllocationCounter counter;

    for (int round = 0; round < 4; ++round)
    {
        for (const auto& [capture, drain] : captures)
        {
            // Once into a FIFO with room, once into a full one (gap records, dropped blocks).
            for (int fill = 0; fill < 400; ++fill)
                for (const auto& block : blocks)
                    capture->push (block);

            // Play and pause in between: the loudness capture's grids restart without allocating.
            control.requestPlayState (round % 2 == 0 ? LufsMeasurementControl::PlayState::PLAYING : LufsMeasurementControl::PlayState::PAUSED);
            drain();
        }
    }

    EXPECT_EQ (counter.count(), 0u);
    EXPECT_GT (target.count(), 0);
}

INSTANTIATE_TEST_SUITE_P (Rates, CapturePushAllocation, ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0));

} // namespace
