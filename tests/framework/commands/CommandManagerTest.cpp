/*
 * Exercises how a command manager queues, offers and disposes of commands. postCommand takes the
 * caller's pointer and only queues it; delivery happens when the test pumps the message loop.
 * Listeners are then asked from newest to oldest, and a command that none of them consumes reaches
 * perform. The recording manager and listeners write down what they see, so a test posts, pumps
 * until a condition holds, and then compares logs or deletion counts.
 */
#include "framework/commands/CommandManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

/** A command that tells when it is deleted. */
class TracedCommand final : public juce::QsCommand
{
public:
    TracedCommand (const juce::Identifier& id, int& deletions) : juce::QsCommand (id), deleted (deletions) {}
    // Commands are owned through pointers to the base class, so the count relies on this
    // destructor being virtual.
    ~TracedCommand() override { ++deleted; }

private:
    // Borrowed from the test, so the command has to be deleted while the counter still exists.
    int& deleted;
};

std::unique_ptr<juce::QsCommand> command (const char* id)
{
    return std::make_unique<juce::QsCommand> (juce::Identifier (id));
}

/** Records what reaches perform; can keep the command instead of letting it be deleted. */
class RecordingManager final : public juce::CommandManager
{
public:
    std::vector<juce::String> performed;
    std::unique_ptr<juce::QsCommand> kept;
    // While false, the command stays in the pointer passed to perform and is deleted after it
    // returns.
    bool keep = false;

protected:
    // The id is read before the move, because moving the command out leaves c null. The reference
    // is what lets an override take ownership.
    void perform (std::unique_ptr<juce::QsCommand>& c) override
    {
        performed.push_back (c->getId().toString());
        if (keep)
            kept = std::move (c);
    }
};

/** Consumes the ids it is given and records every command it is asked about. */
class RecordingListener final : public juce::CommandListener
{
public:
    RecordingListener (std::vector<juce::String>& log, juce::String name, juce::StringArray consumes)
        : journal (log), listenerName (std::move (name)), consumed (std::move (consumes))
    {
    }

    // The journal entry comes first and the callback second, so a callback that removes this
    // listener still leaves a record of the call. Returning true consumes the command and ends the
    // round.
    bool handleCommand (juce::QsCommand& c) override
    {
        journal.push_back (listenerName + ":" + c.getId().toString());
        // Once one call has come on another thread this stays false, so a single check at the end
        // covers all earlier calls.
        askedOnMessageThread = askedOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();

        if (onCommand)
            onCommand (c);

        return consumed.contains (c.getId().toString());
    }

    std::function<void (juce::QsCommand&)> onCommand;
    bool askedOnMessageThread = true;

private:
    // Held by reference so that several listeners can share one log, which then shows the order in
    // which they were asked.
    std::vector<juce::String>& journal;
    const juce::String listenerName;
    const juce::StringArray consumed;
};

} // namespace

TEST (CommandManager, DeliversAsynchronouslyOneCommandPerCallbackOldestFirst)
{
    RecordingManager manager;
    std::vector<juce::String> log;
    RecordingListener listener (log, "L", {});

    // When the first command arrives, the second is still queued: it waits for its own callback.
    int queuedWhileFirstDelivered = -1;
    listener.onCommand = [&] (juce::QsCommand& c)
    {
        if (c.getId().toString() == "first")
            queuedWhileFirstDelivered = manager.getNumQueuedCommands();
    };
    manager.addListener (&listener);

    auto a = command ("first");
    auto b = command ("second");
    manager.postCommand (a);
    manager.postCommand (b);

    // The pointers were passed without std::move, so null here shows that postCommand emptied them
    // itself.
    EXPECT_EQ (a, nullptr);
    EXPECT_EQ (b, nullptr);
    // No message has been dispatched yet, so a synchronous delivery would show up here.
    EXPECT_TRUE (log.empty());
    EXPECT_EQ (manager.getNumQueuedCommands(), 2);

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return manager.performed.size() == 2; }));
    EXPECT_EQ (log, (std::vector<juce::String> { "L:first", "L:second" }));
    EXPECT_EQ (manager.performed, (std::vector<juce::String> { "first", "second" }));
    // The command being delivered has already left the queue: of two posted, one remains. A count
    // of 2 would mean it was still queued, and 0 that both were taken in one go.
    EXPECT_EQ (queuedWhileFirstDelivered, 1);
}

TEST (CommandManager, AsksTheNewestListenerFirstAndStopsAtTheOneThatConsumes)
{
    RecordingManager manager;
    std::vector<juce::String> log;
    RecordingListener older (log, "older", { "copy", "undo" });
    RecordingListener newer (log, "newer", { "copy" });
    manager.addListener (&older);
    manager.addListener (&newer);

    for (const auto* id : { "copy", "undo", "nobody" })
    {
        auto c = command (id);
        manager.postCommand (c);
    }

    // Five entries are due: one for "copy", which the newer listener consumes, and two each for
    // "undo" and "nobody", which go on to the older one.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return manager.getNumQueuedCommands() == 0 && log.size() == 5; }));
    // One more pump lets any surplus delivery reach the logs before they are compared.
    qs::test::pumpPendingMessages();

    EXPECT_EQ (log, (std::vector<juce::String> { "newer:copy", "newer:undo", "older:undo", "newer:nobody",
                                                 "older:nobody" }));
    EXPECT_EQ (manager.performed, (std::vector<juce::String> { "nobody" }));
}

