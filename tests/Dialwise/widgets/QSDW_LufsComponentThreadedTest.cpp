#include "Dialwise/widgets/QSDW_LufsComponent.h"

#include "tests/Dialwise/widgets/LufsWidgetRig.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

// The nodes manager's reader thread "Qs Meter Mother Thread" runs for real: it takes the node's
// records and ticks the side's loudness updater while the display reads it, and goes on ticking it
// while the display, with no node assigned, lets its values fall by its own response.
TEST (QSDW_LufsComponentThreaded, ReadsANodeAndFallsOnItsOwnWhileTheReaderThreadRuns)
{
    qs::test::LufsWidgetRig rig ("LufsDisplayThreaded");
    auto& w = rig.w();
    rig.routeToNode();
    rig.playNode();
    rig.manager().setReaderEnabled (true);
    ASSERT_TRUE (rig.manager().getWorker().isRunning());

    // The thread makes the passes now; the rig's own pass would be a second writer.
    const auto showsTheNode = [&w] { return std::abs (w.getShownData().momentary + 20.0f) < 0.1f; };
    const auto start = juce::Time::getMillisecondCounter();

    while (! showsTheNode() && juce::Time::getMillisecondCounter() - start < static_cast<juce::uint32> (qs::test::failingWaitMs))
    {
        rig.nodeDriver.run (rig.nodeDriver.samplesFor (0.1), [&rig] (juce::AudioBuffer<float>& b, std::int64_t first)
        {
            qs::test::ToneSequence { 1000.0, { { -20.0, 1.0e6 } } }.fill (b, first, rig.sampleRate);
        });
        rig.engineClock.advance (0.1);
        rig.frames.frame (17);
    }

    ASSERT_TRUE (showsTheNode()) << w.getShownData().momentary;

    rig.unroute();
    const auto momentary = w.getShownData().momentary;

    for (int f = 0; f < 25; ++f)
        rig.frames.frame (20);

    EXPECT_NEAR (w.getShownData().momentary, momentary - 6.0f, 0.01f);
    EXPECT_TRUE (rig.frames.framesUntil ([&w] { return w.getShownData().momentary == -120.0f; }, 20, 10000));

    rig.manager().setReaderEnabled (false);
}

// A node that goes while the reader thread runs (its host closes it; the main's scan finds it gone):
// the display takes the reader's word for it and shows no reading, and tells READY.
TEST (QSDW_LufsComponentThreaded, ShowsANodeThatHasGoneAsGoneWhileTheReaderThreadRuns)
{
    qs::test::LufsWidgetRig rig ("LufsDisplayThreadedGone");
    auto& w = rig.w();
    auto told = qs::test::LufsWidgetRig::PlayState::READY;
    w.playStateCallback = [&told] (qs::test::LufsWidgetRig::PlayState s) { told = s; };
    rig.routeToNode();
    rig.playNode();
    rig.manager().setReaderEnabled (true);
    ASSERT_TRUE (rig.manager().getWorker().isRunning());

    const auto start = juce::Time::getMillisecondCounter();

    while (told != qs::test::LufsWidgetRig::PlayState::PLAYING
           && juce::Time::getMillisecondCounter() - start < static_cast<juce::uint32> (qs::test::failingWaitMs))
    {
        rig.nodeDriver.run (rig.nodeDriver.samplesFor (0.1), [&rig] (juce::AudioBuffer<float>& b, std::int64_t first)
        {
            qs::test::ToneSequence { 1000.0, { { -20.0, 1.0e6 } } }.fill (b, first, rig.sampleRate);
        });
        rig.engineClock.advance (0.1);
        rig.frames.frame (17);
    }

    ASSERT_EQ (told, qs::test::LufsWidgetRig::PlayState::PLAYING);

    rig.nodeSide.clearNodeSlot (rig.slot);
    rig.manager().timerCallback();

    // A display frame at each look, until the reader thread's pass has seen the slot go.
    EXPECT_TRUE (qs::test::waitForCondition ([&]
    {
        rig.frames.frame (17);
        return told == qs::test::LufsWidgetRig::PlayState::READY;
    }));
    EXPECT_EQ (w.getShownData().momentary, -120.0f);
    EXPECT_EQ (w.getShownData().truePeakMax, -120.0f);

    rig.manager().setReaderEnabled (false);
}
