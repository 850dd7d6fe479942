#pragma once

#include <functional>

/** Runs a function on the message thread after a delay. The nodes manager's delayed steps (default
    routing, pipeline removals, recall tries) go through it, so that tests drive them without waiting.

    Threads: message thread only. */
class Dwis_DelayedCalls
{
public:
    virtual ~Dwis_DelayedCalls() = default;

    /** Calls `fn` on the message thread about `delayMs` from now (0: as soon as the thread is free). */
    virtual void callAfter (int delayMs, std::function<void()> fn) = 0;

    /** The message loop's timers. */
    static Dwis_DelayedCalls& messageThread();
};
