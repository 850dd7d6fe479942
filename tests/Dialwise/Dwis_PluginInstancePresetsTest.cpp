/*
 * Exercises listing, saving and loading of preset files through a plug-in processor, on real files
 * in the folder getPresetsFolder() returns. The fixture creates that folder before a test, deletes
 * it afterwards and gives the processor dialogs that a User object answers and logs. Tests compare
 * the bytes on disk with stateBytes(), or two snapshots of stateBytes() to show that a refused
 * load changed nothing. An accepted load may still be restoring when the call returns, so tests
 * pump messages until it is done before they read values.
 */
#include "Dialwise/Dwis_PluginInstance.h"
#include "platform/UserFolders.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/support/FifoTrap.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace
{

using qs::test::getNa;
using qs::test::setNa;

/** Stands for the user in front of the dialogs. */
struct User
{
    // The callbacks capture this User by pointer, so it has to outlive every processor that is
    // given them. Each one answers inside the call, so a save that has to ask is already decided
    // when savePresetFile() returns.
    Dwis_PluginInstance::PresetDialogs dialogs()
    {
        Dwis_PluginInstance::PresetDialogs d;
        d.showAlert = [this] (const juce::String& title, const juce::String& message) { alerts.emplace_back (title, message); };
        d.askToReplace = [this] (const juce::File& file, std::function<void (bool)> answer)
        {
            asked.push_back (file);
            answer (replace);
        };
        d.chooseFile = [this] (bool save, std::function<void (const juce::File&)> chosen)
        {
            choices.push_back (save);
            chosen (choice);
        };
        return d;
    }

    std::vector<std::pair<juce::String, juce::String>> alerts;
    std::vector<juce::File> asked;
    std::vector<bool> choices;
    // Declines by default, so a test that expects a file to be replaced has to set it.
    bool replace = false;
    // The default, an empty File, stands for a chooser that was cancelled.
    juce::File choice;
};

class Presets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, which creates files and links directly in this
        // folder.
        ASSERT_TRUE (folder.createDirectory());
        processor.setPresetDialogs (user.dialogs());
    }

    // JUCE does not follow symbolic links here by default, so the links some tests create are
    // removed without touching their targets.
    void TearDown() override { folder.deleteRecursively(); }

    // Creates missing parent folders too, so "A/B/b1.qsrp" makes both A and A/B. The one-byte
    // default content is no state; it serves tests that look at names alone.
    juce::File preset (const juce::String& path, const juce::MemoryBlock& content = juce::MemoryBlock ("x", 1)) const
    {
        const auto file = folder.getChildFile (path);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
        return file;
    }

    juce::MemoryBlock stateBytes()
    {
        juce::MemoryBlock bytes;
        processor.getStateInformation (bytes);
        return bytes;
    }

    // A missing file gives an empty block, so comparing it with a state fails the expectation
    // instead of stopping the test.
    juce::MemoryBlock contentOf (const juce::File& file) const
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    const juce::File folder = Dwis_PluginInstance::getPresetsFolder();
    // Declared before the processor and therefore destroyed after it, because the processor's
    // dialogs point here.
    User user;
    qs::test::QuietProcessor processor;
};

/** The files' paths below `folder`, joined for readable failures. */
std::string relativePaths (const juce::Array<juce::File>& files, const juce::File& folder)
{
    // Keeps the order of the array, so one string comparison checks which files were found and in
    // what order.
    juce::StringArray paths;
    for (const auto& file : files)
        paths.add (file.getRelativePathFrom (folder));
    return paths.joinIntoString (" ").toStdString();
}

} // namespace

TEST_F (Presets, LiveInTheUsersDocuments)
{
    EXPECT_EQ (folder, qs::platform::documentsFolder().getChildFile ("Audio/Presets/Quillstrand/QS Dialwise"));
}

TEST_F (Presets, AreListedDepthFirstInPathOrderWithoutRegardToCase)
{
    // Created out of order on purpose. At each level the subfolders come before the files, so all
    // of A and c precedes a.qsrp, and a.qsrp precedes B.qsrp although a capital B sorts first by
    // character code.
    preset ("B.qsrp");
    preset ("a.qsrp");
    preset ("A/a1.qsrp");
    preset ("A/B/b1.qsrp");
    preset ("A/B/B2.qsrp");
    preset ("c/c1.qsrp");
    preset ("notes.txt");
    preset ("A/upper.QSRP");

    juce::Array<juce::File> found;
    Dwis_PluginInstance::collectPresetFiles (folder, found);

    // The pattern matches the extension in any case, as on every system JUCE runs on.
    EXPECT_EQ (relativePaths (found, folder), "A/B/b1.qsrp A/B/B2.qsrp A/a1.qsrp A/upper.QSRP c/c1.qsrp a.qsrp B.qsrp");
}

