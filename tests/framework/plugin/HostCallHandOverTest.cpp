#include "framework/plugin/HostCallHandOver.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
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

// A state handed over is what the plug-in holds from the moment it is handed over until the message
// thread has applied it, and a later state while that one waits; the announcement runs on the
// host's thread before anything is applied.
TEST (HostCallHandOverThreaded, AHandedOverStateIsHeldUntilTheMessageThreadAppliedIt)
{
    HostCallHandOver handOver;
    const juce::MemoryBlock first ("first", 5), second ("second", 6);
    std::vector<juce::MemoryBlock> heldWhileApplying; // message thread only
    std::vector<std::string> steps;                   // the host thread's, then the message thread's
    std::atomic<bool> announcedOffTheHostThread { false };

    const auto hand = [&] (const juce::MemoryBlock& state, const std::string& name)
    {
        const auto hostThread = std::this_thread::get_id();
        handOver.postState (state.getData(), static_cast<int> (state.getSize()),
                            [&, name, hostThread]
                            {
                                announcedOffTheHostThread = announcedOffTheHostThread || std::this_thread::get_id() != hostThread;
                                steps.push_back ("announce " + name);
                            },
                            [&, name]
                            {
                                juce::MemoryBlock held;
                                handOver.copyWaitingState (held);
                                heldWhileApplying.push_back (held);
                                steps.push_back ("apply " + name);
                            });
    };

    juce::MemoryBlock heldAfterFirst, heldAfterSecond;

    std::thread host ([&]
    {
        hand (first, "first");
        handOver.copyWaitingState (heldAfterFirst);
        hand (second, "second");
        handOver.copyWaitingState (heldAfterSecond);
    });
    host.join();

    EXPECT_EQ (heldAfterFirst, first);
    EXPECT_EQ (heldAfterSecond, second);
    EXPECT_FALSE (announcedOffTheHostThread.load());
    EXPECT_EQ (steps, (std::vector<std::string> { "announce first", "announce second" }));

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return heldWhileApplying.size() == 2; }));
    EXPECT_EQ (steps, (std::vector<std::string> { "announce first", "announce second", "apply first", "apply second" }));

    // While the first applies, the second still waits; the second applies as what is held.
    EXPECT_EQ (heldWhileApplying[0], second);
    EXPECT_EQ (heldWhileApplying[1], second);

    juce::MemoryBlock untouched ("kept", 4);
    EXPECT_FALSE (handOver.copyWaitingState (untouched));
    EXPECT_EQ (untouched, juce::MemoryBlock ("kept", 4));
}