TEST (CommandManager, DeletesConsumedAndPerformedCommandsUnlessPerformKeepsThem)
{
    RecordingManager manager;
    std::vector<juce::String> log;
    RecordingListener taker (log, "taker", { "taken" });
    manager.addListener (&taker);

    int deletions = 0;
    std::unique_ptr<juce::QsCommand> taken = std::make_unique<TracedCommand> ("taken", deletions);
    std::unique_ptr<juce::QsCommand> unhandled = std::make_unique<TracedCommand> ("unhandled", deletions);
    manager.postCommand (taken);
    manager.postCommand (unhandled);

    // One command dies after a listener consumes it, the other after perform leaves it in place,
    // which makes two.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return deletions == 2; }));

    // Switched on only after the first two commands are gone, so the count stands at exactly 2 for
    // the next step.
    manager.keep = true;
    std::unique_ptr<juce::QsCommand> kept = std::make_unique<TracedCommand> ("kept", deletions);
    manager.postCommand (kept);
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return manager.kept != nullptr; }));
    EXPECT_EQ (deletions, 2);

    // Ownership now lies with the test's manager, so the third deletion happens here and not
    // during delivery.
    manager.kept.reset();
    EXPECT_EQ (deletions, 3);
}

TEST (CommandManager, ListenersAreNotDuplicatedAndMayLeaveWhileAsked)
{
    RecordingManager manager;
    std::vector<juce::String> log;
    RecordingListener first (log, "first", {});
    RecordingListener leaving (log, "leaving", {});
    // The listener removes itself in the middle of its own call, while the manager is still going
    // through its listeners for that command.
    leaving.onCommand = [&] (juce::QsCommand&) { manager.removeListener (&leaving); };

    // Null entries are ignored and the repeated add has no effect, which leaves "first" and then
    // "leaving", with "leaving" asked first.
    manager.addListener (nullptr);
    manager.addListener (&first);
    manager.addListener (&first);
    manager.addListener (&leaving);
    manager.removeListener (nullptr);

    for (const auto* id : { "a", "b" })
    {
        auto c = command (id);
        manager.postCommand (c);
    }

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return manager.performed.size() == 2; }));
    // A duplicate registration would log "first:a" twice. The older listener is still asked about
    // "a" after the removal, and "leaving:b" is absent.
    EXPECT_EQ (log, (std::vector<juce::String> { "leaving:a", "first:a", "first:b" }));
}

TEST (CommandManager, DeletesQueuedCommandsWhenDestroyed)
{
    // Declared outside the inner scope so that it outlives the manager and can be read after the
    // manager's destructor has run.
    int deletions = 0;
    {
        RecordingManager manager;
        std::unique_ptr<juce::QsCommand> c = std::make_unique<TracedCommand> ("late", deletions);
        manager.postCommand (c);

        // Posting an empty pointer adds nothing, so the count stays at 1.
        std::unique_ptr<juce::QsCommand> none;
        manager.postCommand (none);
        EXPECT_EQ (manager.getNumQueuedCommands(), 1);
    }
    EXPECT_EQ (deletions, 1);

    // The cancelled delivery must not reach the deleted manager.
    qs::test::pumpPendingMessages();
}

TEST (CommandManagerThreaded, CommandsPostedFromOtherThreadsArriveOnTheMessageThreadInPostingOrder)
{
    RecordingManager manager;
    std::vector<juce::String> log;
    RecordingListener listener (log, "L", {});
    manager.addListener (&listener);

    // Being constexpr, this can be used inside the lambda without being captured.
    constexpr int perThread = 50;
    std::vector<std::thread> posters;

    // The index is captured by value because the loop variable changes while the threads run. The
    // manager can be captured by reference because the threads are joined before it goes away.
    for (int t = 0; t < 3; ++t)
        posters.emplace_back ([&manager, t]
        {
            for (int i = 0; i < perThread; ++i)
            {
                // The temporary string lives until the end of the full expression, so the raw
                // pointer stays valid while the identifier is built.
                auto c = command (("t" + juce::String (t) + "_" + juce::String (i)).toRawUTF8());
                manager.postCommand (c);
            }
        });

    // Joining first means all 150 commands are queued before any is delivered. Destroying a thread
    // that is still joinable would end the program.
    for (auto& poster : posters)
        poster.join();

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return manager.performed.size() == 3 * perThread; }));
    EXPECT_TRUE (listener.askedOnMessageThread);

    // Each thread's commands arrive in the order that thread posted them.
    for (int t = 0; t < 3; ++t)
    {
        // The next number expected from this thread. Commands of other threads may lie in between
        // and are skipped by prefix; ending at 50 shows that none was lost.
        int next = 0;
        const auto prefix = "t" + juce::String (t) + "_";

        for (const auto& id : manager.performed)
        {
            if (id.startsWith (prefix))
            {
                EXPECT_EQ (id, prefix + juce::String (next++));
            }
        }

        EXPECT_EQ (next, perThread);
    }
}
