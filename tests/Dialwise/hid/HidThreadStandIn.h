#pragma once

#include "platform/ThreadId.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace qs::test
{

/** A thread that stands in for the HID thread: it runs one job at a time when asked, and the asking
    thread waits until the job is done. Tests drive the transport's passes with it step by step, so
    that the passes run on a thread that is not the message thread, without depending on timing. */
class HidThreadStandIn
{
public:
    HidThreadStandIn()
        : thread ([this] { loop(); })
    {
        std::unique_lock<std::mutex> sl (lock);
        changed.wait (sl, [this] { return threadId != 0; });
    }

    ~HidThreadStandIn()
    {
        {
            const std::lock_guard<std::mutex> sl (lock);
            quit = true;
        }

        changed.notify_all();
        thread.join();
    }

    /** Runs `job` on the stand-in thread and returns when it is done. */
    void run (std::function<void()> job)
    {
        std::unique_lock<std::mutex> sl (lock);
        pending = std::move (job);
        const auto ticket = ++requested;
        changed.notify_all();
        changed.wait (sl, [this, ticket] { return done >= ticket; });
    }

    std::uint32_t getThreadId() const noexcept { return threadId; }

private:
    void loop()
    {
        std::unique_lock<std::mutex> sl (lock);
        threadId = platform::currentThreadId();
        changed.notify_all();

        for (;;)
        {
            changed.wait (sl, [this] { return quit || done < requested; });

            if (done == requested)
                return;

            auto job = std::exchange (pending, nullptr);
            sl.unlock();
            job();
            sl.lock();
            ++done;
            changed.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    std::function<void()> pending;
    std::uint64_t requested = 0, done = 0;
    std::uint32_t threadId = 0;
    bool quit = false;
    std::thread thread;
};

} // namespace qs::test
