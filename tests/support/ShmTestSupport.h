#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace qs::test
{

/** The start of the name of every segment the tests of this build make ("Quillstrand_Test_<tag>_",
    the tag taken from the build folder): the test run's fixture sweeps what its tests left under it
    before and after the run, and never touches the segments of another build's tests. */
std::string testSegmentPrefix();

/** A segment name of this test process alone ("Local\<testSegmentPrefix><pid>_<test>"), so that
    parallel test runs, and other suites running on the machine, never share a segment. */
std::string uniqueSegmentName (const std::string& testName);

/** Whether anything of the segment `name` (its memory or its holder object) is left in the
    shared-memory folder. */
bool segmentObjectsExist (const std::string& name);

/** Removes what processes that died left of the segment `name` (its memory and holder objects),
    as the next opener would, once no live process maps it; a segment a live process maps stays.
    For a test that had to kill a program that maps the segment. */
void removeSegmentLeftByDeadProcesses (const std::string& name);

/** Points the segment name that every plug-in instance of this process (and of the child processes
    it starts, which inherit the environment) uses at uniqueSegmentName (testName), for the object's
    lifetime. */
class ScopedSegmentName
{
public:
    explicit ScopedSegmentName (const std::string& testName);
    ~ScopedSegmentName();

    const std::string name;

private:
    std::optional<std::string> previous; // the name before, put back at the end
};

/** A helper program started by a test, with its standard output read line by line. It is killed
    (SIGKILL) when the object goes, so a failing test never leaves it behind. */
class HelperProcess
{
public:
    HelperProcess() = default;
    ~HelperProcess();

    /** Starts the helper program built beside the tests with these arguments. */
    bool start (const juce::StringArray& arguments);

    /** The next line the helper wrote (without the newline); empty at its end of output. Blocks until
        the helper writes a line or ends. */
    std::string readLine();

    /** SIGKILL, then waits until the helper is gone. Returns whether it is gone. */
    bool killAndWait();

    /** Waits until the helper ends by itself (the cap only bounds a failing test). */
    bool waitForExit (int capMs = 30000);

    int exitCode() { return static_cast<int> (process.getExitCode()); }

private:
    juce::ChildProcess process;
    bool started = false;
};

} // namespace qs::test
