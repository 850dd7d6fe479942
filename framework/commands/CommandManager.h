#pragma once

#include "framework/commands/CommandListener.h"
#include "framework/commands/QsCommand.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace juce
{

/** A small command queue: commands are posted, then delivered one per asynchronous callback on the
    message thread, oldest first, to the first listener that consumes them (asked from the last
    registered to the first), or else to `perform`.

    Threads: `postCommand` may be called from any thread but the audio thread (it takes a short lock
    and the command was allocated by the poster anyway); everything else belongs to the message
    thread. */
class CommandManager
{
public:
    CommandManager();

    /** Deletes the commands still queued; a pending callback is cancelled. Message thread. */
    virtual ~CommandManager();

    /** Appends a listener (not owned). Null and listeners already present are ignored. Message thread. */
    void addListener (CommandListener* listener);

    /** Removes the listener; absent listeners are ignored. Also allowed from inside handleCommand.
        Message thread. */
    void removeListener (CommandListener* listener);

    /** Takes the command out of the caller's pointer, queues it and makes sure a delivery is pending.
        A null command is ignored. Any thread but the audio thread. */
    void postCommand (std::unique_ptr<QsCommand>& command);

    /** Number of commands waiting for delivery. Any thread. */
    int getNumQueuedCommands() const;

protected:
    /** Receives the commands that no listener consumed; the command is handed over in the pointer, and
        whatever is still in it afterwards is deleted. The default does nothing more. Message thread. */
    virtual void perform (std::unique_ptr<QsCommand>& command);

private:
    class CommandAsyncCallback final : public juce::AsyncUpdater
    {
    public:
        explicit CommandAsyncCallback (CommandManager& m) : manager (m) {}
        void handleAsyncUpdate() override { manager.dispatchOldest(); }

    private:
        CommandManager& manager;
    };

    /** Delivers the oldest queued command and, when more wait, triggers the next callback. */
    void dispatchOldest();

    CommandAsyncCallback asyncCallback { *this };

    // Message thread only.
    juce::Array<CommandListener*> listeners;

    // Appended to by any posting thread, taken from by the message thread; both under queueLock.
    juce::OwnedArray<QsCommand> queue;
    juce::CriticalSection queueLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommandManager)
};

} // namespace juce
