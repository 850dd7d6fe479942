/*
 * Keeps functions with their due times and runs them from a 10 ms timer that ticks only while some
 * are pending, so each runs at the first tick at or after its due time.
 */
#include "Dialwise/link/Dwis_DelayedCalls.h"

#include <juce_events/juce_events.h>

#include <vector>

namespace
{

class MessageThreadDelayedCalls final : public Dwis_DelayedCalls,
                                        private juce::Timer
{
public:
    ~MessageThreadDelayedCalls() override { stopTimer(); }

    void callAfter (int delayMs, std::function<void()> fn) override
    {
        pending.push_back ({ juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, delayMs), std::move (fn) });

        // A running timer is left alone: starting it again would restart its countdown and put off
        // the calls already waiting.
        if (! isTimerRunning())
            startTimer (tickMs);
    }

private:
    static constexpr int tickMs = 10;

    struct Call
    {
        double dueMs;
        std::function<void()> fn;
    };

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        std::vector<Call> due;

        // Taken out first: a call may schedule further calls.
        for (auto it = pending.begin(); it != pending.end();)
        {
            if (it->dueMs <= now)
            {
                due.push_back (std::move (*it));
                it = pending.erase (it);
            }
            else
            {
                ++it;
            }
        }

        if (pending.empty())
            stopTimer();

        // Calls due in one tick run in the order they were added, not by due time: of delays 8 and
        // then 3, added together, the 8 runs first.
        for (auto& call : due)
            call.fn();
    }

    std::vector<Call> pending;
};

} // namespace

std::unique_ptr<Dwis_DelayedCalls> Dwis_DelayedCalls::makeMessageThreadCalls()
{
    return std::make_unique<MessageThreadDelayedCalls>();
}
