#pragma once

#include "Dialwise/link/Dwis_DelayedCalls.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace qs::test
{

/** Delayed calls that run only when the test moves their clock on. */
class ManualDelayedCalls final : public Dwis_DelayedCalls
{
public:
    void callAfter (int delayMs, std::function<void()> fn) override
    {
        pending.push_back ({ now + std::max (delayMs, 0), order++, std::move (fn) });
    }

    /** Runs, in time order, every call due within the next `ms`. */
    void advance (int ms)
    {
        const auto target = now + ms;

        for (;;)
        {
            const auto next = std::min_element (pending.begin(), pending.end(), [] (const Call& a, const Call& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });

            if (next == pending.end() || next->due > target)
                break;

            now = next->due;
            auto fn = std::move (next->fn);
            pending.erase (next);
            fn();
        }

        now = target;
    }

    int numPending() const noexcept { return static_cast<int> (pending.size()); }

private:
    struct Call
    {
        long long due;
        long long order;
        std::function<void()> fn;
    };

    std::vector<Call> pending;
    long long now = 0;
    long long order = 0;
};

} // namespace qs::test
