#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <mutex>
#include <vector>

/** Carries calls that a host made on a thread of its own (a state to load, a track name) over to the
    message thread, where the objects they change live, and runs them there in the order they came.

    Threads: `post` from any thread but the audio thread (it takes a short lock, and posting a message
    may allocate); everything else on the message thread. */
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

private:
    void handleAsyncUpdate() override { runWaitingCalls(); }

    // Appended to by any thread, taken by the message thread; both under lock.
    std::vector<std::function<void()>> waiting;
    mutable std::mutex lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostCallHandOver)
};
