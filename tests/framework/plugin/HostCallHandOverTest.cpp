#include "framework/plugin/HostCallHandOver.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// Calls posted from another thread run on the message thread, all of them, in the order they came.
TEST (HostCallHandOverThreaded, CallsFromAnotherThreadRunOnTheMessageThreadInTheirOrder)
{
    HostCallHandOver handOver;
    std::vector<int> ran; // message thread only
    std::atomic<bool> offTheMessageThread { false };
    constexpr int count = 40;

    std::thread host ([&]
    {
        for (int i = 0; i < count; ++i)
            handOver.post ([&, i]
            {
                if (! juce::MessageManager::existsAndIsCurrentThread())
                    offTheMessageThread = true;

                ran.push_back (i);
            });
    });
    host.join();

    EXPECT_TRUE (handOver.hasWaitingCalls());
    EXPECT_TRUE (ran.empty());

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ran.size() == static_cast<std::size_t> (count); }));
    EXPECT_FALSE (offTheMessageThread.load());
    EXPECT_FALSE (handOver.hasWaitingCalls());

    for (int i = 0; i < count; ++i)
        EXPECT_EQ (ran[static_cast<std::size_t> (i)], i);
}

TEST (HostCallHandOver, WaitingCallsRunAtOnceWhenAskedAndThoseTheyPostRunToo)
{
    HostCallHandOver handOver;
    std::vector<int> ran;

    handOver.post ([&]
    {
        ran.push_back (1);
        handOver.post ([&] { ran.push_back (3); });
    });
    handOver.post ([&] { ran.push_back (2); });

    handOver.runWaitingCalls();
    EXPECT_EQ (ran, (std::vector<int> { 1, 2, 3 }));
    EXPECT_FALSE (handOver.hasWaitingCalls());

    // Nothing runs twice from the callback that was pending.
    qs::test::pumpPendingMessages();
    EXPECT_EQ (ran.size(), 3u);
}

TEST (HostCallHandOver, CallsThatHaveNotRunWhenItGoesNeverRun)
{
    auto ran = std::make_shared<int> (0);
    auto handOver = std::make_unique<HostCallHandOver>();
    handOver->post ([ran] { ++*ran; });
    handOver.reset();

    qs::test::pumpPendingMessages();
    EXPECT_EQ (*ran, 0);
}
