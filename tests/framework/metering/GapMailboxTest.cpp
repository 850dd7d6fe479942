#include "framework/metering/GapMailbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace
{

using juce::qs::dsp_meter::GapMailbox;

/** A record as the hop captures fold them: a peak that keeps its maximum and a count that adds up. */
struct Lost
{
    float peak = 0.0f;
    std::int64_t samples = 0;
    std::uint32_t generation = 0;

    void beginGap (const Lost& lost) noexcept { *this = lost; }

    void addToGap (const Lost& lost) noexcept
    {
        peak = std::max (peak, lost.peak);
        samples += lost.samples;
    }
};

TEST (GapMailbox, TheWorkerTakesTheGapWithEverythingFoldedIntoItOnce)
{
    GapMailbox<Lost> box;
    Lost out;

    EXPECT_FALSE (box.isPending());
    EXPECT_FALSE (box.addToPending ({ 0.5f, 100 }));
    EXPECT_FALSE (box.tryTake (box.look(), out));

    box.begin ({ 0.5f, 100 });
    EXPECT_TRUE (box.addToPending ({ 1.5f, 100 }));
    EXPECT_TRUE (box.addToPending ({ 0.25f, 50 }));
    EXPECT_TRUE (box.isPending());

    ASSERT_TRUE (box.tryTake (box.look(), out));
    EXPECT_EQ (out.peak, 1.5f);
    EXPECT_EQ (out.samples, 250);
    EXPECT_FALSE (box.isPending());

    // Taken: the audio thread's next loss begins a new gap, which holds nothing of the first.
    EXPECT_FALSE (box.addToPending ({ 0.1f, 10 }));
    box.begin ({ 0.1f, 10 });
    ASSERT_TRUE (box.tryTake (box.look(), out));
    EXPECT_EQ (out.peak, 0.1f);
    EXPECT_EQ (out.samples, 10);
}

// The race of the hand-over, step by step: the worker looks, the audio thread folds more in before the
// worker takes. The take fails (its copy may be torn), the worker looks again and takes it all.
TEST (GapMailbox, ATakeThatTheAudioThreadOvertookFailsAndTheNextTakesTheWholeGap)
{
    GapMailbox<Lost> box;
    Lost out;

    box.begin ({ 0.5f, 100 });
    const auto seen = box.look();
    EXPECT_TRUE (box.addToPending ({ 2.0f, 100 }));
    EXPECT_FALSE (box.tryTake (seen, out));
    EXPECT_TRUE (box.isPending());

    ASSERT_TRUE (box.tryTake (box.look(), out));
    EXPECT_EQ (out.peak, 2.0f);
    EXPECT_EQ (out.samples, 200);

    // A stale look never takes a later gap, even one that begins after the take.
    const auto before = box.look();
    box.begin ({ 0.3f, 7 });
    EXPECT_FALSE (box.tryTake (before, out));
    ASSERT_TRUE (box.tryTake (box.look(), out));
    EXPECT_EQ (out.samples, 7);
}

TEST (GapMailbox, ADiscardedGapIsNeverTakenAndAResetEmptiesTheBox)
{
    GapMailbox<Lost> box;
    Lost out;

    box.begin ({ 0.5f, 100 });
    box.discard();
    EXPECT_FALSE (box.isPending());
    EXPECT_FALSE (box.tryTake (box.look(), out));
    EXPECT_FALSE (box.addToPending ({ 0.5f, 100 }));

    // Discarding a gap that the worker has just taken changes nothing.
    box.begin ({ 0.5f, 100 });
    ASSERT_TRUE (box.tryTake (box.look(), out));
    box.discard();
    EXPECT_FALSE (box.isPending());

    box.begin ({ 0.5f, 100 });
    box.reset();
    EXPECT_FALSE (box.isPending());
    EXPECT_FALSE (box.addToPending ({ 0.5f, 100 }));
}

} // namespace
