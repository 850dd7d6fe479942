#pragma once

#include "platform/SharedMemory.h"

#include <atomic>

namespace qs::test
{

/** The machine's shared memory behind a gate that the test opens: while it is shut every mapping is
    refused, as for a host whose process cannot map the segment (another user's segment, a sandbox, a
    full shared-memory folder); once it is open mappings are the machine's. Any thread. */
class GatedSharedMemory final : public qs::platform::SharedMemory
{
public:
    std::unique_ptr<qs::platform::SharedMemoryView> open (std::string_view name, std::size_t size,
                                                          qs::platform::SharedMemoryOpenMode mode, const Setup& setup) override
    {
        if (! isOpen.load())
        {
            ++refused;
            return nullptr;
        }

        return qs::platform::systemSharedMemory().open (name, size, mode, setup);
    }

    std::atomic<bool> isOpen { false };
    std::atomic<int> refused { 0 };
};

} // namespace qs::test
