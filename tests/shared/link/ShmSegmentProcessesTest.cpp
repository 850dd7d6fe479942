// The segment between real processes: the tests start the helper program beside them, follow it
// through the lines it prints, and kill it with SIGKILL where a crash is the point.

#include "shared/link/QsSharedMemorySegment.h"
#include "platform/ProcessId.h"
#include "tests/support/ShmTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using juce::QsSharedMemorySegment;
using qs::test::HelperProcess;

/** A scratch folder of this test process for the helpers' go and release files. */
class ScratchFolder
{
public:
    explicit ScratchFolder (const std::string& testName)
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("qs_shm_" + juce::String (qs::platform::currentProcessId()) + "_" + testName))
    {
        folder.deleteRecursively();
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File file (const char* name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};

/** The words of a helper's line. */
juce::StringArray wordsOf (const std::string& line)
{
    return juce::StringArray::fromTokens (juce::String (line), " ", "");
}

} // namespace

TEST (ShmSegmentProcesses, OfTwoProcessesRacingToCreateExactlyOneInitialises)
{
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE (round);
        const auto name = qs::test::uniqueSegmentName ("race" + std::to_string (round));
        const ScratchFolder scratch ("race" + std::to_string (round));
        const auto go = scratch.file ("go");
        const auto release = scratch.file ("release");

        // Each helper's clock reads another second, so the slots' heartbeats tell who initialised.
        HelperProcess a, b;
        ASSERT_TRUE (a.start ({ "race", name, go.getFullPathName(), release.getFullPathName(), "7000000" }));
        ASSERT_TRUE (b.start ({ "race", name, go.getFullPathName(), release.getFullPathName(), "9000000" }));
        ASSERT_TRUE (go.create().wasOk());

        const auto first = wordsOf (a.readLine());
        const auto second = wordsOf (b.readLine());
        ASSERT_EQ (first.size(), 5) << first.joinIntoString (" ");
        ASSERT_EQ (second.size(), 5) << second.joinIntoString (" ");

        EXPECT_EQ (first[1], "1");
        EXPECT_EQ (second[1], "1");
        EXPECT_EQ (first[2].getIntValue() + second[2].getIntValue(), 1) << "exactly one initialises";
        EXPECT_EQ (first[3], "2");
        EXPECT_EQ (second[3], "2");

        const auto initialiser = first[2] == "1" ? first : second;
        const auto expectedHeartbeat = initialiser == first ? "7000" : "9000";
        EXPECT_EQ (first[4], expectedHeartbeat);
        EXPECT_EQ (second[4], expectedHeartbeat);

        // Both close normally: nothing of the segment is left behind.
        ASSERT_TRUE (release.create().wasOk());
        EXPECT_EQ (a.readLine(), "closed");
        EXPECT_EQ (b.readLine(), "closed");
        ASSERT_TRUE (a.waitForExit());
        ASSERT_TRUE (b.waitForExit());
        EXPECT_EQ (a.exitCode(), 0);
        EXPECT_EQ (b.exitCode(), 0);
        EXPECT_FALSE (qs::test::segmentObjectsExist (name));
    }
}

