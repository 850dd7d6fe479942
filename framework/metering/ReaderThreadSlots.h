#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace juce::qs::dsp_meter
{

/** The registry of the (at most two) reader threads of one engine that keep their own display
    ballistics. Each slot holds a thread id (qs::platform::currentThreadId(); 0 = free). Lock-free;
    every operation may be called from any thread. */
class ReaderThreadSlots
{
public:
    static constexpr int numSlots = 2;

    /** Puts `threadId` into the first free slot, unless a slot holds it already. Returns the slot
        that holds it afterwards, or -1 when both slots hold other ids (or `threadId` is 0). */
    int registerThread (std::uint32_t threadId) noexcept;

    /** Frees the first slot that holds `threadId`; returns the slot, or -1 when none did. Used both
        by a thread for itself and by owners for a thread that has gone away. */
    int releaseThread (std::uint32_t threadId) noexcept;

    /** The slot that holds `threadId`, or -1. */
    int indexOf (std::uint32_t threadId) const noexcept;

    /** The id in `slot` (0 when free or out of range). */
    std::uint32_t idAt (int slot) const noexcept;

private:
    std::array<std::atomic<std::uint32_t>, numSlots> ids {}; // written by register/release, read by readers
};

} // namespace juce::qs::dsp_meter
