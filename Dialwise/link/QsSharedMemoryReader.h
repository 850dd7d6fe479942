#pragma once

#include "shared/link/QsSharedMemorySegment.h"
#include "shared/link/ShmSegmentAccess.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace juce
{

/** The main plug-in's side of the shared segment: its mapping, the node slots this instance reads,
    its request entry in each of them, the request bodies it hands to the nodes and the nodes' result
    records it reads for the reader thread.

    Everything taken from the segment is outside input: slots and entries are checked before use, and
    a payload is only handed on when it was read consistently under the record's counter.

    Threads
    - Message thread: connect, disconnect, attachShmReader, detachShmReader, setPendingBodies,
      setPendingBody, getPendingBody, isRequestLive, renewRequest, findNodeSlot, setSubscriberId, the destructor.
    - Reader thread "Qs Meter Mother Thread": readNodeData only. It never waits: when the message
      thread holds the lock, or the slot's pending body is being replaced, the read fails at once and
      the next pass tries again. */
class QsSharedMemoryReader
{
public:
    explicit QsSharedMemoryReader (::qs::platform::SharedMemory& memory = ::qs::platform::systemSharedMemory(),
                                   const ::qs::platform::SegmentClock& clock = ::qs::platform::systemSegmentClock());

    /** Gives up every request entry it holds (its nodes stop measuring for it at once), then closes
        the mapping. */
    virtual ~QsSharedMemoryReader();

    /** Message thread: maps the segment `name` (created when missing); a mapping held before is
        closed first. Holds the lock exclusively, so no read is in progress meanwhile. Every attached
        slot is forgotten (attachedEntries tells them before). */
    bool connect (const juce::String& name);

    /** Message thread: the request entries this reader holds, as (slot, entry) pairs. */
    std::vector<std::pair<int, int>> attachedEntries() const;

    /** Message thread: closes the mapping (raising the closing flag first when `raiseClosingFlag`) and
        forgets every attached slot, with the lock held exclusively. */
    void disconnect (bool raiseClosingFlag);

    /** Message thread: the id this instance subscribes with (never 0 once connected). */
    void setSubscriberId (std::uint32_t id) noexcept { subscriberId.store (id, std::memory_order_release); }
    std::uint32_t getSubscriberId() const noexcept { return subscriberId.load (std::memory_order_acquire); }

    /** Message thread: the slot of node `id`, or -1. A node found only as the parent of a clone
        replaces `id` by the clone's id. Takes no lock of its own. */
    int findNodeSlot (std::uint32_t& id) const noexcept;

    /** Message thread: subscribes to the node `id` (which may be replaced by its clone's id): claims
        the request entry in its slot and starts the slot's state afresh (zero pending body, zero
        payload). Returns the slot, or -1 when no slot carries the id or its entry table is full. */
    int attachShmReader (std::uint32_t& id);

    /** Message thread: gives up the request entry in `slot` and forgets the slot. -1 does nothing. */
    void detachShmReader (int slot);

    /** Message thread: whether the reader is attached to `slot`. */
    bool isAttached (int slot) const;

    /** Message thread: the node id the reader follows in `slot` (0 when not attached). */
    std::uint32_t attachedNodeId (int slot) const;

    /** Message thread: the slot the reader follows node `id` in, or -1. */
    int attachedSlotOf (std::uint32_t id) const;

    /** Message thread: whether this instance's subscription to node `id` in `slot` still holds: the
        reader follows `id` there, the slot still carries that node, and the request entry the reader
        claimed is still owned by this instance. A node whose slot was released as dead and claimed
        again (its entries cleared), a node that moved to another slot and an entry that another
        main took over all end a subscription. */
    bool holdsSubscription (int slot, std::uint32_t id) const;

    /** Message thread: whether the request this instance relies on in `slot` for the meter kinds
        `kinds` (bits) is live: its request entry there is still its own and fresh, the body the node
        reads in it asks for every one of those kinds, and the node's record of each carries it (the
        node published that kind since the slot was claimed). A body that cannot be read cleanly at
        the moment is no sign either way. Meant for a subscription that holds (holdsSubscription);
        false for a slot the reader is not attached to. */
    bool isRequestLive (int slot, std::uint16_t kinds) const;

    /** Message thread: asks the node in `slot` again: the request entry this instance owns there is
        claimed again (kept and refreshed while it still is its own, else a free or stale one), and
        the pending body whose turn it is goes into it at once, its request block as it is (the node takes counters it
        has seen from this instance for no new request). Returns whether an entry is held now; false
        when the reader is not attached to `slot`, the slot no longer carries the node it follows
        there, or the node's entry table is full. */
    bool renewRequest (int slot);

    /** Message thread: replaces the request of an attached slot: `placed`, the body just placed, which
        is written into this instance's entry there at once, and `bodies`, one for each meter kind the
        request asks for (each carrying that kind's settings; `placed` among them unless it withdraws
        its kind). The reader thread's passes write them in turn: each until the node acknowledged it
        (ShmRequestAcks) or it was written `writesWithoutAcknowledgement` times, `placed` first, so
        that the settings of every kind reach the node, however many changed at once. Returns false
        (dropped) when the reader is not attached to the slot. */
    bool setPendingBodies (int slot, const ShmRequestBody& placed, std::span<const ShmRequestBody> bodies);

    /** The same with `placed` as the only body (or none, when it withdraws its kind). */
    bool setPendingBody (int slot, const ShmRequestBody& body);

    /** Message thread: the body placed last in an attached slot (a zero body when not attached). */
    ShmRequestBody getPendingBody (int slot) const;

    /** Message thread: the body of meter kind `kind` in the request of an attached slot; nothing when
        it asks for no such kind or the reader is not attached. */
    std::optional<ShmRequestBody> getPendingBody (int slot, std::uint16_t kind) const;

    /** Writes of one body in a row that the node has not acknowledged before the next one's turn (a
        node built before acknowledgements acknowledges nothing): half a second of passes. */
    static constexpr int writesWithoutAcknowledgement = 50;

    /** Reader thread: keeps this instance's request entry in `slot` fresh (the next pending body in
        turn when it names a kind, else a keep-alive) and reads the node's record of `kind`. True with the 128
        bytes in `out` when a consistent record of that kind was read; false at once when the lock
        or the slot's body is busy, the slot is not attached, another node now owns it, or nothing
        of that kind was published. Never waits and never allocates. */
    bool readNodeData (int slot, std::uint16_t kind, ShmPayload& out);

    /** The segment handle (message thread; the nodes manager scans slots and writes names through it). */
    QsSharedMemorySegment& getSegment() noexcept { return segment; }
    const QsSharedMemorySegment& getSegment() const noexcept { return segment; }

    /** The lock that guards the mapping against reads: the nodes manager holds it exclusively while it
        unmaps or maps again. */
    std::shared_mutex& getLock() noexcept { return lock; }

private:
    struct ReaderNodeState
    {
        ShmRequestBody placedBody {};
        std::array<std::optional<ShmRequestBody>, 16> kindBodies {}; // by the bit of their kind
        int writing = -1;                 // the bit of the body the passes write; -1: placedBody
        int writesUnacknowledged = 0;     // of that body, in a row
        int entry = -1;
        std::mutex bodyLock; // guards the bodies; held by the message thread, tried by the reader thread
    };

    /** The body to write into the node's entry now (see setPendingBodies), under the state's body lock. */
    ShmRequestBody nextBodyToWrite (ReaderNodeState& state, const ShmSegmentAccess& access, int slot) const noexcept;

    void forgetAllSlots();

    QsSharedMemorySegment segment;
    mutable std::shared_mutex lock;
    std::unordered_map<int, std::uint32_t> nodeMap;
    std::unordered_map<int, std::unique_ptr<ReaderNodeState>> stateMap;
    std::unordered_map<int, ShmPayload> dataMap;
    std::atomic<std::uint32_t> subscriberId { 0 };

    JUCE_DECLARE_NON_COPYABLE (QsSharedMemoryReader)
};

/** The nodes manager's reader. */
class Shm_Capture final : public QsSharedMemoryReader
{
public:
    using QsSharedMemoryReader::QsSharedMemoryReader;
};

} // namespace juce