TEST (ShmSegmentProcesses, AfterEveryHolderWasKilledTheNextOpenerGetsAFreshSegment)
{
    const auto name = qs::test::uniqueSegmentName ("killed");

    HelperProcess a, b;
    ASSERT_TRUE (a.start ({ "hold", name, "81" }));
    ASSERT_TRUE (b.start ({ "hold", name, "82" }));
    ASSERT_EQ (wordsOf (a.readLine())[0], "held");
    ASSERT_EQ (wordsOf (b.readLine())[0], "held");

    {
        QsSharedMemorySegment watcher;
        ASSERT_TRUE (watcher.createOrOpen (name));
        EXPECT_TRUE (watcher.isInstanceIdInUse (81));
        EXPECT_TRUE (watcher.isInstanceIdInUse (82));
        EXPECT_EQ (watcher.access().attachCount(), 3);
    }

    ASSERT_TRUE (a.killAndWait());
    ASSERT_TRUE (b.killAndWait());
    EXPECT_TRUE (qs::test::segmentObjectsExist (name)) << "the killed processes could not remove it";

    QsSharedMemorySegment opener;
    ASSERT_TRUE (opener.createOrOpen (name));
    EXPECT_TRUE (opener.didInitialise());
    EXPECT_TRUE (opener.access().isReady());
    EXPECT_FALSE (opener.isInstanceIdInUse (81));
    EXPECT_FALSE (opener.isInstanceIdInUse (82));
    EXPECT_EQ (opener.access().attachCount(), 1) << "the dead processes' counts went with the old segment";

    opener.close();
    EXPECT_FALSE (qs::test::segmentObjectsExist (name));
}

TEST (ShmSegmentProcesses, ASegmentLeftHalfInitialisedIsRecoveredNotWaitedOn)
{
    const auto name = qs::test::uniqueSegmentName ("halfInitialised");

    // With a live holder: the segment stays, in state 1, after its initialiser died.
    HelperProcess holder, initialiser;
    ASSERT_TRUE (holder.start ({ "hold", name, "91" }));
    ASSERT_EQ (wordsOf (holder.readLine())[0], "held");
    ASSERT_TRUE (initialiser.start ({ "die-initialising", name }));
    ASSERT_EQ (initialiser.readLine(), "initialising");
    ASSERT_TRUE (initialiser.killAndWait());

    {
        ::setenv (QsSharedMemorySegment::nameOverrideVariable, name.c_str(), 1);
        QsSharedMemorySegment reader;
        EXPECT_FALSE (reader.openExisting()) << "not ready";
        ::unsetenv (QsSharedMemorySegment::nameOverrideVariable);
    }

    QsSharedMemorySegment opener;
    ASSERT_TRUE (opener.createOrOpen (name));
    EXPECT_TRUE (opener.didInitialise());
    EXPECT_TRUE (opener.access().isReady());
    opener.close();

    ASSERT_TRUE (holder.killAndWait());

    // Alone: the initialiser that died held the only mapping, and the next opener starts afresh.
    HelperProcess lone;
    ASSERT_TRUE (lone.start ({ "die-initialising", name }));
    ASSERT_EQ (lone.readLine(), "initialising");
    ASSERT_TRUE (lone.killAndWait());

    ASSERT_TRUE (opener.createOrOpen (name));
    EXPECT_TRUE (opener.didInitialise());
    EXPECT_TRUE (opener.access().isReady());
    opener.close();
    EXPECT_FALSE (qs::test::segmentObjectsExist (name));
}

TEST (ShmSegmentProcesses, AFullSharedMemoryFolderFailsTheOpenInsteadOfKillingTheProcess)
{
    // A container's 64 KiB folder, and a folder that leaked objects have filled up to 64 KiB: the
    // object can be created and sized, but there are no pages behind it. The helper makes its folder
    // in a mount namespace of its own.
    struct Case
    {
        const char* what;
        const char* folderBytes;
        const char* leftoverBytes;
        const char* retried; // once the leftover has gone
    };

    const Case cases[] = {
        { "small folder", "65536", "0", "retried 0" },
        { "filled folder", "1048576", "983040", "retried 1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HelperProcess helper;
        ASSERT_TRUE (helper.start ({ "full-folder", qs::test::uniqueSegmentName ("full"), c.folderBytes, c.leftoverBytes }));

        const auto first = helper.readLine();

        if (first == "unsupported")
            GTEST_SKIP() << "this machine allows no mount namespace of our own";

        EXPECT_EQ (first, "opened 0 0 0") << "the open fails, unmapped, leaving nothing behind";
        EXPECT_EQ (helper.readLine(), c.retried);
        ASSERT_TRUE (helper.waitForExit());
        EXPECT_EQ (helper.exitCode(), 0);
    }
}
