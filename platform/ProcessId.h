#pragma once

#include <cstdint>

namespace qs::platform
{

/** The calling process's id. Any thread. */
std::uint32_t currentProcessId() noexcept;

/** The effective user id of the calling process. Any thread. */
std::uint32_t currentUserId() noexcept;

} // namespace qs::platform
