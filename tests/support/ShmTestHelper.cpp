// A second process for the segment tests. It maps a segment the way a plug-in does and reports on
// its standard output, one line per event, so that a test can follow it without timing:
//
//   race <name> <go file> <release file> <clock ms>
//       waits for the go file, createOrOpen, prints "opened <ok> <initialised> <state> <heartbeat of
//       slot 0>", waits for the release file, closes, prints "closed".
//   hold <name> <instance id>
//       createOrOpen, claims a slot, prints "held <slot>", then waits to be killed.
//   die-initialising <name>
//       opens the segment and, still inside the exclusive open, claims the initialisation (state 1),
//       prints "initialising" and waits to be killed there: an initialiser that dies half-way.
//   full-folder <name> <folder bytes> <leftover bytes>
//       in a mount namespace of its own, puts a tmpfs of <folder bytes> over the shared-memory
//       folder and fills <leftover bytes> of it with a file, as leaked objects do; then createOrOpen
//       and prints "opened <ok> <mapped> <objects left>"; removes the file, tries again and prints
//       "retried <ok>". Prints "unsupported" when it may not make a mount namespace (no root, and no
//       user namespaces either).
//   sweep <prefix>
//       removes the segments of this user whose object names start with <prefix> and that no live
//       process maps (what killed processes left), the way the next opener would; prints "swept
//       <name>" for each one removed and "held <name>" for each one a live process still maps.
//   sweep-after <prefix>
//       as sweep, then ends with exit code 1 when it found any segment at all: after a test run,
//       anything of the run still there was left by a test.
//
// Waits are for conditions; their caps only end a helper whose test died.

