#pragma once

#include <juce_core/juce_core.h>

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>

#include <csignal>
#include <sys/types.h>

namespace qs::test
{

/** qs_host_tool as a child process that plays a built bundle, with its stop file and its control
    file in the temporary folder under a name of the test's own. Its standard output and error are
    read line by line, and every line is checked for JUCE's assertion and leak reports. The child
    inherits the environment, so it maps the segment the test process named. Killed (SIGKILL) when
    the object goes, so a failing test never leaves it behind. */
class HostToolProcess
{
public:
    /** `name` makes the file names; it must be unique among the processes a test runs at once. */
    explicit HostToolProcess (const juce::String& name)
        : stopFile (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + ".stop")),
          controlFile (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + ".control"))
    {
        stopFile.deleteFile();
        controlFile.deleteFile();
    }

    ~HostToolProcess()
    {
        if (process.isRunning())
            process.kill();

        stopFile.deleteFile();
        controlFile.deleteFile();
    }

    /** Starts the tool on `bundle` with `arguments` (signal, instances, speed ...) and waits for its
        "loaded" lines and its "playing" line. */
    bool start (const juce::String& bundle, const juce::StringArray& arguments, int instances = 1)
    {
        juce::StringArray command { QS_HOST_TOOL, "--bundle", bundle, "--instances", juce::String (instances),
                                    "--stop-file", stopFile.getFullPathName(), "--control", controlFile.getFullPathName() };
        command.addArray (arguments);

        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return false;

        for (int i = 0; i < instances; ++i)
            if (! juce::String (readLine()).startsWith ("loaded "))
                return false;

        const juce::String playing (readLine());
        processId = juce::StringArray::fromTokens (playing, " ", "")[4].getIntValue();
        return playing.startsWith ("playing ") && processId > 0;
    }

    /** Stops the child as a stalled host stops (SIGSTOP: none of its threads runs, its timers, its
        audio and its message thread alike) and waits until it is stopped. */
    bool stall()
    {
        return ::kill (processId, SIGSTOP) == 0 && waitForCondition ([this] { return processState() == 'T'; });
    }

    /** Lets a stalled child go on (SIGCONT). */
    bool goOn() { return ::kill (processId, SIGCONT) == 0; }

    /** The next line (empty at the end of the output). Blocks until the child writes one or ends. */
    std::string readLine()
    {
        std::string line;

        for (char c = 0; process.readProcessOutput (&c, 1) == 1 && c != '\n';)
            line.push_back (c);

        EXPECT_EQ (line.find ("JUCE Assertion failure"), std::string::npos) << line;
        EXPECT_EQ (line.find ("Leaked objects detected"), std::string::npos) << line;
        return line;
    }

    /** Reads every line up to the end of the output (each checked as readLine does); the last one. */
    std::string readToEnd()
    {
        std::string last;

        for (auto line = readLine(); ! line.empty(); line = readLine())
            last = line;

        return last;
    }

    /** Reads lines until one is `wanted`; false when the output ends first. */
    bool waitForLine (const std::string& wanted)
    {
        for (auto line = readLine(); ! line.empty(); line = readLine())
            if (line == wanted)
                return true;

        return false;
    }

    /** Reads lines on a thread of its own until one is `wanted`; the future tells whether it came.
        Nothing else may read the child's output until the future is ready. */
    std::future<bool> watchForLine (const std::string& wanted)
    {
        return std::async (std::launch::async, [this, wanted] { return waitForLine (wanted); });
    }

    /** Runs one command line of the control file (see the tool) and waits until the tool did it. */
    bool command (const juce::String& line)
    {
        if (! controlFile.appendText (line + "\n"))
            return false;

        // The tool's standard error shares the pipe: a note it wrote without a line end may stand in
        // front of the reply, never inside it (each reply is written in one piece).
        for (auto reply = readLine(); ! reply.empty(); reply = readLine())
        {
            if (reply.ends_with ("done " + line.toStdString()))
                return true;

            if (reply.ends_with ("failed " + line.toStdString()))
                return false;
        }

        return false;
    }

    /** Tells the tool to stop and waits for it to end; whether it stopped cleanly. */
    bool stop()
    {
        if (! stopFile.create().wasOk())
            return false;

        const auto said = waitForLine ("stopped");
        return process.waitForProcessToFinish (60000) && said && process.getExitCode() == 0;
    }

    /** SIGKILL, then waits until the child is gone. */
    bool killAndWait()
    {
        process.kill();
        return process.waitForProcessToFinish (60000);
    }

private:
    /** The state letter of the child in /proc ('T' while stopped), or 0. */
    char processState() const
    {
        const auto stat = juce::File ("/proc/" + juce::String (processId) + "/stat").loadFileAsString();
        const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trimStart();
        return afterName.isEmpty() ? 0 : static_cast<char> (afterName[0]);
    }

    const juce::File stopFile, controlFile;
    juce::ChildProcess process;
    int processId = 0;
};

} // namespace qs::test
