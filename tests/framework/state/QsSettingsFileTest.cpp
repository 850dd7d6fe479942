#include "framework/state/QsSettingsFile.h"
#include "framework/state/QsValueTreeReader.h"
#include "tests/support/FifoTrap.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

using juce::QsSettingsFile;

const juce::Identifier editorSize { "EDITOR_SIZE" };
const juce::Identifier clockFormat { "CLOCK_TIME_FORMAT_12/24" };

class SettingsFile : public ::testing::Test
{
protected:
    void TearDown() override { folder.deleteRecursively(); }

    juce::File fileOf (const juce::String& name) const
    {
        return folder.getChildFile ("Quillstrand").getChildFile ("QS_" + name + ".qss");
    }

    /** The tree a file holds now, as another process would read it. */
    juce::ValueTree readBack (const juce::String& name = "Dialwise") const
    {
        QsSettingsFile other (folder);
        other.open (name);
        return other.getTree();
    }

    /** Writes the file in place, as another process (or an earlier version) may have left it. */
    void writeFile (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        fileOf (name).getParentDirectory().createDirectory();
        fileOf (name).deleteFile();
        juce::FileOutputStream stream (fileOf (name));
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (bytes.isEmpty() || stream.write (bytes.getData(), bytes.getSize()));
    }

    void writeFile (const juce::String& name, const juce::ValueTree& tree) const
    {
        writeFile (name, bytesOf (tree));
    }

    static juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream stream;
        tree.writeToStream (stream);
        return stream.getMemoryBlock();
    }

    /** The files beside the settings files that keep the bytes of unreadable ones. */
    juce::Array<juce::File> keptFiles() const
    {
        return folder.getChildFile ("Quillstrand").findChildFiles (juce::File::findFilesAndDirectories, false, "*.unreadable*");
    }

    /** The bytes of a block as a vector: JUCE's comparison of two empty blocks hands memcmp null
        pointers. */
    static std::vector<std::uint8_t> bytesOf (const juce::MemoryBlock& block)
    {
        const auto* first = static_cast<const std::uint8_t*> (block.getData());
        return { first, first + block.getSize() };
    }

    static std::vector<std::uint8_t> contentOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytesOf (bytes);
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("qs-settings-" + juce::Uuid().toDashedString());
};

} // namespace

TEST (SettingsFileKeys, AreTheNamesWithUnderscoresForSpaces)
{
    EXPECT_EQ (QsSettingsFile::keyFor ("EDITOR SIZE"), editorSize);
    EXPECT_EQ (QsSettingsFile::keyFor ("CLOCK TIME FORMAT 12/24"), clockFormat);
    EXPECT_EQ (QsSettingsFile::keyFor ("HINTS VISIBLE").toString(), "HINTS_VISIBLE");
}

TEST_F (SettingsFile, FirstOpenCreatesAnEmptyTreeOfTheProductsType)
{
    QsSettingsFile settings (folder);
    settings.open ("Dialwise");

    EXPECT_EQ (settings.getFile(), fileOf ("Dialwise"));
    ASSERT_TRUE (fileOf ("Dialwise").existsAsFile());
    EXPECT_TRUE (settings.getTree().isEquivalentTo (juce::ValueTree ("Dialwise")));
    EXPECT_TRUE (readBack().isEquivalentTo (juce::ValueTree ("Dialwise")));

    // A file that did not exist is no unreadable one: nothing is kept aside.
    EXPECT_TRUE (keptFiles().isEmpty());
}

TEST_F (SettingsFile, ChangesAreSavedOnceOnTheMessageThreadAndReadByTheNextOpen)
{
    QsSettingsFile settings (folder);
    settings.open ("Dialwise");
    settings.setValue (editorSize, 1.25);
    settings.setValue (editorSize, 1.5);
    settings.setValue (clockFormat, 0);

    EXPECT_TRUE (settings.isUpdatePending());
    EXPECT_FALSE (readBack().hasProperty (editorSize));

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! settings.isUpdatePending(); }));

    const auto saved = readBack();
    EXPECT_EQ (static_cast<double> (saved[editorSize]), 1.5);
    EXPECT_EQ (static_cast<int> (saved[clockFormat]), 0);
    EXPECT_EQ (saved.getType().toString(), "Dialwise");
}

TEST_F (SettingsFile, AReopenKeepsChangesNotSavedYetAndWhatOthersSaved)
{
    QsSettingsFile settings (folder);
    settings.open ("Dialwise");
    settings.setValue (editorSize, 1.5);

    // Another process saved a setting meanwhile; then a new plug-in instance of this process opens
    // the shared settings again before the pending save ran.
    auto theirs = juce::ValueTree ("Dialwise");
    theirs.setProperty (clockFormat, 0, nullptr);
    writeFile ("Dialwise", theirs);

    settings.open ("Dialwise");
    EXPECT_EQ (static_cast<double> (settings.getTree()[editorSize]), 1.5);
    EXPECT_EQ (static_cast<int> (settings.getTree()[clockFormat]), 0);

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! settings.isUpdatePending(); }));
    const auto saved = readBack();
    EXPECT_EQ (static_cast<double> (saved[editorSize]), 1.5);
    EXPECT_EQ (static_cast<int> (saved[clockFormat]), 0);

    // Once saved, the file's own values count again.
    theirs.setProperty (editorSize, 2.0, nullptr);
    writeFile ("Dialwise", theirs);
    settings.load();
    EXPECT_EQ (static_cast<double> (settings.getTree()[editorSize]), 2.0);
}

