#pragma once

#include <functional>
#include <memory>

/** Runs a function on the message thread after a delay. The nodes manager's delayed steps (default
    routing, pipeline removals, recall tries) go through it, so that tests drive them without waiting.

    Threads: message thread only. */
class Dwis_DelayedCalls
{
public:
    virtual ~Dwis_DelayedCalls() = default;

    /** Calls `fn` on the message thread about `delayMs` from now (0: as soon as the thread is free). */
    virtual void callAfter (int delayMs, std::function<void()> fn) = 0;

    /** Delayed calls on the message loop's timer that belong to their owner: a call still pending
        when they are destroyed never runs and leaves nothing behind. Create and destroy them on the
        message thread while JUCE runs. */
    static std::unique_ptr<Dwis_DelayedCalls> makeMessageThreadCalls();
};
