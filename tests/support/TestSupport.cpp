#include "tests/support/TestSupport.h"

namespace qs::test
{

bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs)
{
    auto* const mm = juce::MessageManager::getInstance();
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return condition();

        mm->runDispatchLoopUntil (1);
    }

    return true;
}

void pumpPendingMessages()
{
    // A zero-length dispatch returns after the messages that were queued when it started.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

} // namespace qs::test
