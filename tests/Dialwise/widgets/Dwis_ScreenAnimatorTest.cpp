/*
 * Checks how long a screen animator counts as busy, what becomes of the callback stored for that
 * period, and when a component animation stops counting as running. Most tests build a rig that
 * gives the animator hand-driven frames and delayed calls, so time moves only when a test advances
 * one of them. The test of a destroyed animator uses the real message loop instead and has to pump
 * it.
 */
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"

#include "tests/shared/kit/ManualFrameSource.h"
#include "tests/support/ManualDelayedCalls.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

struct AnimatorRig
{
    AnimatorRig()
    {
        // The raw pointer is taken before the move because ownership then passes to the animator;
        // `delayed` is for use only while the animator lives.
        auto calls = std::make_unique<qs::test::ManualDelayedCalls>();
        delayed = calls.get();
        animator = std::make_unique<Dwis_ScreenAnimator> (frames, std::move (calls));
    }

    // Declared before `animator`, so it is destroyed after it: members go in reverse order.
    qs::test::ManualFrameSource frames;
    qs::test::ManualDelayedCalls* delayed = nullptr;
    std::unique_ptr<Dwis_ScreenAnimator> animator;
};

TEST (DwisScreenAnimator, BusyPeriodLasts600MsAndDropsItsCallbackUnrun)
{
    AnimatorRig rig;
    int runs = 0;

    EXPECT_FALSE (rig.animator->isBusy());
    rig.animator->startBusyPeriod ([&runs] { ++runs; });
    EXPECT_TRUE (rig.animator->isBusy());

    // 599 ms is still busy and 1 ms more makes 600, which pins the end to the millisecond.
    rig.delayed->advance (599);
    EXPECT_TRUE (rig.animator->isBusy());
    rig.delayed->advance (1);
    EXPECT_FALSE (rig.animator->isBusy());

    // The callback of a period that ran out is gone: running the stored one now does nothing.
    rig.animator->runBusyCallbackNow();
    EXPECT_EQ (runs, 0);
}

TEST (DwisScreenAnimator, StoredCallbackRunsOnceAndANewStartReplacesIt)
{
    AnimatorRig rig;
    int first = 0, second = 0;

    rig.animator->startBusyPeriod ([&first] { ++first; });
    rig.animator->startBusyPeriod ([&second] { ++second; });
    rig.animator->runBusyCallbackNow();
    // The first run used up the stored callback, so this one leaves `second` at 1. Neither run
    // ends the period.
    rig.animator->runBusyCallbackNow();

    EXPECT_EQ (first, 0);
    EXPECT_EQ (second, 1);
    EXPECT_TRUE (rig.animator->isBusy());
}

TEST (DwisScreenAnimator, APeriodStartedDuringAnotherRunsItsFullLength)
{
    AnimatorRig rig;

    rig.animator->startBusyPeriod ({});
    rig.delayed->advance (500);
    rig.animator->startBusyPeriod ({});

    rig.delayed->advance (100); // the first period's end
    EXPECT_TRUE (rig.animator->isBusy());
    // 500 + 100 + 500 = 1100 ms, which is 600 ms after the second start at 500.
    rig.delayed->advance (500);
    EXPECT_FALSE (rig.animator->isBusy());
}

TEST (DwisScreenAnimator, TakingTheBusyFlagClearsIt)
{
    AnimatorRig rig;

    EXPECT_FALSE (rig.animator->takeBusyFlag());
    rig.animator->startBusyPeriod ({});
    EXPECT_TRUE (rig.animator->takeBusyFlag());
    EXPECT_FALSE (rig.animator->isBusy());
    EXPECT_FALSE (rig.animator->takeBusyFlag());
}

TEST (DwisScreenAnimator, APeriodPendingWhenTheAnimatorGoesNeverEnds)
{
    // With the message loop's own delayed calls: the end belongs to the animator, so the sanitizer
    // build sees no access to the animator that went.
    auto animator = std::make_unique<Dwis_ScreenAnimator>();
    animator->startBusyPeriod ({});
    animator.reset();

    // A period started later ends after the first one's end would have run.
    Dwis_ScreenAnimator other;
    other.startBusyPeriod ({});
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&other] { return ! other.isBusy(); }));
}

TEST (DwisScreenAnimator, RunningAnimationsAreSeenUntilTheirCheckRemovesThem)
{
    AnimatorRig rig;
    juce::Component parent, panel;
    parent.setBounds (0, 0, 400, 300);
    parent.addAndMakeVisible (panel);
    panel.setBounds (0, 0, 50, 50);

    EXPECT_FALSE (rig.animator->hasRunningAnimations());
    rig.animator->animateComponent (&panel, { 100, 0, 50, 50 }, 1.0f, 100, false, 0.0, 0.0, 0.0f, true);
    EXPECT_TRUE (rig.animator->hasRunningAnimations());

    // An assertion that stops the test, since the removal check below means something only once
    // the panel has arrived at x = 100.
    ASSERT_TRUE (rig.frames.framesUntil ([&] { return panel.getX() == 100; }));
    rig.frames.frame (16);
    // Called by hand, as this is the check that drops the finished animation.
    rig.animator->timerCallback();
    EXPECT_FALSE (rig.animator->hasRunningAnimations());
}

} // namespace
