#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qs::test
{

/** A FIFO (named pipe) where a file is expected, for readers that must never wait on one. Opening a
    FIFO for reading waits until a writer comes, for ever when none does: so that a reader that falls
    into it fails its test instead of hanging the run, the trap comes as that writer once
    failingWaitMs have passed without `release`, lets the reader go, and reports it.

    Create, release and destroy it on one thread (the test's). */
class FifoTrap
{
public:
    /** Makes the FIFO at `path` (which must not exist). */
    explicit FifoTrap (const juce::File& path);

    /** Releases the trap when the test did not, and removes the FIFO. */
    ~FifoTrap();

    /** Whether the FIFO could be made. */
    bool isValid() const noexcept { return valid; }

    /** The code under test returned: stops the trap. Returns whether a reader was caught in the FIFO
        and had to be let go. */
    bool release();

private:
    void watch();

    const juce::File path;
    bool valid = false;
    bool caught = false;

    std::mutex lock;
    std::condition_variable released;
    bool done = false;
    std::thread watcher;
};

} // namespace qs::test
