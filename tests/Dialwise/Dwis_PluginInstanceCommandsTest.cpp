/*
 * Posts commands by id to a real processor, runs the message loop until its queue is empty and
 * checks what changed: automatable values, the host's parameter, snapshots and NA values. Commands
 * go in through `post` and are run by `deliverAll`, so a check between the two sees the state
 * before the command. Tagged commands count their own destruction, which shows who is left holding
 * a command that is replaced, consumed, ignored or still queued. The last test sends no command
 * and checks parameters that act on other members.
 */
#include "Dialwise/Dwis_PluginInstance.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/framework/params/TestParamsManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

/** A command with a tag and a deletion counter, to tell two commands of one id apart. */
class TaggedCommand final : public juce::QsCommand
{
public:
    TaggedCommand (const char* id, int commandTag, int& deletions)
        : juce::QsCommand (juce::Identifier (id)), tag (commandTag), deleted (deletions)
    {
    }

    // Counting in the destructor shows deletion wherever it happens: in delivery, on replacement
    // or with the processor.
    ~TaggedCommand() override { ++deleted; }

    const int tag;

private:
    // A reference to the test's counter, which therefore has to outlive every command that refers
    // to it.
    int& deleted;
};

/** Stands for an editor part that listens to the processor's commands. */
class CommandTaker final : public juce::CommandListener
{
public:
    explicit CommandTaker (const char* consumedId) : consumed (consumedId) {}

    // Returning true claims the command; any other id is passed on with false. The command comes
    // by reference, so the taker never owns or deletes it.
    bool handleCommand (juce::QsCommand& command) override
    {
        if (command.getId() != consumed)
            return false;

        // A plain command of the consumed id is claimed too, but leaves no tag.
        if (auto* tagged = dynamic_cast<TaggedCommand*> (&command))
            tags.push_back (tagged->tag);

        return true;
    }

    std::vector<int> tags;

private:
    const juce::Identifier consumed;
};

// The by-value parameter gives `postCommand` a named pointer to take from; anything it left there
// would be deleted on return.
void post (Dwis_PluginInstance& processor, std::unique_ptr<juce::QsCommand> command)
{
    processor.postCommand (command);
}

// The assertion is fatal only to this helper: after a timeout the calling test carries on with its
// next line.
void deliverAll (Dwis_PluginInstance& processor)
{
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return processor.getNumQueuedCommands() == 0; }));
}

} // namespace

TEST (DialwiseCommands, ResetPresetTurnsEngageOnInAGestureAndResetsTheSelectedPreset)
{
    qs::test::QuietProcessor processor;
    auto& manager = processor.getDwisParamsManager();
    manager.setAutomatableValue (nullptr, Dwis_ParamsManager::engageIndex, 0.0f);
    manager.setNaParam (nullptr, 9, juce::var ("Mine"));

    qs::test::RecordingAutomatableListener engageListener;
    manager.addAutomatableListener (&engageListener, Dwis_ParamsManager::engageIndex);

    post (processor, std::make_unique<juce::QsCommand> (juce::Identifier ("resetPreset")));
    // Still 0 right after posting: the command runs from the message loop, not inside the post.
    EXPECT_EQ (manager.getAutomatableValue (Dwis_ParamsManager::engageIndex), 0.0f);
    deliverAll (processor);

    EXPECT_EQ (manager.getAutomatableValue (Dwis_ParamsManager::engageIndex), 1.0f);
    EXPECT_EQ (processor.getParameters()[0]->getValue(), 1.0f);
    EXPECT_EQ (manager.getNaValue (9).toString(), "Default");
    // One begin and one end for parameter 0, with a single change to 1. The setup above is not
    // recorded, because the listener was added after it.
    EXPECT_EQ (engageListener.gestures, (std::vector<std::pair<int, bool>> { { 0, true }, { 0, false } }));
    EXPECT_EQ (engageListener.values, (std::vector<std::pair<int, float>> { { 0, 1.0f } }));

    manager.removeAutomatableListener (&engageListener, Dwis_ParamsManager::engageIndex);
}

