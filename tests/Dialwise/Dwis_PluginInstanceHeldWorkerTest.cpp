// The main plug-in's own input reads the figures of its audio, whenever its worker runs: the real
// processor, its own pipelines and its worker thread, held still (switched off) while the host goes
// on calling it with paced blocks, then let go.

#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/framework/metering/HeldWorkerHost.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>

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

    const auto holdFrom = static_cast<std::int64_t> (heldOwnLead * heldOwnRate);
    const auto holdTo = holdFrom + static_cast<std::int64_t> (holdSeconds * heldOwnRate);
    const auto total = holdTo + static_cast<std::int64_t> (heldOwnTail * heldOwnRate);
    juce::MidiBuffer midi;
    qs::test::playWithHeldWorker (worker, [&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); }, blockSize,
                                  heldOwnRate, holdIt ? holdFrom : total, holdIt ? holdTo : total, total,
                                  [holdSeconds] (std::int64_t n) { return heldOwnSample (n, holdSeconds); }, tookEverything);
    qs::test::letTheWorkerCatchUp (worker, tookEverything);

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

//==================================================================================================
// Held longer than the FIFO holds while a clipping burst plays, and then the host calls no more: the
// own meters hold the burst of the audio lost as soon as the worker runs again.

/** The highest of what the own engines' data callbacks receive (the raw record of each publish). */
struct HighestSeen
{
    std::mutex lock;
    float level = -1000.0f, kMeterPeak = -1000.0f, needle = -1000.0f, dorrough = -1000.0f, truePeakMax = -1000.0f;
    int clip = 0;
    std::uint64_t overs = 0;

    static void raise (float& highest, float v) { highest = std::max (highest, v); }
};

/** A screen of the own input: its type, its first entry of the kind and the kind. */
struct OwnScreen
{
    int type;
    int entry;
    Kinds::Mask kind;
};

/** Plays the -20 dBFS tone through a main plug-in whose screens show `left` and `right` of its own
    input and whose left loudness measurement plays, its worker held from 3 s on for `holdSeconds`
    while a 10 ms burst at +5 dBFS plays half a second before the end; then no more blocks. Keeps in
    `seen` the highest of what the own engines publish once the worker runs again. */
