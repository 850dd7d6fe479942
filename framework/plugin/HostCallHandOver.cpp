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

void HostCallHandOver::callInOrder (std::function<void()> call)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        post (std::move (call));
        return;
    }

    runWaitingCalls();

    if (call != nullptr)
        call();
}

bool HostCallHandOver::hasWaitingCalls() const
{
    const std::lock_guard guard (lock);
    return ! waiting.empty();
}

void HostCallHandOver::postState (const void* data, int sizeInBytes, const std::function<void()>& announce,
                                  std::function<void()> apply)
{
    {
        const std::lock_guard guard (lock);

        // Queued behind everything the message thread has begun, so it is the last state applied.
        heldStateBytes.replaceAll (data, static_cast<std::size_t> (sizeInBytes));
        ++statesHandedOver;
    }

    if (announce != nullptr)
        announce();

    post ([this, apply = std::move (apply)]
    {
        {
            const std::lock_guard guard (lock);
            ++statesTakenOver;
        }

        // The load may end inside (when it hands nothing over).
        apply();
    });
}

void HostCallHandOver::holdState (const void* data, int sizeInBytes)
{
    const std::lock_guard guard (lock);

    // A state handed over that still waits is applied after this one (the message thread may read a
    // state while a host thread hands another over): the waiting one stays what the plug-in holds.
    if (statesTakenOver == statesHandedOver)
        heldStateBytes.replaceAll (data, static_cast<std::size_t> (sizeInBytes));
}

void HostCallHandOver::stateLoadEnded()
{
    // A later state that still waits stays what the plug-in holds.
    const std::lock_guard guard (lock);

    if (statesTakenOver == statesHandedOver)
        heldStateBytes.reset();
}

bool HostCallHandOver::copyHeldState (juce::MemoryBlock& destination) const
{
    const std::lock_guard guard (lock);

    if (heldStateBytes.getSize() == 0)
        return false;

    destination = heldStateBytes;
    return true;
}
