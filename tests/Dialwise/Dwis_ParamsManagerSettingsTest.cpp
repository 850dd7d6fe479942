/*
 * Checks which settings the plug-in instances share through one file on disk, and what a new
 * instance takes from it. A value set on a processor marks the shared settings object as pending,
 * and the file is written later, while messages are pumped; a processor reads the settings when it
 * is built. A test therefore waits for the save before it looks at the file, and puts a prepared
 * file in place before it builds a processor.
 */
#include "Dialwise/Dwis_PluginInstance.h"
#include "framework/state/QsValueTreeReader.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

using qs::test::getNa;
using qs::test::setNa;

juce::File settingsFile()
{
    return juce::QsSettingsFile::defaultFolder().getChildFile ("Quillstrand/QS_Dialwise.qss");
}

/** What the settings file holds now. */
juce::ValueTree fileContent()
{
    juce::MemoryBlock bytes;
    // A file that cannot be read gives an invalid tree, which is not equivalent to the empty
    // "Dialwise" tree of a new file.
    if (! settingsFile().loadFileAsData (bytes))
        return {};
    return juce::QsValueTreeReader::read (bytes.getData(), bytes.getSize());
}

// False when no settings object exists, which this check does not create, or when the update is
// still pending after the wait. With nothing pending it succeeds at once.
bool saved()
{
    auto* settings = juce::QsSettingsFile::getInstanceWithoutCreating();
    return settings != nullptr && qs::test::pumpMessagesUntil ([settings] { return ! settings->isUpdatePending(); });
}

} // namespace

TEST (DialwiseSettings, TheFirstInstanceCreatesAnEmptyFileAndStartsFromDefaults)
{
    ASSERT_FALSE (settingsFile().exists());

    qs::test::QuietProcessor processor;

    EXPECT_TRUE (fileContent().isEquivalentTo (juce::ValueTree ("Dialwise")));
    EXPECT_EQ (static_cast<double> (getNa (processor, 7)), 1.0);
    EXPECT_EQ (static_cast<int> (getNa (processor, 498)), 1);
}

TEST (DialwiseSettings, MachineWideValuesReachEveryLaterInstanceAndOthersNeverTouchTheFile)
{
    {
        // This instance ends with the block, so the later one cannot get its values from a living
        // instance.
        qs::test::QuietProcessor first;
        setNa (first, 7, 1.5);
        setNa (first, 498, 0);
        setNa (first, 1, juce::var (juce::int64 (4242)));
        ASSERT_TRUE (saved());

        const auto content = fileContent();
        EXPECT_EQ (static_cast<double> (content["EDITOR_SIZE"]), 1.5);
        EXPECT_EQ (static_cast<int> (content["CLOCK_TIME_FORMAT_12/24"]), 0);
        EXPECT_EQ (static_cast<juce::int64> (content["CONNECTED_DEV_SN"]), 4242);

        // Ids that are not machine-wide stay out of it.
        setNa (first, 9, "Mine");
        setNa (first, 18, 80);
        // Gives a write that these two ids might have caused the time to reach the file before the
        // comparison.
        ASSERT_TRUE (saved());
        EXPECT_TRUE (fileContent().isEquivalentTo (content));
    }

    qs::test::QuietProcessor later;
    EXPECT_EQ (static_cast<double> (getNa (later, 7)), 1.5);
    EXPECT_EQ (static_cast<int> (getNa (later, 498)), 0);
    EXPECT_EQ (static_cast<juce::int64> (getNa (later, 1)), 4242);
    EXPECT_EQ (getNa (later, 9).toString(), "Default");
}

TEST (DialwiseSettings, AnInstanceBuiltBeforeTheSaveRanKeepsTheOtherInstancesChange)
{
    qs::test::QuietProcessor first;
    setNa (first, 7, 1.5);

    // The save is still pending when the next instance reads the settings again.
    auto* settings = juce::QsSettingsFile::getInstanceWithoutCreating();
    ASSERT_NE (settings, nullptr);
    // The case exists only while the save is pending: the file does not hold 1.5 yet, so the
    // second instance must get it from the settings in memory.
    ASSERT_TRUE (settings->isUpdatePending());

    qs::test::QuietProcessor second;
    EXPECT_EQ (static_cast<double> (getNa (second, 7)), 1.5);

    ASSERT_TRUE (saved());
    EXPECT_EQ (static_cast<double> (fileContent()["EDITOR_SIZE"]), 1.5);
}

TEST (DialwiseSettings, AValueOfAnotherKindInTheFileGivesTheDefault)
{
    auto written = juce::ValueTree ("Dialwise");
    written.setProperty ("EDITOR_SIZE", "huge", nullptr);
    written.setProperty ("HINTS_VISIBLE", std::numeric_limits<double>::quiet_NaN(), nullptr);
    // A valid value beside the two unusable ones: reading 0 and not the default 1 shows that a bad
    // property does not discard its neighbours.
    written.setProperty ("CLOCK_TIME_FORMAT_12/24", 0, nullptr);

    juce::MemoryOutputStream stream;
    written.writeToStream (stream);
    settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (settingsFile().replaceWithData (stream.getData(), stream.getDataSize()));

    qs::test::QuietProcessor processor;
    EXPECT_EQ (static_cast<double> (getNa (processor, 7)), 1.0);
    EXPECT_FALSE (static_cast<bool> (getNa (processor, 10)));
    EXPECT_EQ (static_cast<int> (getNa (processor, 498)), 0);
}

TEST (DialwiseSettings, AFileCutShortIsKeptAsideAndEveryLaterChangeOfTheSettingsIsSaved)
{
    // The file of an earlier run, cut short after 30 bytes and followed by garbage.
    auto written = juce::ValueTree ("Dialwise");
    written.setProperty ("EDITOR_SIZE", 1.5, nullptr);
    written.setProperty ("CLOCK_TIME_FORMAT_12/24", 0, nullptr);
    juce::MemoryOutputStream stream;
    written.writeToStream (stream);
    auto damaged = stream.getMemoryBlock();
    damaged.setSize (30);
    // The 10 bytes are the two escapes and the eight characters after them, without the
    // terminating zero, so the file is 30 + 10 = 40 bytes long.
    damaged.append ("\xff\xfe garbage", 10);
    settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (settingsFile().replaceWithData (damaged.getData(), damaged.getSize()));

    {
        qs::test::QuietProcessor processor;
        // The default and not the 1.5 written above: nothing is taken from the damaged file.
        EXPECT_EQ (static_cast<double> (getNa (processor, 7)), 1.0);
        EXPECT_EQ (static_cast<int> (getNa (processor, 498)), 1);

        setNa (processor, 7, 1.25);
        ASSERT_TRUE (saved());
        EXPECT_EQ (static_cast<double> (fileContent()["EDITOR_SIZE"]), 1.25);

        juce::MemoryBlock kept;
        ASSERT_TRUE (settingsFile().getSiblingFile ("QS_Dialwise.qss.unreadable").loadFileAsData (kept));
        EXPECT_EQ (kept, damaged);
    }

    qs::test::QuietProcessor later;
    EXPECT_EQ (static_cast<double> (getNa (later, 7)), 1.25);
}
