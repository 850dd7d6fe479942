#include "framework/plugin/HostCallHandOver.h"

#include <utility>

HostCallHandOver::~HostCallHandOver()
{
    cancelPendingUpdate();
}

void HostCallHandOver::post (std::function<void()> call)
{
    if (call == nullptr)
        return;

    {
        const std::lock_guard guard (lock);
        waiting.push_back (std::move (call));
    }

    triggerAsyncUpdate();
}

void HostCallHandOver::runWaitingCalls()
{
    cancelPendingUpdate();

    for (;;)
    {
        std::vector<std::function<void()>> batch;

        {
            const std::lock_guard guard (lock);
            batch.swap (waiting);
        }

        if (batch.empty())
            return;

        for (auto& call : batch)
            call();
    }
}

bool HostCallHandOver::hasWaitingCalls() const
{
    const std::lock_guard guard (lock);
    return ! waiting.empty();
}
