#include "framework/commands/CommandManager.h"

namespace juce
{

CommandManager::CommandManager() = default;

CommandManager::~CommandManager()
{
    asyncCallback.cancelPendingUpdate();

    const juce::ScopedLock sl (queueLock);
    queue.clear();
}

void CommandManager::addListener (CommandListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void CommandManager::removeListener (CommandListener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void CommandManager::postCommand (std::unique_ptr<QsCommand>& command)
{
    if (command == nullptr)
        return;

    {
        const juce::ScopedLock sl (queueLock);
        queue.add (command.release());
    }

    // AsyncUpdater keeps one pending trigger at a time and clears it again when the message cannot
    // be posted, so the next post tries again.
    asyncCallback.triggerAsyncUpdate();
}

int CommandManager::getNumQueuedCommands() const
{
    const juce::ScopedLock sl (queueLock);
    return queue.size();
}

void CommandManager::perform (std::unique_ptr<QsCommand>&)
{
}

void CommandManager::dispatchOldest()
{
    std::unique_ptr<QsCommand> command;

    {
        const juce::ScopedLock sl (queueLock);

        if (queue.isEmpty())
            return;

        command.reset (queue.removeAndReturn (0));
    }

    bool consumed = false;

    // Newest listener first; the list may shrink while a listener runs.
    for (int i = listeners.size(); --i >= 0 && ! consumed;)
        if (auto* listener = listeners[i])
            consumed = listener->handleCommand (*command);

    if (! consumed)
        perform (command);

    // Each callback delivers exactly one command; the next one gets its own callback.
    if (getNumQueuedCommands() > 0)
        asyncCallback.triggerAsyncUpdate();
}

} // namespace juce
