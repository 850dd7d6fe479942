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

// A state handed over is what the plug-in holds from the moment it is handed over until its load has
// ended, and a later state while that one waits; the announcement runs on the host's thread before
// anything is applied.
TEST (HostCallHandOverThreaded, AHandedOverStateIsHeldUntilItsLoadHasEnded)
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
                                handOver.copyHeldState (held);
                                heldWhileApplying.push_back (held);
                                steps.push_back ("apply " + name);
                            });
    };

    juce::MemoryBlock heldAfterFirst, heldAfterSecond;

    std::thread host ([&]
    {
        hand (first, "first");
        handOver.copyHeldState (heldAfterFirst);
        hand (second, "second");
        handOver.copyHeldState (heldAfterSecond);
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

    // Applied is not loaded: the values may still be on their way.
    juce::MemoryBlock untouched ("kept", 4), held;
    ASSERT_TRUE (handOver.copyHeldState (held));
    EXPECT_EQ (held, second);

    handOver.stateLoadEnded();
    EXPECT_FALSE (handOver.copyHeldState (untouched));
    EXPECT_EQ (untouched, juce::MemoryBlock ("kept", 4));
}

// The end of a load lets the held bytes go only when no state set later waits: a state that a host
// set on its own thread while an earlier load ran stays held through that load's end, until its own.
TEST (HostCallHandOverThreaded, TheEndOfALoadKeepsAStateThatWaitsBehindIt)
{
    HostCallHandOver handOver;
    const juce::MemoryBlock onMessageThread ("message", 7), fromHost ("host", 4);
    int applied = 0; // message thread only

    handOver.holdState (onMessageThread.getData(), static_cast<int> (onMessageThread.getSize()));
    juce::MemoryBlock held;
    ASSERT_TRUE (handOver.copyHeldState (held));
    EXPECT_EQ (held, onMessageThread);

    std::thread host ([&]
    {
        handOver.postState (fromHost.getData(), static_cast<int> (fromHost.getSize()), nullptr, [&] { ++applied; });
    });
    host.join();

    // The message thread's load ends before the host's state ran.
    handOver.stateLoadEnded();
    ASSERT_TRUE (handOver.copyHeldState (held));
    EXPECT_EQ (held, fromHost);

    handOver.runWaitingCalls();
    EXPECT_EQ (applied, 1);
    ASSERT_TRUE (handOver.copyHeldState (held));
    EXPECT_EQ (held, fromHost);

    handOver.stateLoadEnded();
    EXPECT_FALSE (handOver.copyHeldState (held));

    // A state held on the message thread after that is held until its own load ends.
    handOver.holdState (onMessageThread.getData(), static_cast<int> (onMessageThread.getSize()));
    ASSERT_TRUE (handOver.copyHeldState (held));
    EXPECT_EQ (held, onMessageThread);
    handOver.stateLoadEnded();
    EXPECT_FALSE (handOver.copyHeldState (held));
}

// A host thread hands a state over while the message thread is about to apply one of its own (it has
// run the waiting calls already): the host's state is applied after that one, so it is what the
// plug-in holds, whether the message thread's load ends before the host's state runs or only with
// it; once the loads have ended the bytes go, and a state held later is held as always.
TEST (HostCallHandOverThreaded, AStateHandedOverWhileTheMessageThreadAppliesAnotherIsHeldUntilTheLoadsEnd)
{
    const juce::MemoryBlock onMessageThread ("message", 7), fromHost ("host", 4);

    for (const auto messageThreadsLoadEndsFirst : { true, false })
    {
        SCOPED_TRACE (messageThreadsLoadEndsFirst ? "the message thread's load ends first" : "both loads end together");
        HostCallHandOver handOver;
        int applied = 0; // message thread only

        std::thread host ([&]
        {
            handOver.postState (fromHost.getData(), static_cast<int> (fromHost.getSize()), nullptr, [&] { ++applied; });
        });
        host.join();

        handOver.holdState (onMessageThread.getData(), static_cast<int> (onMessageThread.getSize()));
        juce::MemoryBlock held;
        ASSERT_TRUE (handOver.copyHeldState (held));
        EXPECT_EQ (held, fromHost);

        if (messageThreadsLoadEndsFirst)
        {
            handOver.stateLoadEnded();
            ASSERT_TRUE (handOver.copyHeldState (held));
            EXPECT_EQ (held, fromHost);
        }

        handOver.runWaitingCalls();
        ASSERT_EQ (applied, 1);
        ASSERT_TRUE (handOver.copyHeldState (held));
        EXPECT_EQ (held, fromHost);

        handOver.stateLoadEnded();
        EXPECT_FALSE (handOver.copyHeldState (held));

        handOver.holdState (onMessageThread.getData(), static_cast<int> (onMessageThread.getSize()));
        ASSERT_TRUE (handOver.copyHeldState (held));
        EXPECT_EQ (held, onMessageThread);
        handOver.stateLoadEnded();
        EXPECT_FALSE (handOver.copyHeldState (held));
    }
}
