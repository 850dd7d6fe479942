#pragma once

#include "shared/link/QsSharedMemorySegment.h"

#include <atomic>
#include <span>
#include <vector>

namespace juce
{

/** The node's side of the shared segment: its segment handle, the slot it claimed and the ids it
    claimed it with, and the node-side slot operations. The node's writer derives from it.

    Threads: the message thread owns the handle (opens, closes), claims and releases the slot and
    works on request entries; the node's meter worker calls publishRecord. The owner makes sure that
    no publishRecord runs while the segment is being closed. */
class QsSharedMemoryWriter
{
public:
    explicit QsSharedMemoryWriter (const juce::String& descriptiveLabel = "QS Dialwise Node",
                                   ::qs::platform::SharedMemory& memory = ::qs::platform::systemSharedMemory(),
                                   const ::qs::platform::SegmentClock& clock = ::qs::platform::systemSegmentClock());
    virtual ~QsSharedMemoryWriter() = default;

    QsSharedMemorySegment& getSegment() noexcept { return segment; }
    const QsSharedMemorySegment& getSegment() const noexcept { return segment; }

    /** Any thread: the claimed slot, -1 for none. */
    int getSlot() const noexcept { return slot.load (std::memory_order_acquire); }

    /** Message thread. */
    void setSlot (int newSlot) noexcept { slot.store (newSlot, std::memory_order_release); }

    /** Message thread: the ids the slot was claimed with. */
    std::uint32_t getInstanceId() const noexcept { return instanceId; }
    std::uint32_t getParentId() const noexcept { return parentId; }
    void setIds (std::uint32_t id, std::uint32_t parent) noexcept { instanceId = id; parentId = parent; }

    /** Message thread: finds the node's slot or claims a free one (ShmSegmentAccess::claimSlot);
        -1 when unmapped or full. Stores nothing in this object. */
    int claimSlot (std::uint32_t id, std::uint32_t parent) noexcept { return segment.access().claimSlot (id, parent); }

    /** Message thread: the 16 subscriber ids of the slot, zeros included; empty for an invalid slot. */
    std::vector<std::uint32_t> readSubscriberIds (int slotIndex) const { return segment.access().readSubscriberIds (slotIndex); }

    /** Message thread: puts saved subscriber ids back into a claimed slot. */
    void restoreSubscriberIds (int slotIndex, std::span<const std::uint32_t> ids) noexcept
    {
        segment.access().restoreSubscriberIds (slotIndex, ids);
    }

    int findSlotById (std::uint32_t id, int start) const noexcept { return segment.access().findSlotById (id, start); }
    int findSlotByParentId (std::uint32_t id, int start) const noexcept { return segment.access().findSlotByParentId (id, start); }

    /** Worker thread: publishes one result into the slot's record of the kind word's kind. */
    bool publishRecord (int slotIndex, std::uint32_t kindWord, const ShmPayload& payload) noexcept
    {
        return segment.access().publishRecord (slotIndex, kindWord, payload);
    }

    /** Message thread: releases a slot. */
    void clearNodeSlot (int slotIndex) noexcept { segment.access().clearNodeSlot (slotIndex); }

protected:
    QsSharedMemorySegment segment;

private:
    std::atomic<int> slot { -1 };      // written on the message thread, read by the worker
    std::uint32_t instanceId = 0;      // message thread
    std::uint32_t parentId = 0;        // message thread

    JUCE_DECLARE_NON_COPYABLE (QsSharedMemoryWriter)
};

} // namespace juce
