#include "Dialwise/widgets/QSDW_KMeterComponent.h"

#include "tests/Dialwise/widgets/KMeterWidgetRig.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// The nodes manager's reader thread "Qs Meter Mother Thread" runs for real here: it takes the node's
// records and ticks the side's K-meter updater while the widget reads that updater, and goes on
// ticking it while the widget, with no node assigned, falls with its own response on the message
// thread.
TEST (QSDW_KMeterComponentThreaded, ReadsANodeAndFallsOnItsOwnWhileTheReaderThreadRuns)
{
    qs::test::KMeterWidgetRig rig ("KmtrWidgetThreaded");
    auto& w = *rig.widget;
    rig.nodeDriver.afterEachHop = nullptr; // the reader thread makes the passes
    rig.routeToNode();
    rig.manager().setReaderEnabled (true);
    ASSERT_TRUE (rig.manager().getWorker().isRunning());

    // A -20 dBFS sine reads -6 dB on K-14 once the thread has passed the node's records on.
    const auto showsTheNode = [&w] { return std::abs (w.getPeakBar (0).getValue() + 6.0f) < 0.1f; };
    const auto start = juce::Time::getMillisecondCounter();

    while (! showsTheNode() && juce::Time::getMillisecondCounter() - start < static_cast<juce::uint32> (qs::test::failingWaitMs))
        rig.play (qs::test::kmeter::Signal::sine1k, 0.1);

    ASSERT_TRUE (showsTheNode()) << w.getPeakBar (0).getValue();

    // Unassigned: the widget falls on its own, by its frames' time, whatever the thread does.
    rig.unroute();
    const auto peak = w.getPeakBar (0).getValue();

    for (int f = 0; f < 30; ++f)
        rig.frames.frame (20);

    EXPECT_NEAR (w.getPeakBar (0).getValue(), peak - 12.0f, 0.01f);
    EXPECT_TRUE (rig.frames.framesUntil ([&w] { return w.getData() == QSDW_KMeterComponent::Record {}; }, 20, 10000));

    rig.manager().setReaderEnabled (false);
}