TEST (DialwiseCommands, CopyFillsTheClipboardThatPasteAndPasteToAllApply)
{
    qs::test::QuietProcessor processor;
    auto& manager = processor.getDwisParamsManager();
    const auto command = [&processor] (const char* id)
    {
        post (processor, std::make_unique<juce::QsCommand> (juce::Identifier (id)));
        deliverAll (processor);
    };

    // Nothing to paste yet.
    manager.setAutomatableValue (nullptr, Dwis_ParamsManager::engageIndex, 0.0f);
    command ("paste");
    command ("pasteToAll");
    EXPECT_EQ (manager.getAutomatableValue (Dwis_ParamsManager::engageIndex), 0.0f);
    // With engage at 0, a paste to all that fell back on the current value would have turned this
    // slot to 0.
    EXPECT_EQ (manager.getSnapshotValue (7), 1.0f);
    EXPECT_FALSE (static_cast<bool> (manager.getNaValue (5)));

    command ("copy");
    EXPECT_TRUE (manager.hasCopiedValue());
    EXPECT_EQ (manager.getCopiedValue(), 0.0f);
    EXPECT_TRUE (static_cast<bool> (manager.getNaValue (5)));

    qs::test::RecordingAutomatableListener engageListener;
    manager.addAutomatableListener (&engageListener, Dwis_ParamsManager::engageIndex);

    // Moves engage away from the copied 0, so that the paste has a visible effect.
    manager.setAutomatableValue (nullptr, Dwis_ParamsManager::engageIndex, 1.0f);
    command ("paste");
    EXPECT_EQ (manager.getAutomatableValue (Dwis_ParamsManager::engageIndex), 0.0f);
    EXPECT_EQ (processor.getParameters()[0]->getValue(), 0.0f);
    // A plain paste leaves this slot at 1; only the paste to all below writes the snapshots.
    EXPECT_EQ (manager.getSnapshotValue (7), 1.0f);

    manager.setAutomatableValue (nullptr, Dwis_ParamsManager::engageIndex, 1.0f);
    command ("pasteToAll");
    EXPECT_EQ (manager.getAutomatableValue (Dwis_ParamsManager::engageIndex), 0.0f);
    for (int slot = 0; slot < Dwis_ParamsManager::numSnapshots; ++slot)
        EXPECT_EQ (manager.getSnapshotValue (slot), 0.0f) << slot;

    // Each paste is one gesture, and the clipboard stays.
    EXPECT_EQ (engageListener.gestures, (std::vector<std::pair<int, bool>> { { 0, true }, { 0, false }, { 0, true }, { 0, false } }));
    // The two direct sets to 1 opened no gesture, so the four entries above come from the two
    // pastes alone.
    EXPECT_TRUE (manager.hasCopiedValue());

    manager.removeAutomatableListener (&engageListener, Dwis_ParamsManager::engageIndex);
}

TEST (DialwiseCommands, DeviceSelectorRequestWaitsForAnEditorAndOnlyTheLastOneIsKept)
{
    qs::test::QuietProcessor processor;
    int deletions = 0;

    post (processor, std::make_unique<TaggedCommand> ("showDeviceSelector", 1, deletions));
    post (processor, std::make_unique<TaggedCommand> ("showDeviceSelector", 2, deletions));
    // The queue counts as empty although the second command is still alive: a waiting request is
    // held outside that count.
    deliverAll (processor);
    qs::test::pumpPendingMessages();

    // The first is replaced by the second, which waits.
    EXPECT_EQ (deletions, 1);

    CommandTaker menuBar ("showDeviceSelector");
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    // Listening after the editor's own menu bar, the stand-in is asked first and takes the command
    // (the real bar would open a popup, which needs a display).
    processor.addListener (&menuBar);
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! menuBar.tags.empty(); }));
    qs::test::pumpPendingMessages();

    EXPECT_EQ (menuBar.tags, (std::vector<int> { 2 }));
    EXPECT_EQ (deletions, 2);

    // A second editor finds nothing waiting.
    processor.editorBeingDeleted (editor.get());
    // The new editor is created before `reset` destroys the old one, so both exist for a moment.
    editor.reset (processor.createEditor());
    qs::test::pumpPendingMessages();
    EXPECT_EQ (menuBar.tags.size(), 1u);

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    processor.removeListener (&menuBar);
}

TEST (DialwiseCommands, CommandsNobodyHandlesAreDeleted)
{
    int deletions = 0;
    {
        qs::test::QuietProcessor processor;
        post (processor, std::make_unique<TaggedCommand> ("noSuchCommand", 1, deletions));
        post (processor, std::make_unique<TaggedCommand> ("Set version to initial", 2, deletions));
        deliverAll (processor);
        qs::test::pumpPendingMessages();
        EXPECT_EQ (deletions, 2);

        // Still queued when the processor goes away: deleted with it.
        post (processor, std::make_unique<TaggedCommand> ("showDeviceSelector", 3, deletions));
    }
    // Nothing was pumped since the third post, so this deletion, from 2 to 3, comes from the
    // processor's destruction.
    EXPECT_EQ (deletions, 3);
    // Any message the third post left behind runs here, with the processor already gone.
    qs::test::pumpPendingMessages();
}

// No messages are pumped here: each parameter has to take effect within the set call itself.
TEST (DialwiseProcessor, MembersFollowTheirParameters)
{
    qs::test::QuietProcessor processor;
    auto& manager = processor.getDwisParamsManager();

    // The clock processor set up the alarm while the processor was built (the default is false).
    EXPECT_TRUE (static_cast<bool> (manager.getNaValue (23)));

    manager.setNaParam (nullptr, 443, juce::var (6));
    EXPECT_EQ (processor.getChannelAudition().getAuditionId(), 6);

    manager.setNaParam (nullptr, 20, juce::var (100));
    manager.setNaParam (nullptr, 397, juce::var (true));
    // Setting 397 to true puts 20 back to 0; the 100 set before makes that reset visible.
    EXPECT_EQ (static_cast<int> (manager.getNaValue (20)), 0);
}
