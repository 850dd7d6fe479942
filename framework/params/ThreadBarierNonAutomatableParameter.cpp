#include "framework/params/ThreadBarierNonAutomatableParameter.h"

#include <thread>
#include <utility>

namespace juce
{

ThreadBarierNonAutomatableParameter::ThreadBarierNonAutomatableParameter (QsParamsManager& managerToUse,
                                                                         int naId) noexcept
    : manager (managerToUse),
      id (naId)
{
}

ThreadBarierNonAutomatableParameter::~ThreadBarierNonAutomatableParameter()
{
    cancelPendingUpdate();
}

void ThreadBarierNonAutomatableParameter::setValueFromAnyThread (const juce::var& value)
{
    // Cancel first and trigger again afterwards: whichever update runs next sees this value, and one
    // is always pending after the last call.
    cancelPendingUpdate();

    juce::var incoming (value);

    lock();
    std::swap (pending, incoming);
    unlock();

    // `incoming` now holds the replaced value and is released outside the lock.
    triggerAsyncUpdate();
}

void ThreadBarierNonAutomatableParameter::handleAsyncUpdate()
{
    lock();
    juce::var value (pending);
    unlock();

    if (value != manager.getNaValue (id))
        manager.setNaParam (nullptr, id, value);
}

void ThreadBarierNonAutomatableParameter::lock() noexcept
{
    // The holder only swaps a var: a few tries nearly always succeed.
    constexpr int triesBeforeYielding = 64;

    for (int tries = 0;; ++tries)
    {
        std::uint8_t expected = 0;

        if (lockByte.compare_exchange_weak (expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;

        if (tries >= triesBeforeYielding)
            std::this_thread::yield();
    }
}

void ThreadBarierNonAutomatableParameter::unlock() noexcept
{
    lockByte.exchange (0, std::memory_order_release);
}

} // namespace juce