TEST_F (SettingsFile, AFileThatHoldsNoTreeIsKeptAsideAndWrittenAnewSoThatLaterChangesAreSaved)
{
    auto saved = juce::ValueTree ("Dialwise");
    saved.setProperty (editorSize, 1.25, nullptr);
    saved.setProperty (clockFormat, 0, nullptr);
    auto cutShort = bytesOf (saved);
    cutShort.setSize (30);
    cutShort.append ("\xff\xfe\x01garbage", 10);

    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
    } cases[] {
        { "garbage", juce::MemoryBlock ("not a value tree \xff\xfe", 19) },
        { "a saved file cut short and followed by garbage", cutShort },
        { "an empty file", juce::MemoryBlock() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        folder.deleteRecursively();
        writeFile ("Dialwise", c.bytes);
        ASSERT_FALSE (juce::QsValueTreeReader::isWellFormed (c.bytes.getData(), c.bytes.getSize()));

        QsSettingsFile settings (folder);
        settings.open ("Dialwise");

        // The instance starts from the defaults, and the file holds them at once: another process
        // that reads it now finds usable settings.
        EXPECT_FALSE (settings.isFileUnreadable());
        EXPECT_TRUE (settings.getTree().isEquivalentTo (juce::ValueTree ("Dialwise")));
        EXPECT_TRUE (readBack().isEquivalentTo (juce::ValueTree ("Dialwise")));

        // The old bytes are kept beside it, under a name that says what they are.
        const auto kept = fileOf ("Dialwise").getSiblingFile ("QS_Dialwise.qss.unreadable");
        ASSERT_TRUE (kept.existsAsFile());
        EXPECT_EQ (contentOf (kept), bytesOf (c.bytes));

        // Every later change is saved.
        settings.setValue (editorSize, 1.5);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! settings.isUpdatePending(); }));
        EXPECT_EQ (static_cast<double> (readBack()[editorSize]), 1.5);
        EXPECT_EQ (keptFiles().size(), 1);
    }
}

TEST_F (SettingsFile, EachUnreadableFileIsKeptOnItsOwnAndTheFileGetsWhatThisProcessHolds)
{
    const juce::MemoryBlock first ("first garbage", 13), second ("second garbage", 14), third ("third", 5);
    writeFile ("Dialwise", first);

    QsSettingsFile settings (folder);
    settings.open ("Dialwise");
    settings.setValue (editorSize, 1.5);
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! settings.isUpdatePending(); }));

    // Damaged again while this process holds settings (saved ones, and one not saved yet), and once
    // more while the next kept name is taken by something else: the file gets what this process
    // holds, and no kept file ever replaces another.
    settings.setValue (clockFormat, 0);
    writeFile ("Dialwise", second);
    settings.open ("Dialwise");

    EXPECT_EQ (static_cast<double> (readBack()[editorSize]), 1.5);
    EXPECT_EQ (static_cast<int> (readBack()[clockFormat]), 0);

    const auto keptName = [this] (const char* suffix) { return fileOf ("Dialwise").getSiblingFile (juce::String ("QS_Dialwise.qss.unreadable") + suffix); };
    ASSERT_TRUE (keptName ("-3").createDirectory());
    writeFile ("Dialwise", third);
    settings.load();

    EXPECT_EQ (contentOf (keptName ("")), bytesOf (first));
    EXPECT_EQ (contentOf (keptName ("-2")), bytesOf (second));
    EXPECT_EQ (contentOf (keptName ("-4")), bytesOf (third));
    EXPECT_EQ (static_cast<double> (readBack()[editorSize]), 1.5);
}

TEST_F (SettingsFile, WhatIsNoRegularFileIsNeverReadNorReplaced)
{
    // A pipe would hold every new instance until something writes to it; a device without end until
    // memory runs out. Neither is read, and neither is replaced by a save.
    ASSERT_TRUE (fileOf ("Piped").getParentDirectory().createDirectory());
    qs::test::FifoTrap fifo (fileOf ("Piped"));
    ASSERT_TRUE (fifo.isValid());
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (fileOf ("Zeros"), true));

    for (const auto* name : { "Piped", "Zeros" })
    {
        SCOPED_TRACE (name);
        QsSettingsFile settings (folder);
        settings.open (name);

        EXPECT_TRUE (settings.isFileUnreadable());
        settings.setValue (editorSize, 1.5);
        EXPECT_FALSE (settings.save());
    }

    EXPECT_FALSE (fifo.release()) << "a read waited in the pipe";
    EXPECT_TRUE (fileOf ("Zeros").isSymbolicLink());
    EXPECT_TRUE (keptFiles().isEmpty());
}

TEST_F (SettingsFile, AFailedWriteLeavesThePreviousFileWhole)
{
    // A product name so long that the temporary file beside the settings file cannot be named:
    // every write fails, even for a user whom no permission stops.
    const auto name = juce::String::repeatedString ("x", 245);
    auto previous = juce::ValueTree (juce::Identifier (name));
    previous.setProperty (editorSize, 1.25, nullptr);
    writeFile (name, previous);

    QsSettingsFile settings (folder);
    settings.open (name);
    ASSERT_EQ (static_cast<double> (settings.getTree()[editorSize]), 1.25);

    settings.setValue (editorSize, 1.5);
    EXPECT_FALSE (settings.save());

    ASSERT_TRUE (fileOf (name).existsAsFile());
    EXPECT_EQ (static_cast<double> (readBack (name)[editorSize]), 1.25);
}
