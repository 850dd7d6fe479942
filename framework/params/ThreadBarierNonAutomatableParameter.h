#pragma once

#include "framework/params/QsParamsManager.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

namespace juce
{

/** Carries the value of one NA parameter from another thread (a device thread, a state load) to the
    message thread and applies it there with the manager's `setNaParam`, so that NA listeners always
    run on the message thread.

    Not for the audio thread: every hand-over posts a message, which takes the lock of JUCE's message
    queue and may allocate. The audio thread hands values over through atomic words that a
    message-thread timer takes over instead.

    Hand-overs coalesce: whatever number of `setValueFromAnyThread` calls happen before the message
    thread runs the update, one update applies the last value, and only when it differs from the
    stored one. */
class ThreadBarierNonAutomatableParameter : public juce::AsyncUpdater
{
public:
    /** manager: the store the value is applied to (not owned; must outlive this object); id: the NA id. */
    ThreadBarierNonAutomatableParameter (QsParamsManager& manager, int id) noexcept;

    /** Cancels a pending update. Message thread. */
    ~ThreadBarierNonAutomatableParameter() override;

    /** Any thread but the audio thread. Replaces the pending value and makes sure an update is pending
        (posting a message). The barrier's own lock is held only for the swap of one `juce::var`;
        copying an int, double or bool var allocates nothing. */
    void setValueFromAnyThread (const juce::var& value);

    /** Message thread: applies the last pending value with setNaParam (null source) when it differs
        from the manager's value of the id (`juce::var` equality). */
    void handleAsyncUpdate() override;

    int getId() const noexcept { return id; }

private:
    void lock() noexcept;
    void unlock() noexcept;

    QsParamsManager& manager;
    const int id;

    // Byte spin lock guarding `pending`: 0 free, 1 held. Taken by any writer thread and by the message
    // thread; a waiter yields its time slice after a few tries, so a holder that was preempted gets
    // the processor back instead of the waiter burning it.
    std::atomic<std::uint8_t> lockByte { 0 };

    // Written by setValueFromAnyThread (any thread), read by handleAsyncUpdate (message thread), both
    // under lockByte. Void until the first hand-over, never cleared afterwards.
    juce::var pending;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreadBarierNonAutomatableParameter)
};

} // namespace juce
