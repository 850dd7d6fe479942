#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

/** Carries calls that a host made on a thread of its own (a state to load, a track name) over to the
    message thread, where the objects they change live, and runs them there in the order they came.

    It also holds the bytes of the state applied last (the last one set, on a host thread or on the
    message thread, whichever order the threads took) until the loads have ended: a state's values
    reach the plug-in's objects only bit by bit (on the message thread, through barriers), so until
    then the set bytes, not the objects, are what the plug-in holds, and a save returns them.

    Threads: `post`, `callInOrder` and `postState` from any thread but the audio thread (they take a
    short lock, and posting a message may allocate); `hasWaitingCalls` and `copyHeldState` from any
    thread; everything else on the message thread. */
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

    /** The part of a host call that changes message-thread objects: on the message thread it runs now,
        after the waiting calls; on any other thread it is queued behind them (post). Any thread but the
        audio thread. */
    void callInOrder (std::function<void()> call);

    /** Whether calls wait for the message thread. Any thread. */
    bool hasWaitingCalls() const;

    /** Hands a state that a host set on a thread of its own (`sizeInBytes` bytes, which the caller
        could read as a state) over to the message thread and holds its bytes from now until its load
        has ended (stateLoadEnded after `apply` ran), or a later state replaces them. `announce` (may
        be null) runs on the calling thread once the bytes are held, before `apply` is queued behind
        the waiting calls. Any thread but the audio thread. */
    void postState (const void* data, int sizeInBytes, const std::function<void()>& announce,
                    std::function<void()> apply);

    /** Holds the bytes of a state that the message thread applies now (after this returns) until its
        load has ended (stateLoadEnded) or a later state replaces them. While a state handed over with
        postState still waits, that one is applied after this one and stays held instead. Message
        thread. */
    void holdState (const void* data, int sizeInBytes);

    /** The loads of the states applied so far have ended: every value they handed over is in place,
        and the plug-in's objects now hold what the bytes held. The held bytes go, unless a state
        handed over later still waits for the message thread. Message thread. */
    void stateLoadEnded();

    /** While a state is held, copies its bytes into `destination` and returns true; otherwise leaves
        `destination` as it is and returns false. Any thread. */
    bool copyHeldState (juce::MemoryBlock& destination) const;

private:
    void handleAsyncUpdate() override { runWaitingCalls(); }

    // Appended to by any thread, taken by the message thread; both under lock.
    std::vector<std::function<void()>> waiting;

    // The bytes of the state the plug-in holds once every state set so far has been applied (the
    // last one to be applied), until its load ended (empty otherwise). The states handed over by
    // postState, and those of them whose application the message thread has begun: both only ever
    // count up, and while they differ a handed-over state waits and will be applied last. Written by
    // postState (any thread) and by the message thread, read by copyHeldState (any thread); all
    // under lock.
    juce::MemoryBlock heldStateBytes;
    std::uint64_t statesHandedOver = 0;
    std::uint64_t statesTakenOver = 0;

    mutable std::mutex lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostCallHandOver)
};
