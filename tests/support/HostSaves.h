#pragma once

#include "tests/support/TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <utility>

namespace qs::test
{

/** Where a host sets a state and where it saves right after: on the message thread or on a thread of
    its own. */
struct HostSaveTiming
{
    const char* name;
    bool setOnHostThread;
    bool saveOnHostThread;
};

inline constexpr HostSaveTiming hostSaveTimings[] { { "set and saved on the message thread", false, false },
                                                    { "set on the message thread, saved on a host thread", false, true },
                                                    { "set on a host thread, saved on the message thread", true, false },
                                                    { "set and saved on a host thread", true, true } };

/** The processor's state as a host saves it, on the message thread or on a thread of the host's own.
    Message thread. */
inline juce::MemoryBlock savedState (juce::AudioProcessor& processor, bool onHostThread)
{
    juce::MemoryBlock saved;

    if (! onHostThread)
    {
        processor.getStateInformation (saved);
        return saved;
    }

    std::thread host ([&] { processor.getStateInformation (saved); });
    host.join();
    return saved;
}

/** Sets the state where the timing says and runs `saveRightAfter` on the message thread: at once
    after a set on the message thread; after a set on a host thread, queued behind the state's
    application, as the host's next call would be. Returns whether it ran. Message thread. */
inline bool setStateAndSaveRightAfter (juce::AudioProcessor& processor, const juce::MemoryBlock& state,
                                       const HostSaveTiming& timing, const std::function<void()>& saveRightAfter)
{
    const auto set = [&] { processor.setStateInformation (state.getData(), static_cast<int> (state.getSize())); };

    if (! timing.setOnHostThread)
    {
        set();
        saveRightAfter();
        return true;
    }

    bool ran = false;

    std::thread host ([&]
    {
        set();
        juce::MessageManager::callAsync ([&] { saveRightAfter(); ran = true; });
    });
    host.join();
    return pumpMessagesUntil ([&] { return ran; });
}

/** A host thread saves over and over with `saveReadsWhole` (which says whether the save read as one
    whole state) and sets the states `setState (0..3)` now and then, while the message thread runs
    `change (step)` for steps 0..steps-1; the host goes on saving until the message thread is done.
    Returns how many saves did not read whole. Message thread. */
inline int brokenSavesWhileChanging (const std::function<bool()>& saveReadsWhole, const std::function<void (int)>& setState,
                                     int steps, const std::function<void (int)>& change)
{
    constexpr int savesBetweenStates = 50, statesSet = 4;
    std::atomic<bool> changesDone { false };
    std::atomic<int> brokenSaves { 0 };

    std::thread host ([&]
    {
        for (int round = 0; round < 8 || ! changesDone.load(); ++round)
        {
            if (! saveReadsWhole())
                ++brokenSaves;

            if (round % savesBetweenStates == 0 && round < savesBetweenStates * statesSet)
                setState (round / savesBetweenStates);
        }
    });

    for (int step = 0; step < steps; ++step)
        change (step);

    changesDone = true;
    host.join();
    return brokenSaves.load();
}

/** A host thread that sets a state of its own while the message thread loads another one. Started
    on the message thread at the moment that thread has read its state (the processor's
    stateReadOnMessageThread), it takes the save lock before `start` returns and sets its state while
    it holds it: the message thread, which holds its own state under that lock, waits until the host
    has set its one. The thread is joined when this goes, also when a test failed. */
class HostStateWhileTheMessageThreadLoads
{
public:
    /** Message thread. */
    void start (juce::CriticalSection& saveLock, std::function<void()> setHostState)
    {
        std::promise<void> holding;
        auto held = holding.get_future();

        host = std::jthread ([&saveLock, set = std::move (setHostState), holding = std::move (holding)]() mutable
        {
            const juce::ScopedLock guard (saveLock);
            holding.set_value();
            set();
        });

        held.wait();
    }

private:
    std::jthread host;
};

} // namespace qs::test
