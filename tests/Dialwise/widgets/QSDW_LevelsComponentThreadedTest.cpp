#include "Dialwise/widgets/QSDW_LevelsComponent.h"

#include "tests/Dialwise/screens/LevelsScreenRig.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// The nodes manager's reader thread "Qs Meter Mother Thread" runs for real here: it takes the nodes'
// records and ticks the level updaters while the meters read them, and goes on ticking them while a
// meter without a node falls with its own response on the message thread.
TEST (QSDW_LevelsComponentThreaded, ReadsNodesAndFallsOnItsOwnWhileTheReaderThreadRuns)
{
    qs::test::LevelsScreenRig rig ("LevelsWidgetThreaded");
    rig.readerPasses = false;
    rig.routeToNode (0, rig.addLevelNode (0x2641, qs::test::kmeter::Signal::sine1k, 1.0f));
    rig.routeToNode (1, rig.addLevelNode (0x2642, qs::test::kmeter::Signal::pinkNoise, 1.0f));
    rig.manager().setReaderEnabled (true);
    ASSERT_TRUE (rig.manager().getWorker().isRunning());

    auto& slot = rig.levels().getSlot (0);
    const auto showsTheNode = [&slot] { return std::abs (slot.getLevelDb (0) + 20.0f) < 0.2f; };
    const auto start = juce::Time::getMillisecondCounter();

    while (! showsTheNode() && juce::Time::getMillisecondCounter() - start < static_cast<juce::uint32> (qs::test::failingWaitMs))
        rig.play (0.1);

    ASSERT_TRUE (showsTheNode()) << slot.getLevelDb (0);

    // Unassigned: the meter falls on its own, by its frames' time, whatever the thread does.
    rig.unroute (0);
    const auto level = slot.getLevelDb (0);

    for (int f = 0; f < 10; ++f)
        rig.frames.frame (20);

    EXPECT_NEAR (slot.getLevelDb (0), level - 6.4f, 0.01f);
    EXPECT_TRUE (rig.frames.framesUntil ([&slot] { return slot.getPeakDb (1) == -120.0f; }, 20, 10000));

    rig.manager().setReaderEnabled (false);
}
