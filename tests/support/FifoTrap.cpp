#include "tests/support/FifoTrap.h"

#include "tests/support/TestSupport.h"

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs::test
{

FifoTrap::FifoTrap (const juce::File& fifoPath) : path (fifoPath)
{
    valid = ::mkfifo (path.getFullPathName().toRawUTF8(), 0600) == 0;

    if (valid)
        watcher = std::thread ([this] { watch(); });
}

FifoTrap::~FifoTrap()
{
    release();
    path.deleteFile();
}

bool FifoTrap::release()
{
    {
        const std::lock_guard guard (lock);
        done = true;
    }

    released.notify_all();

    if (watcher.joinable())
        watcher.join();

    return caught;
}

void FifoTrap::watch()
{
    std::unique_lock guard (lock);

    if (released.wait_for (guard, std::chrono::milliseconds (failingWaitMs), [this] { return done; }))
        return;

    // Still not released: a reader may be waiting in the FIFO. A writer that opens without waiting
    // finds one only if there is (ENXIO otherwise); its close then gives the reader an end of file.
    // The reader may come back for more, so the trap stays until it is released.
    do
    {
        const int fd = ::open (path.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

        if (fd >= 0)
        {
            caught = true;
            ::close (fd);
        }
    }
    while (! released.wait_for (guard, std::chrono::milliseconds (10), [this] { return done; }));
}

} // namespace qs::test