TEST_F (Presets, LinksBackIntoTheTreeAreNotFollowedAgain)
{
    preset ("A/a1.qsrp");
    preset ("top.qsrp");

    // A link to the presets folder itself inside it, and a second road to a folder listed already.
    ASSERT_TRUE (folder.createSymbolicLink (folder.getChildFile ("A/loop"), false));
    // Z points to A and sorts after it, so the real folder is reached first. Following Z as well
    // would list a1.qsrp a second time.
    ASSERT_TRUE (folder.getChildFile ("A").createSymbolicLink (folder.getChildFile ("Z"), false));

    juce::Array<juce::File> found;
    Dwis_PluginInstance::collectPresetFiles (folder, found);

    EXPECT_EQ (relativePaths (found, folder), "A/a1.qsrp top.qsrp");
}

TEST_F (Presets, SavingWritesTheStateUnderTheQsrpExtension)
{
    setNa (processor, 18, 66);

    // A foreign extension is replaced (mine.txt becomes mine.qsrp), a missing one is added (plain
    // becomes plain.qsrp), and the empty File writes nothing.
    processor.savePresetFile (folder.getChildFile ("mine.txt"));
    processor.savePresetFile (folder.getChildFile ("plain"));
    processor.savePresetFile (juce::File());

    EXPECT_FALSE (folder.getChildFile ("mine.txt").exists());
    EXPECT_EQ (contentOf (folder.getChildFile ("mine.qsrp")), stateBytes());
    EXPECT_EQ (contentOf (folder.getChildFile ("plain.qsrp")), stateBytes());
    EXPECT_TRUE (user.asked.empty());
}

TEST_F (Presets, APresetTheChooserDidNotWarnAboutIsReplacedOnlyWhenTheUserAgrees)
{
    const auto existing = preset ("other.qsrp", juce::MemoryBlock ("old", 3));

    // The user chose "other.txt": the chooser warned about nothing.
    user.replace = false;
    // The name maps to other.qsrp, which exists, so the question has to name that file and not the
    // one chosen.
    processor.savePresetFile (folder.getChildFile ("other.txt"));
    // Fatal on failure, because the next line indexes the first entry.
    ASSERT_EQ (user.asked.size(), 1u);
    EXPECT_EQ (user.asked[0], existing);
    EXPECT_EQ (contentOf (existing), juce::MemoryBlock ("old", 3));

    user.replace = true;
    processor.savePresetFile (folder.getChildFile ("other.txt"));
    EXPECT_EQ (contentOf (existing), stateBytes());

    // Choosing the preset itself: the chooser asked already.
    processor.savePresetFile (existing);
    // The refused and the agreed save asked once each. A count still at two shows that choosing
    // other.qsrp directly asked no third time.
    EXPECT_EQ (user.asked.size(), 2u);
}

TEST_F (Presets, LoadingAppliesAStateAndIgnoresWhatIsNoState)
{
    {
        // A second processor writes the file, so the values checked below can reach the fixture's
        // processor only through the load.
        qs::test::QuietProcessor other;
        setNa (other, 18, 66);
        setNa (other, 9, "Warm");
        other.setPresetDialogs (user.dialogs());
        other.savePresetFile (folder.getChildFile ("warm.qsrp"));
    }

    processor.loadPresetFile (folder.getChildFile ("warm.qsrp"));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return ! processor.getDwisParamsManager().isRestoringState(); }));
    EXPECT_EQ (static_cast<int> (getNa (processor, 18)), 66);
    EXPECT_EQ (getNa (processor, 9).toString(), "Warm");

    // None of these changes anything or says anything.
    const auto before = stateBytes();
    // Starts with the bytes of a valid state, so its content alone gives no reason to refuse it.
    auto oversized = preset ("huge.qsrp", before);
    {
        // A state followed by enough bytes to be larger than any state could be.
        juce::FileOutputStream stream (oversized);
        // 17 << 20 is 17,825,792, so the single byte written there makes the file 17,825,793 bytes
        // long. The stream closes at the end of this scope, before the file is loaded.
        ASSERT_TRUE (stream.setPosition (17 << 20));
        stream.writeByte (0);
    }

    for (const auto& file : { preset ("empty.qsrp", {}), preset ("text.qsrp", juce::MemoryBlock ("hello", 5)),
                              folder.getChildFile ("missing.qsrp"), folder, oversized, juce::File() })
    {
        processor.loadPresetFile (file);
        // Checked straight after the call, without pumping: a refused file must not even begin a
        // restore.
        EXPECT_FALSE (processor.getDwisParamsManager().isRestoringState()) << file.getFullPathName();
    }

    // Lets anything a load might have queued run first, so that a late change or alert would show
    // in the checks below.
    qs::test::pumpPendingMessages();
    EXPECT_EQ (stateBytes(), before);
    EXPECT_TRUE (user.alerts.empty());
}

