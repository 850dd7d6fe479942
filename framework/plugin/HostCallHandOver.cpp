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

void HostCallHandOver::postState (const void* data, int sizeInBytes, const std::function<void()>& announce,
                                  std::function<void()> apply)
{
    std::uint64_t number = 0;

    {
        const std::lock_guard guard (lock);
        waitingStateBytes.replaceAll (data, static_cast<std::size_t> (sizeInBytes));
        number = ++lastWaitingState;
    }

    if (announce != nullptr)
        announce();

    post ([this, number, apply = std::move (apply)]
    {
        apply();

        // A later state that still waits stays what the plug-in holds.
        const std::lock_guard guard (lock);

        if (number == lastWaitingState)
            waitingStateBytes.reset();
    });
}

bool HostCallHandOver::copyWaitingState (juce::MemoryBlock& destination) const
{
    const std::lock_guard guard (lock);

    if (waitingStateBytes.getSize() == 0)
        return false;

    destination = waitingStateBytes;
    return true;
}
