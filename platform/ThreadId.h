#pragma once

#include <cstdint>

namespace qs::platform
{

/** A 32-bit id of the calling thread, never 0 while the thread lives (the kernel's thread id).
    Any thread; allocation-free, cached per thread after the first call. */
std::uint32_t currentThreadId() noexcept;

} // namespace qs::platform
