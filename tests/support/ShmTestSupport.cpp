#include "tests/support/ShmTestSupport.h"

#include "platform/ProcessId.h"
#include "platform/SharedMemory.h"
#include "shared/link/QsSharedMemorySegment.h"

#include <cstdlib>

// The build gives this file the prefix of its tests' segments (tests/CMakeLists.txt).
#ifndef QS_TEST_SEGMENT_PREFIX
 #error "QS_TEST_SEGMENT_PREFIX must be defined"
#endif

namespace qs::test
{

std::string testSegmentPrefix()
{
    return QS_TEST_SEGMENT_PREFIX;
}

std::string uniqueSegmentName (const std::string& testName)
{
    return "Local\\" + testSegmentPrefix() + std::to_string (qs::platform::currentProcessId()) + "_" + testName;
}

bool segmentObjectsExist (const std::string& name)
{
    const auto names = qs::platform::sharedMemoryObjectNames (name, qs::platform::currentUserId());

    if (! names.has_value())
        return false;

    const auto folder = juce::File (qs::platform::sharedMemoryFolder());
    return folder.getChildFile (names->memory.substr (1)).exists() || folder.getChildFile (names->holder.substr (1)).exists();
}

void removeSegmentLeftByDeadProcesses (const std::string& name)
{
    // An open of an existing segment that finds no live mapping removes what the dead left, under
    // the locks of every open and close. A live segment is never mapped here: its size is never one
    // byte.
    qs::platform::systemSharedMemory().open (name, 1, qs::platform::SharedMemoryOpenMode::openExisting, nullptr);
}

ScopedSegmentName::ScopedSegmentName (const std::string& testName) : name (uniqueSegmentName (testName))
{
    if (const auto* before = std::getenv (juce::QsSharedMemorySegment::nameOverrideVariable))
        previous = before;

    ::setenv (juce::QsSharedMemorySegment::nameOverrideVariable, name.c_str(), 1);
}

ScopedSegmentName::~ScopedSegmentName()
{
    if (previous.has_value())
        ::setenv (juce::QsSharedMemorySegment::nameOverrideVariable, previous->c_str(), 1);
    else
        ::unsetenv (juce::QsSharedMemorySegment::nameOverrideVariable);
}

HelperProcess::~HelperProcess()
{
    if (started && process.isRunning())
        killAndWait();
}

bool HelperProcess::start (const juce::StringArray& arguments)
{
    juce::StringArray command;
    command.add (QS_SHM_TEST_HELPER);
    command.addArray (arguments);
    started = process.start (command, juce::ChildProcess::wantStdOut);
    return started;
}

std::string HelperProcess::readLine()
{
    std::string line;

    for (;;)
    {
        char c = 0;

        if (process.readProcessOutput (&c, 1) != 1 || c == '\n')
            return line;

        line.push_back (c);
    }
}

bool HelperProcess::killAndWait()
{
    process.kill();
    return process.waitForProcessToFinish (30000);
}

bool HelperProcess::waitForExit (int capMs)
{
    return process.waitForProcessToFinish (capMs);
}

} // namespace qs::test
