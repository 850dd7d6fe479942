/*
 * Drives a frame ticker from a hand-stepped millisecond clock and checks the seconds passed to its
 * callback. Frames reach the callback only between start and stop, and stop also detaches the
 * ticker from its source. The second test covers the smoothing share, which depends on the time
 * passed and not on the number of frames.
 */
#include "Dialwise/widgets/QSDW_FrameTicker.h"
#include "tests/shared/kit/ManualFrameSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (QSDW_FrameTicker, FramesCarryTheTimeSinceTheLastOneAndTheFirstALeadOfAThirtiethOfASecond)
{
    qs::test::ManualFrameSource frames;
    juce::Component component;
    std::vector<double> seen;
    QSDW_FrameTicker ticker (frames, [&] (double dt) { seen.push_back (dt); });

    frames.frame (16);
    EXPECT_TRUE (seen.empty()); // not started

    ticker.start (component);
    frames.frame (16);
    frames.frame (7);

    // The counter wraps at 2^32 ms; the time between frames does not.
    frames.now = 0xFFFFFFF0u;
    // Starting again brings the lead of 1/30 s back. The clock runs from 0xFFFFFFF0 over zero to
    // 0x10, which is still 32 ms.
    ticker.start (component);
    frames.frame (0x20);

    ticker.stop();
    frames.frame (16);

    ASSERT_EQ (seen.size(), 3u);
    EXPECT_NEAR (seen[0], 0.016 + 1.0 / 30.0, 1.0e-9);
    EXPECT_NEAR (seen[1], 0.007, 1.0e-9);
    EXPECT_NEAR (seen[2], 0.032 + 1.0 / 30.0, 1.0e-9);
    EXPECT_FALSE (ticker.isRunning());
    EXPECT_EQ (frames.getNumAttachments(), 0);
}

TEST (QSDW_FrameTicker, ASmoothingStepCoversTheSameWayAtAnyFrameRate)
{
    struct Case
    {
        float share;
        double dt;
        float expected;
    };

    // The part left over is (1 - share) to the power of 60 * dt: at 1/30 s, 0.5 squared leaves
    // 0.25 and covers 0.75.
    for (const auto& c : std::vector<Case> { { 0.5f, 1.0 / 60.0, 0.5f }, { 0.5f, 1.0 / 30.0, 0.75f },
                                             { 0.5f, 1.0 / 120.0, 1.0f - std::sqrt (0.5f) }, { 1.0f / 32.0f, 1.0 / 60.0, 1.0f / 32.0f },
                                             { 0.5f, 0.0, 0.0f }, { 0.5f, -1.0, 0.0f } })
        EXPECT_NEAR (QSDW_FrameTicker::shareAfter (c.share, c.dt), c.expected, 1.0e-6f) << c.share << " " << c.dt;

    // Two frames at 120 Hz move as far as one at 60 Hz.
    const auto half = QSDW_FrameTicker::shareAfter (0.5f, 1.0 / 120.0);
    EXPECT_NEAR (1.0f - (1.0f - half) * (1.0f - half), 0.5f, 1.0e-6f);
}
