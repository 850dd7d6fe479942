// The sweep of the helper program that the test run's fixture runs before and after the tests: it
// removes the segments that killed test processes left under a prefix, and nothing that a live
// process maps or that another prefix names.

#include "shared/link/QsSharedMemorySegment.h"
#include "tests/support/ShmTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

/** Every line a helper prints until it ends, and its exit code. */
struct ShmTestHelperReport
{
    juce::StringArray lines;
    int exitCode = -1;
};

ShmTestHelperReport runShmTestHelper (const juce::StringArray& arguments)
{
    qs::test::HelperProcess helper;
    ShmTestHelperReport report;

    if (! helper.start (arguments))
        return report;

    for (auto line = helper.readLine(); ! line.empty(); line = helper.readLine())
        report.lines.add (line);

    if (helper.waitForExit())
        report.exitCode = helper.exitCode();

    return report;
}

/** Starts a helper that maps `name`, then kills it: the segment stays behind, as a test process
    killed by a timeout leaves it. */
void leaveSegmentOfAKilledProcess (const std::string& name)
{
    qs::test::HelperProcess holder;
    ASSERT_TRUE (holder.start ({ "hold", name, "7" }));
    ASSERT_TRUE (juce::String (holder.readLine()).startsWith ("held"));
    ASSERT_TRUE (holder.killAndWait());
    ASSERT_TRUE (qs::test::segmentObjectsExist (name));
}

} // namespace

TEST (ShmTestHelperSweep, RemovesWhatKilledProcessesLeftUnderItsPrefixAndNothingALiveProcessMaps)
{
    // Prefixes of this test process, inside the build's own.
    const auto swept = qs::test::uniqueSegmentName ("sweep_");
    const auto prefix = swept.substr (swept.find ('\\') + 1);
    const auto dead = swept + "dead";
    const auto held = swept + "held";
    const auto otherPrefix = qs::test::uniqueSegmentName ("sweepOther_") + "dead";

    leaveSegmentOfAKilledProcess (dead);
    leaveSegmentOfAKilledProcess (otherPrefix);

    if (HasFatalFailure())
        return;

    juce::QsSharedMemorySegment live ("live");
    ASSERT_TRUE (live.createOrOpen (held));

    const auto during = runShmTestHelper ({ "sweep", prefix });
    EXPECT_EQ (during.exitCode, 0);
    EXPECT_TRUE (during.lines.contains ("swept " + juce::String (dead))) << during.lines.joinIntoString ("\n");
    EXPECT_TRUE (during.lines.contains ("held " + juce::String (held))) << during.lines.joinIntoString ("\n");
    EXPECT_EQ (during.lines.size(), 2);

    EXPECT_FALSE (qs::test::segmentObjectsExist (dead));
    EXPECT_TRUE (qs::test::segmentObjectsExist (held));
    EXPECT_TRUE (qs::test::segmentObjectsExist (otherPrefix)) << "another prefix was swept";

    // After a run, whatever is still there fails the check: here the segment a live process maps.
    const auto afterRunWithLeft = runShmTestHelper ({ "sweep-after", prefix });
    EXPECT_EQ (afterRunWithLeft.exitCode, 1);

    live.close();
    EXPECT_FALSE (qs::test::segmentObjectsExist (held));

    const auto afterCleanRun = runShmTestHelper ({ "sweep-after", prefix });
    EXPECT_EQ (afterCleanRun.exitCode, 0);
    EXPECT_TRUE (afterCleanRun.lines.isEmpty()) << afterCleanRun.lines.joinIntoString ("\n");

    // The other prefix's leftover goes through a sweep of its own.
    const auto other = runShmTestHelper ({ "sweep-after", otherPrefix.substr (otherPrefix.find ('\\') + 1) });
    EXPECT_EQ (other.exitCode, 1);
    EXPECT_FALSE (qs::test::segmentObjectsExist (otherPrefix));
}