TEST_F (Presets, OnlyRegularFilesAreRead)
{
    const auto before = stateBytes();

    // A pipe would hold the message thread until something writes to it, a device without end
    // (even one that looks like a preset through a link) until memory runs out.
    {
        qs::test::FifoTrap fifo (folder.getChildFile ("pipe.qsrp"));
        ASSERT_TRUE (fifo.isValid());
        processor.loadPresetFile (folder.getChildFile ("pipe.qsrp"));
        EXPECT_FALSE (fifo.release()) << "the load waited in the pipe";
    }

    const auto link = folder.getChildFile ("zero.qsrp");
    // The link's own name ends in .qsrp, so the extension cannot be what gets it refused.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (link, true));
    processor.loadPresetFile (link);

    EXPECT_FALSE (processor.getDwisParamsManager().isRestoringState());
    qs::test::pumpPendingMessages();
    EXPECT_EQ (stateBytes(), before);
    EXPECT_TRUE (user.alerts.empty());

    // A link to a preset is read like the preset.
    {
        qs::test::QuietProcessor other;
        setNa (other, 18, 64);
        other.setPresetDialogs (user.dialogs());
        other.savePresetFile (folder.getChildFile ("real.qsrp"));
    }

    ASSERT_TRUE (folder.getChildFile ("real.qsrp").createSymbolicLink (folder.getChildFile ("linked.qsrp"), true));
    // The counterpart to the device link above: what counts is the link's target, so links as such
    // must not be refused.
    processor.loadPresetFile (folder.getChildFile ("linked.qsrp"));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return ! processor.getDwisParamsManager().isRestoringState(); }));
    EXPECT_EQ (static_cast<int> (getNa (processor, 18)), 64);
}

TEST_F (Presets, AValueTreeOfAnotherKindOpensTheAlertAndChangesNothing)
{
    // A well-formed tree with a different type name. Unlike the plain text in the loading test,
    // which is ignored silently, it has to be reported to the user.
    juce::ValueTree node ("QS_DIALWISE_NODE_1_0_0_BUILD");
    node.setProperty ("SHM_NODE_INSTANCE_ID", 5, nullptr);
    juce::MemoryOutputStream stream;
    node.writeToStream (stream);

    const auto before = stateBytes();
    processor.loadPresetFile (preset ("node.qsrp", stream.getMemoryBlock()));

    ASSERT_EQ (user.alerts.size(), 1u);
    EXPECT_EQ (user.alerts[0].first, "The preset file could not be opened.");
    EXPECT_EQ (user.alerts[0].second, "It could be corrupt, from another Quillstrand plug-in, or it was written by an "
                                      "incompatible version of this plug-in.");
    EXPECT_FALSE (processor.getDwisParamsManager().isRestoringState());
    qs::test::pumpPendingMessages();
    EXPECT_EQ (stateBytes(), before);
}

TEST_F (Presets, TheHiddenCommandsLetTheUserChooseAFile)
{
    setNa (processor, 18, 71);
    // Has no extension, so the save is expected in hidden.qsrp.
    user.choice = folder.getChildFile ("hidden");

    std::unique_ptr<juce::QsCommand> save = std::make_unique<juce::QsCommand> (juce::Identifier ("Save hidden preset"));
    processor.postCommand (save);
    // The command runs from the message loop, so the file is checked once the queue is empty.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return processor.getNumQueuedCommands() == 0; }));
    EXPECT_EQ (contentOf (folder.getChildFile ("hidden.qsrp")), stateBytes());

    // Moves the value away from the saved 71, so seeing 71 again proves that the file was loaded.
    setNa (processor, 18, 20);
    user.choice = folder.getChildFile ("hidden.qsrp");
    std::unique_ptr<juce::QsCommand> load = std::make_unique<juce::QsCommand> (juce::Identifier ("Load hidden preset"));
    processor.postCommand (load);
    // Waits for the value and not for an empty queue, since the restore may end after the command
    // has left the queue.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return static_cast<int> (getNa (processor, 18)) == 71; }));

    // A cancelled choice does nothing.
    user.choice = juce::File();
    std::unique_ptr<juce::QsCommand> cancelled = std::make_unique<juce::QsCommand> (juce::Identifier ("Load hidden preset"));
    processor.postCommand (cancelled);
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return processor.getNumQueuedCommands() == 0; }));

    // True marks the save and false the two loads. The cancelled load counts as well, because the
    // chooser was opened for it.
    EXPECT_EQ (user.choices, (std::vector<bool> { true, false, false }));
}