void playHeldLongerThanTheFifo (OwnScreen left, OwnScreen right, double holdSeconds, HighestSeen& seen)
{
    constexpr int blockSize = 1024;
    qs::test::QuietProcessor processor;
    processor.prepareToPlay (heldOwnRate, blockSize);

    for (const auto& [side, screen] : { std::pair { 0, left }, std::pair { 1, right } })
    {
        qs::test::showScreenType (processor, side, screen.type);
        setNa (processor, screen.entry, qs::test::ownEntry (processor));
        processor.setScreenMeterSource (screen.kind, side, 0, false);
    }

    setNa (processor, 369, static_cast<int> (PlayState::PLAYING));
    EXPECT_EQ (processor.getRegisteredKinds(), left.kind | right.kind | Kinds::loudness);

    auto& worker = processor.getMeterWorker();
    auto& loudness = processor.getLufsPipeline (0);
    const std::array<juce::qs::dsp_meter::MWorkerPipeline<2>*, 5> pipelines { &loudness, &processor.getLevelPipeline(), &processor.getKmtrPipeline(),
                                                                              &processor.getVuPipeline(), &processor.getDorrPipeline() };
    const auto tookEverything = [&pipelines]
    {
        return std::all_of (pipelines.begin(), pipelines.end(), [] (auto* p) { return p->hopsWaiting() == 0; });
    };
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return loudness.engine().getPlayState() == PlayState::PLAYING; }, 60000));

    const auto sample = [holdSeconds] (std::int64_t n) { return qs::test::toneWithBurstLateInTheHold (n, heldOwnRate, heldOwnLead, holdSeconds); };

    const auto holdFrom = static_cast<std::int64_t> (heldOwnLead * heldOwnRate);
    const auto holdTo = holdFrom + static_cast<std::int64_t> (holdSeconds * heldOwnRate);
    juce::MidiBuffer midi;
    qs::test::playWithHeldWorker (worker, [&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); }, blockSize,
                                  heldOwnRate, holdFrom, holdTo, holdTo, sample, tookEverything);

    // What the own engines publish from now on.
    processor.getLevelPipeline().engine().setDataCallback ([&seen] (const juce::qs::dsp_meter::MData_LEVEL& r, double)
    {
        const std::lock_guard<std::mutex> guard (seen.lock);
        HighestSeen::raise (seen.level, r.level[0]);
        seen.clip = std::max<int> (seen.clip, r.clip[0]);
    });
    processor.getKmtrPipeline().engine().setDataCallback ([&seen] (const auto& r, double)
    {
        const std::lock_guard<std::mutex> guard (seen.lock);
        HighestSeen::raise (seen.kMeterPeak, r.peakMax[1]);
        seen.overs = std::max (seen.overs, r.overCount[1]);
    });
    processor.getVuPipeline().engine().setDataCallback ([&seen] (const auto& r, double)
    {
        const std::lock_guard<std::mutex> guard (seen.lock);
        HighestSeen::raise (seen.needle, r.peakNeedle[0]);
    });
    processor.getDorrPipeline().engine().setDataCallback ([&seen] (const auto& r, double)
    {
        const std::lock_guard<std::mutex> guard (seen.lock);
        HighestSeen::raise (seen.dorrough, r.peak[1]);
    });
    loudness.engine().setDataCallback ([&seen] (const juce::qs::dsp_meter::MData_LUFS& r, double)
    {
        const std::lock_guard<std::mutex> guard (seen.lock);
        HighestSeen::raise (seen.truePeakMax, r.truePeakMax);
    });

    // No more blocks. The worker runs again: it takes what waits, then publishes.
    qs::test::letTheWorkerCatchUp (worker, tookEverything);

    processor.getLevelPipeline().engine().setDataCallback ({});
    processor.getKmtrPipeline().engine().setDataCallback ({});
    processor.getVuPipeline().engine().setDataCallback ({});
    processor.getDorrPipeline().engine().setDataCallback ({});
    loudness.engine().setDataCallback ({});
    processor.releaseResources();
    qs::test::pumpPendingMessages();
}

class DialwiseOwnInputHeldLongerThanItsFifoThreaded : public ::testing::TestWithParam<double>
{
};

TEST_P (DialwiseOwnInputHeldLongerThanItsFifoThreaded, TheOwnMetersHoldThePeaksOfTheAudioLostWithoutMoreBlocks)
{
    const auto hold = GetParam();

    // Levels (right, its first meter's entry 408) and the K-meter (left, 398) in one run, the VU
    // needles (right, the quad screen's first needle 432) and Dorrough (left, 436) in another; the
    // left loudness measurement plays in both.
    HighestSeen levelsAndKMeter, needlesAndDorrough;
    playHeldLongerThanTheFifo ({ 3, 398, Kinds::kMeter }, { 4, 408, Kinds::levels }, hold, levelsAndKMeter);
    playHeldLongerThanTheFifo ({ 15, 436, Kinds::dorrough }, { 14, 432, Kinds::vuNeedles }, hold, needlesAndDorrough);

    EXPECT_NEAR (levelsAndKMeter.level, 5.0f, 0.05f);
    EXPECT_EQ (levelsAndKMeter.clip, 1);
    EXPECT_NEAR (levelsAndKMeter.kMeterPeak, 5.0f + 12.0f, 0.05f); // K-12
    EXPECT_EQ (levelsAndKMeter.overs, 1u);
    EXPECT_NEAR (needlesAndDorrough.needle, 5.0f, 0.05f);
    EXPECT_NEAR (needlesAndDorrough.dorrough, 5.0f, 0.05f);

    for (const auto* run : { &levelsAndKMeter, &needlesAndDorrough })
        EXPECT_NEAR (run->truePeakMax, 5.0f, 0.2f);
}

INSTANTIATE_TEST_SUITE_P (Holds, DialwiseOwnInputHeldLongerThanItsFifoThreaded, ::testing::Values (5.0, 30.0),
                          [] (const auto& info) { return "held" + std::to_string (static_cast<int> (info.param)) + "s"; });

} // namespace
