/*
 * Makes the raw gettid system call once per thread, then answers from thread-local storage.
 */
#include "platform/ThreadId.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace qs::platform
{

std::uint32_t currentThreadId() noexcept
{
    thread_local const auto id = static_cast<std::uint32_t> (::syscall (SYS_gettid));
    return id;
}

} // namespace qs::platform
