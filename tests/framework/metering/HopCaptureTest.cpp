// The hand-over of a hop capture between a real audio thread and a real worker: the audio thread pushes
// faster than the worker takes, so that the FIFO fills, gaps begin and grow while the worker takes
// them; once the audio thread has stopped, the worker takes what is left, the last gap too. Nothing is
// lost, nothing is taken twice, and everything arrives in order.

#include "framework/metering/LevelHopCapture.h"
#include "framework/metering/LufsAudioCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{

using namespace juce::qs::dsp_meter;

/** Runs `push (block index)` for `numBlocks` blocks on an audio thread while this thread, as the
    worker, takes in rounds: each waits until the audio thread has pushed more than the FIFO holds
    (`recordsPerBlock` records a block) since the round before found nothing left, so that a gap has
    begun, then takes everything while the audio thread goes on folding into that gap. The last
    stretch is not taken until the audio thread has stopped, so that it ends in a gap with no push
    after it. Returns every record taken. */
template <typename Capture, typename Record, typename Push>
std::vector<Record> pushWhileTakingGaps (Capture& capture, int numBlocks, int recordsPerBlock, Push&& push)
{
    std::atomic<int> pushed { 0 };
    std::vector<Record> taken;
    Record r;

    std::thread audio ([&]
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            push (b);
            pushed.fetch_add (1, std::memory_order_acq_rel);
        }
    });

    // Blocks after the one in progress when a round ended that make more records than the FIFO holds.
    const auto overflowingBlocks = capture.getCapacity() / recordsPerBlock + 2;

    for (auto mark = 0; mark + 2 * overflowingBlocks <= numBlocks;)
    {
        while (pushed.load (std::memory_order_acquire) < mark + overflowingBlocks)
            std::this_thread::yield();

        while (capture.pop (r))
            taken.push_back (r);

        mark = pushed.load (std::memory_order_acquire);
    }

    audio.join();

    // No more audio comes: what waits, the gap included, is still handed over.
    while (capture.pop (r))
        taken.push_back (r);

    return taken;
}

TEST (HopCaptureThreaded, GapsTakenWhileTheAudioThreadFoldsIntoThemLoseNothingAndCountNothingTwice)
{
    // 100-sample hops; every sample of hop i is (i + 1) / 10000, so that a record tells which hops it
    // holds: a hop its index by its peak, a gap its last hop by its peak and their number by its samples.
    constexpr double rate = 6000.0;
    constexpr int hop = 100, blockSize = 700, numBlocks = 4000;
    constexpr float step = 1.0e-4f;

    LevelHopCapture capture (1000.0 / 60.0, false);
    capture.prepare (rate, blockSize, 1);
    ASSERT_EQ (capture.getHopLength(), hop);

    juce::AudioBuffer<float> block (1, blockSize);
    std::int64_t position = 0;

    const auto records = pushWhileTakingGaps<LevelHopCapture, LevelHop> (capture, numBlocks, blockSize / hop, [&] (int)
    {
        for (int i = 0; i < blockSize; ++i, ++position)
            block.setSample (0, i, static_cast<float> (position / hop + 1) * step);

        capture.push (block);
    });

    const auto lastHop = [&] (const LevelHop& h) { return static_cast<std::int64_t> (std::lround (h.peak[0] / step)) - 1; };
    const auto numHops = static_cast<std::int64_t> (numBlocks) * blockSize / hop;
    const auto firstOver = static_cast<std::int64_t> (1.0f / step); // hops from here on peak above full scale
    std::int64_t next = 0, gaps = 0;

    for (const auto& h : records)
    {
        const auto count = h.gap ? h.lostSamples / hop : 1;
        const auto last = lastHop (h);
        ASSERT_EQ (last - count + 1, next) << "record " << &h - records.data() << (h.gap ? ", a gap" : "");

        if (h.gap)
        {
            ++gaps;
            ASSERT_EQ (h.lostSamples % hop, 0);
            const auto overs = std::max<std::int64_t> (0, last + 1 - std::max (firstOver, next));
            EXPECT_EQ (h.overHops[0], static_cast<std::uint32_t> (overs));
        }

        next = last + 1;
    }

    EXPECT_EQ (next, numHops);
    EXPECT_GT (gaps, 0);
}

TEST (HopCaptureThreaded, LoudnessGapsTakenWhileTheAudioThreadFoldsIntoThemKeepEveryShownSampleOnce)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 4800, numBlocks = 300, hop = 4800;

    LufsMeasurementControl control;
    LufsAudioCapture capture;
    capture.setControl (&control);
    capture.prepare (rate, blockSize, 2);

    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    block.setSample (0, 100, 0.5f);

    // Each block completes a hop of both grids: two records.
    const auto records = pushWhileTakingGaps<LufsAudioCapture, LufsHop> (capture, numBlocks, 2, [&] (int b)
    {
        // The last block clips: its peak is in the last gap, which only the worker's take hands over.
        block.setSample (1, 200, b == numBlocks - 1 ? 1.5f : 0.25f);
        capture.push (block);
    });

    std::int64_t shown = 0, gaps = 0;
    auto highest = 0.0f;

    for (const auto& r : records)
    {
        if (r.kind == LufsHop::Kind::shown || r.kind == LufsHop::Kind::gap)
        {
            shown += r.numSamples;
            highest = std::max (highest, r.truePeak);
        }

        gaps += r.kind == LufsHop::Kind::gap ? 1 : 0;
    }

    EXPECT_EQ (shown, static_cast<std::int64_t> (numBlocks) * hop);
    EXPECT_GT (gaps, 0);
    EXPECT_GE (highest, 1.5f);
}

} // namespace
