#include "Dialwise/link/Dwis_DelayedCalls.h"

#include <juce_events/juce_events.h>

namespace
{

class MessageThreadDelayedCalls final : public Dwis_DelayedCalls
{
public:
    void callAfter (int delayMs, std::function<void()> fn) override
    {
        if (delayMs <= 0)
            juce::MessageManager::callAsync (std::move (fn));
        else
            juce::Timer::callAfterDelay (delayMs, std::move (fn));
    }
};

} // namespace

Dwis_DelayedCalls& Dwis_DelayedCalls::messageThread()
{
    static MessageThreadDelayedCalls calls;
    return calls;
}
