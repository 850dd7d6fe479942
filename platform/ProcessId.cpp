/*
 * Nothing is cached, so a forked child or a changed effective user shows at once.
 */
#include "platform/ProcessId.h"

#include <unistd.h>

namespace qs::platform
{

std::uint32_t currentProcessId() noexcept
{
    return static_cast<std::uint32_t> (::getpid());
}

std::uint32_t currentUserId() noexcept
{
    return static_cast<std::uint32_t> (::geteuid());
}

} // namespace qs::platform
