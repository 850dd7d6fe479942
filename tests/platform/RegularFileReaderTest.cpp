#include "platform/RegularFileReader.h"
#include "tests/support/FifoTrap.h"

#include <gtest/gtest.h>

namespace
{

using qs::platform::RegularFileReader;

class RegularFileReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File write (const char* name, std::size_t size) const
    {
        juce::MemoryBlock bytes (size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char> ('a' + i % 26);

        // JUCE's replaceWithData deletes a file for an empty block.
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.create().wasOk());
        EXPECT_TRUE (size == 0 || file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("qs-regular-" + juce::Uuid().toDashedString());
};

} // namespace

TEST_F (RegularFileReaderTest, ReadsRegularFilesUpToTheCapAndNothingElse)
{
    const auto exact = write ("exact", 64);
    const auto longer = write ("longer", 65);
    const auto empty = write ("empty", 0);
    const auto link = folder.getChildFile ("link");
    ASSERT_TRUE (exact.createSymbolicLink (link, true));
    const auto zeros = folder.getChildFile ("zeros");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zeros, true));

    struct Case
    {
        juce::File file;
        bool read;
        std::size_t size;
    };

    const Case cases[] = {
        { exact, true, 64 },
        { link, true, 64 },            // a link is read as what it points at
        { empty, true, 0 },
        { longer, false, 0 },          // one byte past the cap
        { zeros, false, 0 },           // a device without end
        { folder, false, 0 },
        { folder.getChildFile ("missing"), false, 0 },
        { juce::File(), false, 0 },
        // A file that says it is empty and is not: what is read counts, not what the size says.
        { juce::File ("/proc/self/status"), false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        juce::MemoryBlock content ("left over", 9);
        EXPECT_EQ (RegularFileReader::read (c.file, 64, content), c.read);
        EXPECT_EQ (content.getSize(), c.size);
    }

    juce::MemoryBlock content;
    ASSERT_TRUE (RegularFileReader::read (exact, 64, content));
    EXPECT_EQ (content, juce::MemoryBlock (write ("again", 64).loadFileAsString().toRawUTF8(), 64));

    ASSERT_TRUE (RegularFileReader::read (juce::File ("/proc/self/status"), 1 << 20, content));
    EXPECT_TRUE (content.toString().startsWith ("Name:")) << "read to its end, though it says it is empty";
}

TEST_F (RegularFileReaderTest, APipeIsRefusedWithoutWaitingForAWriter)
{
    const auto path = folder.getChildFile ("pipe");
    qs::test::FifoTrap fifo (path);
    ASSERT_TRUE (fifo.isValid());

    juce::MemoryBlock content;
    EXPECT_FALSE (RegularFileReader::read (path, 64, content));
    EXPECT_FALSE (fifo.release()) << "the read waited in the pipe";
}