#include "platform/ProcessId.h"
#include "platform/SharedMemory.h"
#include "shared/link/QsSharedMemorySegment.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace
{

constexpr auto cap = std::chrono::seconds (120);

void say (const std::string& line)
{
    std::printf ("%s\n", line.c_str());
    std::fflush (stdout);
}

bool waitForFile (const juce::File& file)
{
    const auto deadline = std::chrono::steady_clock::now() + cap;

    while (! file.exists())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    return true;
}

[[noreturn]] void waitToBeKilled()
{
    std::this_thread::sleep_for (cap);
    std::_Exit (3);
}

int race (const juce::String& name, const juce::File& go, const juce::File& release, std::uint32_t clockMs)
{
    if (! waitForFile (go))
        return 2;

    const qs::platform::ManualSegmentClock clock (clockMs);
    {
        juce::QsSharedMemorySegment segment ("race", qs::platform::systemSharedMemory(), clock);
        const auto ok = segment.createOrOpen (name);
        const auto access = segment.access();

        say ("opened " + std::to_string (ok) + " " + std::to_string (segment.didInitialise()) + " "
             + std::to_string (access.state()) + " " + std::to_string (access.heartbeat (0)));

        if (! waitForFile (release))
            return 2;

        segment.close();
    }

    say ("closed");
    return 0;
}

int hold (const juce::String& name, std::uint32_t id)
{
    juce::QsSharedMemorySegment segment ("hold");

    if (! segment.createOrOpen (name))
        return 2;

    const auto slot = segment.access().claimSlot (id, 0);
    say ("held " + std::to_string (slot));
    waitToBeKilled();
}

int dieInitialising (const juce::String& name)
{
    const auto osName = juce::QsSharedMemorySegment::osNameFor (name);

    if (! osName.has_value())
        return 2;

    qs::platform::systemSharedMemory().open (osName->toStdString(), juce::ShmLayout::segmentSize,
                                             qs::platform::SharedMemoryOpenMode::createOrOpen,
                                             [] (std::uint8_t* bytes, bool)
    {
        auto* layout = reinterpret_cast<juce::ShmSegmentLayout*> (bytes);
        std::atomic_ref<std::uint32_t> (layout->header.state).store (juce::ShmLayout::stateInitialising);
        say ("initialising");
        waitToBeKilled();
        return false;
    });

    return 2;
}

bool writeProcFile (const char* path, const std::string& text)
{
    std::ofstream file (path);
    file << text;
    file.close();
    return ! file.fail();
}

/** Gives this process a mount namespace of its own, with a tmpfs of `bytes` over the shared-memory
    folder; the machine's folder stays as it is. */
bool mountSmallSharedMemoryFolder (std::size_t bytes)
{
    if (::unshare (CLONE_NEWNS) != 0)
    {
        // Without the right to (not root), a user namespace of its own grants it, where the system
        // allows those. This process has one thread, as the call requires.
        const auto uid = std::to_string (::getuid());
        const auto gid = std::to_string (::getgid());

        if (::unshare (CLONE_NEWUSER | CLONE_NEWNS) != 0 || ! writeProcFile ("/proc/self/setgroups", "deny")
            || ! writeProcFile ("/proc/self/uid_map", uid + " " + uid + " 1")
            || ! writeProcFile ("/proc/self/gid_map", gid + " " + gid + " 1"))
            return false;
    }

    // Nothing mounted here may reach the machine's mount table.
    if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;

    const auto options = "size=" + std::to_string (bytes) + ",mode=1777";
    return ::mount ("tmpfs", qs::platform::sharedMemoryFolder().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

bool objectsLeft (const juce::String& name)
{
    const auto names = qs::platform::sharedMemoryObjectNames (name.toStdString(), qs::platform::currentUserId());
    const juce::File folder (qs::platform::sharedMemoryFolder());
    return names.has_value()
        && (folder.getChildFile (names->memory.substr (1)).exists() || folder.getChildFile (names->holder.substr (1)).exists());
}

int fullFolder (const juce::String& name, std::size_t folderBytes, std::size_t leftoverBytes)
{
    if (! mountSmallSharedMemoryFolder (folderBytes))
    {
        say ("unsupported");
        return 0;
    }

    const auto leftover = juce::File (qs::platform::sharedMemoryFolder()).getChildFile ("leftover");

    if (leftoverBytes > 0)
    {
        juce::MemoryBlock bytes (leftoverBytes, true);

        if (! leftover.replaceWithData (bytes.getData(), bytes.getSize()))
            return 2;
    }

    juce::QsSharedMemorySegment segment ("full");
    const auto ok = segment.createOrOpen (name);
    say ("opened " + std::to_string (ok) + " " + std::to_string (segment.isMapped()) + " " + std::to_string (objectsLeft (name)));

    segment.close();
    leftover.deleteFile();
    say ("retried " + std::to_string (segment.createOrOpen (name)));
    return 0;
}

/** The segment names ("Local\<rest>" or "Global\<rest>") behind the objects of this user in the
    shared-memory folder whose names start with `prefix`: a segment's memory object and its holder
    give one name. */
std::set<std::string> segmentsStartingWith (const std::string& prefix)
{
    const auto perUserEnd = ".u" + std::to_string (qs::platform::currentUserId());
    const std::string globalEnd = ".global", holderEnd = ".holder";
    std::set<std::string> names;
    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator (qs::platform::sharedMemoryFolder(), error))
    {
        auto object = entry.path().filename().string();

        if (! object.starts_with (prefix))
            continue;

        if (object.ends_with (holderEnd))
            object.resize (object.size() - holderEnd.size());

        if (object.ends_with (perUserEnd))
            names.insert ("Local\\" + object.substr (0, object.size() - perUserEnd.size()));
        else if (object.ends_with (globalEnd))
            names.insert ("Global\\" + object.substr (0, object.size() - globalEnd.size()));
    }

    return names;
}

/** Removes the segments under `prefix` that no live process maps and reports each segment found.
    Returns how many it found. */
int sweep (const std::string& prefix)
{
    const auto found = segmentsStartingWith (prefix);

    // An open of an existing segment that finds no live mapping removes what the dead left, under the
    // same locks as every open and close, so a process joining meanwhile is never cut off. A live
    // segment is never mapped here: its size is never one byte.
    for (const auto& name : found)
        qs::platform::systemSharedMemory().open (name, 1, qs::platform::SharedMemoryOpenMode::openExisting, nullptr);

    const auto left = segmentsStartingWith (prefix);

    for (const auto& name : found)
        say ((left.contains (name) ? "held " : "swept ") + name);

    return static_cast<int> (found.size());
}

} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);
    const auto mode = args[0];

    if (mode == "race" && args.size() == 5)
        return race (args[1], juce::File (args[2]), juce::File (args[3]), static_cast<std::uint32_t> (args[4].getLargeIntValue()));

    if (mode == "hold" && args.size() == 3)
        return hold (args[1], static_cast<std::uint32_t> (args[2].getLargeIntValue()));

    if (mode == "die-initialising" && args.size() == 2)
        return dieInitialising (args[1]);

    if (mode == "full-folder" && args.size() == 4)
        return fullFolder (args[1], static_cast<std::size_t> (args[2].getLargeIntValue()),
                           static_cast<std::size_t> (args[3].getLargeIntValue()));

    if (mode == "sweep" && args.size() == 2)
    {
        sweep (args[1].toStdString());
        return 0;
    }

    if (mode == "sweep-after" && args.size() == 2)
    {
        if (sweep (args[1].toStdString()) == 0)
            return 0;

        std::fprintf (stderr, "The tests of this run left the segments above in %s.\n",
                      qs::platform::sharedMemoryFolder().c_str());
        return 1;
    }

    return 64;
}
