#include "framework/metering/ReaderThreadSlots.h"

namespace juce::qs::dsp_meter
{

int ReaderThreadSlots::registerThread (std::uint32_t threadId) noexcept
{
    if (threadId == 0)
        return -1;

    // Look for the id in every slot before taking a free one: a thread whose earlier slot sits behind
    // a slot freed since must not end up registered twice.
    if (const auto existing = indexOf (threadId); existing >= 0)
        return existing;

    for (int i = 0; i < numSlots; ++i)
    {
        auto expected = std::uint32_t { 0 };

        if (ids[static_cast<size_t> (i)].compare_exchange_strong (expected, threadId, std::memory_order_acq_rel))
            return i;
    }

    return -1;
}

int ReaderThreadSlots::releaseThread (std::uint32_t threadId) noexcept
{
    if (threadId == 0)
        return -1;

    for (int i = 0; i < numSlots; ++i)
    {
        auto expected = threadId;

        if (ids[static_cast<size_t> (i)].compare_exchange_strong (expected, 0, std::memory_order_acq_rel))
            return i;
    }

    return -1;
}

int ReaderThreadSlots::indexOf (std::uint32_t threadId) const noexcept
{
    if (threadId == 0)
        return -1;

    for (int i = 0; i < numSlots; ++i)
        if (ids[static_cast<size_t> (i)].load (std::memory_order_acquire) == threadId)
            return i;

    return -1;
}

std::uint32_t ReaderThreadSlots::idAt (int slot) const noexcept
{
    return slot >= 0 && slot < numSlots ? ids[static_cast<size_t> (slot)].load (std::memory_order_acquire) : 0;
}

} // namespace juce::qs::dsp_meter
