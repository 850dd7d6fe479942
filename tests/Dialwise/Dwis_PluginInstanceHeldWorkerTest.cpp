// The main plug-in's own input reads the figures of its audio, whenever its worker runs: the real
// processor, its own pipelines and its worker thread, held still (switched off) while the host goes
// on calling it with paced blocks, then let go.

#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{

using Kinds = juce::qs::dsp_meter::MeterKindBits;
using PlayState = juce::qs::dsp_meter::lufs::LufsPlayState;
using qs::test::setNa;

constexpr double heldOwnRate = 48000.0;
constexpr double heldOwnLead = 3.0, heldOwnTail = 1.0; // seconds around the hold

/** What the screens read of the own input once the programme is through: figures that do not depend
    on when the worker published. */
struct OwnFigures
{
    juce::qs::dsp_meter::MData_LUFS loudness;
    juce::qs::dsp_meter::MData_LEVEL levels;
};

/** The -20 dBFS 997 Hz tone, L = R; inside the hold a 10 ms burst at +2 dBFS a third of the way in and
    the tone at -8 dBFS for its second half. */
float heldOwnSample (std::int64_t n, double holdSeconds)
{
    const auto t = static_cast<double> (n) / heldOwnRate;
    const auto inHold = t - heldOwnLead;
    const auto db = inHold >= holdSeconds / 3.0 && inHold < holdSeconds / 3.0 + 0.01 ? 2.0
                  : inHold >= holdSeconds / 2.0 && inHold < holdSeconds ? -8.0 : -20.0;
    return static_cast<float> (std::pow (10.0, db / 20.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * t));
}

/** Plays the programme through a main plug-in whose left screen shows its own loudness (PLAYING) and
    whose right screen its own levels, with its real worker: while it is not held the host waits,
    every 20 ms of audio, until the worker has taken what waits. */
OwnFigures playThroughOwnInput (int blockSize, double holdSeconds, bool holdIt)
{
    qs::test::QuietProcessor processor;
    processor.prepareToPlay (heldOwnRate, blockSize);

    // Loudness S on the left (its entry 416), levels on the right (its first meter's entry 408).
    qs::test::showScreenType (processor, 0, 5);
    setNa (processor, 416, qs::test::ownEntry (processor));
    processor.setScreenMeterSource (Kinds::loudness, 0, 0, false);
    qs::test::showScreenType (processor, 1, 4);
    setNa (processor, 408, qs::test::ownEntry (processor));
    processor.setScreenMeterSource (Kinds::levels, 1, 0, false);
    setNa (processor, 369, static_cast<int> (PlayState::PLAYING));

    auto& worker = processor.getMeterWorker();
    auto& loudness = processor.getLufsPipeline (0);
    auto& levels = processor.getLevelPipeline();
    const auto tookEverything = [&] { return loudness.hopsWaiting() == 0 && levels.hopsWaiting() == 0; };
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return loudness.engine().getPlayState() == PlayState::PLAYING; }, 60000));

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const auto holdFrom = static_cast<std::int64_t> (heldOwnLead * heldOwnRate);
    const auto holdTo = holdFrom + static_cast<std::int64_t> (holdSeconds * heldOwnRate);
    const auto total = holdTo + static_cast<std::int64_t> (heldOwnTail * heldOwnRate);
    std::int64_t sinceWait = 0;

    for (std::int64_t position = 0; position < total; position += blockSize)
    {
        const auto held = holdIt && position >= holdFrom && position < holdTo;

        if (held && worker.isEnabled())
            worker.setEnabled (false);

        if (! held && ! worker.isEnabled())
        {
            worker.setEnabled (true);
            worker.wake();
        }

        for (int i = 0; i < blockSize; ++i)
            block.setSample (0, i, heldOwnSample (position + i, holdSeconds));

        block.copyFrom (1, 0, block, 0, 0, blockSize);
        processor.processBlock (block, midi);
        sinceWait += blockSize;

        if (! held && sinceWait >= 0.02 * heldOwnRate)
        {
            EXPECT_TRUE (qs::test::pumpMessagesUntil (tookEverything, 60000));
            sinceWait = 0;
        }
    }

    // Everything taken, then whole passes published after it.
    EXPECT_TRUE (qs::test::pumpMessagesUntil (tookEverything, 60000));
    const auto passes = worker.getPassesCompleted();
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return worker.getPassesCompleted() >= passes + 2; }, 60000));

    OwnFigures f;
    loudness.readForCallingThread (f.loudness);
    levels.readForCallingThread (f.levels);
    processor.releaseResources();
    qs::test::pumpPendingMessages();
    return f;
}

struct OwnHeldCase
{
    int blockSize;
    double holdSeconds;
};

class DialwiseOwnInputHeldWorkerThreaded : public ::testing::TestWithParam<OwnHeldCase>
{
};

TEST_P (DialwiseOwnInputHeldWorkerThreaded, OnceLetGoItsFiguresAreThoseOfAnUndisturbedRun)
{
    const auto c = GetParam();
    const auto undisturbed = playThroughOwnInput (c.blockSize, c.holdSeconds, false);
    const auto held = playThroughOwnInput (c.blockSize, c.holdSeconds, true);

    const auto& u = undisturbed.loudness;
    const auto& h = held.loudness;
    ASSERT_GT (u.truePeakMax, 1.9f); // the burst was measured
    ASSERT_EQ (undisturbed.levels.clip[0], 1);

    EXPECT_NEAR (h.integrated, u.integrated, 0.01f);
    EXPECT_NEAR (h.loudnessRange, u.loudnessRange, 0.01f);
    EXPECT_NEAR (h.momentaryMax, u.momentaryMax, 0.01f);
    EXPECT_EQ (h.truePeakMax, u.truePeakMax);
    EXPECT_EQ (h.shortTermAboveMax, u.shortTermAboveMax);
    EXPECT_EQ (h.measuredTime, u.measuredTime);
    EXPECT_EQ (held.levels.max, undisturbed.levels.max);
    EXPECT_EQ (held.levels.clip, undisturbed.levels.clip);
}

INSTANTIATE_TEST_SUITE_P (BlocksAndHolds, DialwiseOwnInputHeldWorkerThreaded,
                          ::testing::Values (OwnHeldCase { 64, 0.5 }, OwnHeldCase { 1024, 0.5 }, OwnHeldCase { 1024, 2.0 },
                                             OwnHeldCase { 4800, 2.0 }),
                          [] (const auto& info)
                          {
                              return std::to_string (info.param.blockSize) + "_held" + std::to_string (static_cast<int> (info.param.holdSeconds * 1000.0)) + "ms";
                          });

} // namespace
