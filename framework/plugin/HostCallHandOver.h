#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

/** Carries calls that a host made on a thread of its own (a state to load, a track name) over to the
    message thread, where the objects they change live, and runs them there in the order they came.
    While a state that a host set this way waits, it keeps the state's bytes: they are what the
    plug-in holds until the message thread has applied them.

    Threads: `post` and `postState` from any thread but the audio thread (they take a short lock, and
    posting a message may allocate); `hasWaitingCalls` and `copyWaitingState` from any thread;
    everything else on the message thread. */
class HostCallHandOver : private juce::AsyncUpdater
{
public:
    HostCallHandOver() = default;

    /** Drops the calls that have not run; a pending callback is cancelled. Message thread. */
    ~HostCallHandOver() override;

    /** Queues the call behind those already waiting and makes sure a callback is pending. Any thread
        but the audio thread. */
    void post (std::function<void()> call);

    /** Runs every waiting call now, oldest first, and those that they queue in turn. A host call that
        arrives on the message thread runs this first, so that it lands after the calls the host made
        before it. Message thread. */
    void runWaitingCalls();

    /** Whether calls wait for the message thread. Any thread. */
    bool hasWaitingCalls() const;

    /** Hands a state that a host set on a thread of its own (`sizeInBytes` bytes, which the caller
        could read as a state) over to the message thread: from now until `apply` has run there,
        copyWaitingState gives these bytes (those of the last state handed over, when states follow
        each other faster than the message thread applies them), so that a host that saves right
        after it set a state gets that state back. `announce` (may be null) runs on the calling
        thread once the bytes are kept, before `apply` is queued behind the waiting calls. Any
        thread but the audio thread. */
    void postState (const void* data, int sizeInBytes, const std::function<void()>& announce,
                    std::function<void()> apply);

    /** While a state handed over with postState waits for the message thread, copies its bytes into
        `destination` and returns true; otherwise leaves `destination` as it is and returns false. Any
        thread. */
    bool copyWaitingState (juce::MemoryBlock& destination) const;

private:
    void handleAsyncUpdate() override { runWaitingCalls(); }

    // Appended to by any thread, taken by the message thread; both under lock.
    std::vector<std::function<void()>> waiting;

    // The bytes of the last state handed over, until the message thread applied it (empty otherwise),
    // and the number of that state: written by postState (any thread) and by the message thread
    // once a state applied, read by copyWaitingState (any thread); under lock.
    juce::MemoryBlock waitingStateBytes;
    std::uint64_t lastWaitingState = 0;

    mutable std::mutex lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostCallHandOver)
};
