#include "shared/link/ShmSegmentAccess.h"

#include "shared/link/ShmRequestAcks.h"
#include "shared/link/ShmText.h"
#include "shared/link/ShmTime.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

namespace juce
{

namespace
{

// Every field of the mapping is reached through std::atomic_ref: other processes write it at any
// time. Plain fields that the protocol lets readers see stale are relaxed; what publishes (state,
// heartbeats, ids, flags, counters) pairs release stores with acquire loads.
template <typename T>
T loadAcquire (T& field) noexcept
{
    return std::atomic_ref<T> (field).load (std::memory_order_acquire);
}

template <typename T>
T loadRelaxed (T& field) noexcept
{
    return std::atomic_ref<T> (field).load (std::memory_order_relaxed);
}

template <typename T>
void storeRelease (T& field, T value) noexcept
{
    std::atomic_ref<T> (field).store (value, std::memory_order_release);
}

template <typename T>
void storeRelaxed (T& field, T value) noexcept
{
    std::atomic_ref<T> (field).store (value, std::memory_order_relaxed);
}

template <typename T>
bool compareAndSwap (T& field, T expected, T desired) noexcept
{
    return std::atomic_ref<T> (field).compare_exchange_strong (expected, desired, std::memory_order_seq_cst);
}

/** Opens a write bracket: the counter becomes odd and is never set back. A counter that is odd
    already was left by a writer that died mid-write; it moves on by 2 so that it stays odd and
    still changes under any reader's snapshot. */
void beginWrite (std::uint32_t& sequence) noexcept
{
    std::atomic_ref<std::uint32_t> counter (sequence);
    auto value = counter.load (std::memory_order_relaxed);

    while (! counter.compare_exchange_weak (value, value + ((value & 1u) != 0 ? 2u : 1u),
                                            std::memory_order_acq_rel, std::memory_order_relaxed))
    {
    }
}

// Inside a bracket the writer stores with release and the reader loads with acquire: a reader that
// sees any word of a write then also sees the odd counter (or a later value) on its second reading.
// (Both are plain moves on x86; fences would do the same but are not understood by the thread
// sanitizer.)
template <typename T>
void storeBracketed (T& field, T value) noexcept
{
    std::atomic_ref<T> (field).store (value, std::memory_order_release);
}

template <typename T>
T loadBracketed (T& field) noexcept
{
    return std::atomic_ref<T> (field).load (std::memory_order_acquire);
}

void endWrite (std::uint32_t& sequence) noexcept
{
    std::atomic_ref<std::uint32_t> (sequence).fetch_add (1u, std::memory_order_release);
}

/** Runs `copy` between two readings of the counter until both are the same even value, at most
    `attempts` times, without pausing. */
template <typename Copy>
bool copyConsistently (std::uint32_t& sequence, int attempts, Copy&& copy) noexcept
{
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        const auto before = loadAcquire (sequence);

        if ((before & 1u) != 0)
            continue;

        copy();

        if (loadAcquire (sequence) == before)
            return true;
    }

    return false;
}

using BodyWords = std::array<std::uint32_t, ShmLayout::bodyWords>;
using BlockWords = std::array<std::uint32_t, ShmLayout::requestBlockWords>;

/** A body's words as they lie in its entry: the 15 little-endian words at bytes 64..123 and the
    request block's 3 at 12..23. */
struct RequestWords
{
    BodyWords body {};
    BlockWords block {};
    std::uint32_t tail = 0;
};

RequestWords wordsOf (const ShmRequestBody& body) noexcept
{
    RequestWords words;
    words.body[0] = body.subscriberId;
    words.body[1] = body.kindWord;
    std::memcpy (words.body.data() + 2, body.configuration.data(), body.configuration.size());
    words.body[14] = body.last;
    std::memcpy (words.block.data(), body.requestBlock.data(), body.requestBlock.size());
    words.tail = body.tail;
    return words;
}

ShmRequestBody bodyOf (const RequestWords& words) noexcept
{
    ShmRequestBody body;
    body.subscriberId = words.body[0];
    body.kindWord = words.body[1];
    std::memcpy (body.configuration.data(), words.body.data() + 2, body.configuration.size());
    body.last = words.body[14];
    std::memcpy (body.requestBlock.data(), words.block.data(), body.requestBlock.size());
    body.tail = words.tail;
    return body;
}

static_assert (2 * 4 + sizeof (ShmRequestBody::configuration) + 4 == ShmLayout::bodySize);

template <std::size_t N>
void zeroBytes (std::array<std::uint8_t, N>& bytes) noexcept
{
    for (auto& b : bytes)
        storeRelaxed (b, std::uint8_t { 0 });
}

} // namespace

int ShmSegmentAccess::recordIndexOfKind (std::uint32_t kind) noexcept
{
    if (kind == 0 || kind > 0xFFFFu || ! std::has_single_bit (kind))
        return -1;

    return std::countr_zero (kind);
}

std::uint32_t ShmSegmentAccess::now() const noexcept
{
    return ShmTime::secondsOf (segmentClock->milliseconds());
}

SegmentNodeSlot* ShmSegmentAccess::slotAt (int slot) const noexcept
{
    if (segment == nullptr || ! isValidSlot (slot))
        return nullptr;

    return &segment->slots[static_cast<std::size_t> (slot)];
}

ShmRequestEntry* ShmSegmentAccess::entryAt (int slot, int entry) const noexcept
{
    auto* s = slotAt (slot);

    if (s == nullptr || ! isValidEntry (entry))
        return nullptr;

    return &s->entries[static_cast<std::size_t> (entry)];
}

//==============================================================================
bool ShmSegmentAccess::isReady() const noexcept
{
    if (segment == nullptr)
        return false;

    auto& h = segment->header;

    if (loadAcquire (h.state) != ShmLayout::stateReady)
        return false;

    for (std::size_t i = 0; i < h.magic.size(); ++i)
        if (loadRelaxed (h.magic[i]) != ShmLayout::magic[i])
            return false;

    return loadRelaxed (h.version) == ShmLayout::version
        && loadRelaxed (h.size) == static_cast<std::uint32_t> (ShmLayout::segmentSize);
}

bool ShmSegmentAccess::initialiseIfNotReady() noexcept
{
    if (segment == nullptr || isReady())
        return false;

    auto& h = segment->header;
    std::atomic_ref<std::uint32_t> (h.state).exchange (ShmLayout::stateInitialising, std::memory_order_seq_cst);

    for (std::size_t i = 0; i < h.magic.size(); ++i)
        storeRelaxed (h.magic[i], ShmLayout::magic[i]);

    storeRelaxed (h.version, ShmLayout::version);
    storeRelaxed (h.size, static_cast<std::uint32_t> (ShmLayout::segmentSize));
    storeRelaxed (h.closing, 0u);
    storeRelaxed (h.readerHeartbeat, 0u);

    const auto reading = now();

    for (auto& slot : segment->slots)
    {
        storeRelease (slot.inUse, std::uint8_t { 0 });

        for (auto& entry : slot.entries)
            clearEntry (entry);

        for (auto& record : slot.records)
            clearRecord (record);

        storeRelaxed (slot.instanceId, 0u);
        storeRelaxed (slot.parentId, 0u);
        zeroBytes (slot.label);
        storeRelaxed (slot.colour, ShmLayout::defaultColour);
        storeRelaxed (slot.stereo, std::uint8_t { 0 });
        storeRelease (slot.heartbeat, reading);
    }

    storeRelease (h.state, ShmLayout::stateReady);
    return true;
}

std::uint32_t ShmSegmentAccess::state() const noexcept
{
    return segment != nullptr ? loadAcquire (segment->header.state) : 0u;
}

std::int32_t ShmSegmentAccess::attachCount() const noexcept
{
    return segment != nullptr ? loadAcquire (segment->header.attachCount) : 0;
}

void ShmSegmentAccess::countAttach (ShmSegmentLayout* layout) noexcept
{
    if (layout != nullptr)
        std::atomic_ref<std::int32_t> (layout->header.attachCount).fetch_add (1, std::memory_order_seq_cst);
}

void ShmSegmentAccess::countDetach (ShmSegmentLayout* layout) noexcept
{
    if (layout == nullptr)
        return;

    std::atomic_ref<std::int32_t> count (layout->header.attachCount);
    auto value = count.load (std::memory_order_acquire);

    while (value > 0 && ! count.compare_exchange_weak (value, value - 1, std::memory_order_seq_cst))
    {
    }
}

bool ShmSegmentAccess::isClosing() const noexcept
{
    return segment != nullptr && loadAcquire (segment->header.closing) != 0;
}

void ShmSegmentAccess::setClosing (bool closing) noexcept
{
    if (segment != nullptr)
        storeRelease (segment->header.closing, closing ? 1u : 0u);
}

void ShmSegmentAccess::storeReaderHeartbeat() noexcept
{
    if (segment != nullptr)
        storeRelease (segment->header.readerHeartbeat, now());
}

bool ShmSegmentAccess::isReaderHeartbeatStale() const noexcept
{
    return segment != nullptr && ShmTime::isReaderHeartbeatStale (loadAcquire (segment->header.readerHeartbeat), now());
}

//==============================================================================
bool ShmSegmentAccess::isInUse (int slot) const noexcept
{
    auto* s = slotAt (slot);
    return s != nullptr && loadAcquire (s->inUse) != 0;
}

std::uint32_t ShmSegmentAccess::instanceId (int slot) const noexcept
{
    auto* s = slotAt (slot);
    return s != nullptr ? loadAcquire (s->instanceId) : 0u;
}

std::uint32_t ShmSegmentAccess::parentId (int slot) const noexcept
{
    auto* s = slotAt (slot);
    return s != nullptr ? loadAcquire (s->parentId) : 0u;
}

std::uint32_t ShmSegmentAccess::heartbeat (int slot) const noexcept
{
    auto* s = slotAt (slot);
    return s != nullptr ? loadAcquire (s->heartbeat) : 0u;
}

std::uint32_t ShmSegmentAccess::colour (int slot) const noexcept
{
    auto* s = slotAt (slot);
    return s != nullptr ? loadRelaxed (s->colour) : ShmLayout::defaultColour;
}

bool ShmSegmentAccess::isStereo (int slot) const noexcept
{
    auto* s = slotAt (slot);
    return s != nullptr && loadRelaxed (s->stereo) != 0;
}

void ShmSegmentAccess::setColour (int slot, std::uint32_t argb) noexcept
{
    if (auto* s = slotAt (slot))
        storeRelease (s->colour, argb);
}

void ShmSegmentAccess::setStereo (int slot, bool stereo) noexcept
{
    if (auto* s = slotAt (slot))
        storeRelease (s->stereo, static_cast<std::uint8_t> (stereo ? 1 : 0));
}

void ShmSegmentAccess::storeHeartbeat (int slot) noexcept
{
    if (auto* s = slotAt (slot))
        storeRelease (s->heartbeat, now());
}

bool ShmSegmentAccess::isAlive (int slot) const noexcept
{
    auto* s = slotAt (slot);

    if (s == nullptr)
        return false;

    // The clock first: a heartbeat stored before this call is then never older than now.
    const auto reading = now();
    return ShmTime::isHeartbeatAlive (loadAcquire (s->heartbeat), reading);
}

std::array<std::uint8_t, ShmLayout::labelSize> ShmSegmentAccess::labelBytes (int slot) const noexcept
{
    std::array<std::uint8_t, ShmLayout::labelSize> bytes {};

    if (auto* s = slotAt (slot))
        for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
            bytes[i] = loadRelaxed (s->label[i]);

    return bytes;
}

std::string ShmSegmentAccess::label (int slot) const
{
    const auto bytes = labelBytes (slot);
    return ShmText::fromField (bytes.data(), ShmLayout::labelSize - 1);
}

void ShmSegmentAccess::setLabel (int slot, std::string_view text) noexcept
{
    auto* s = slotAt (slot);

    if (s == nullptr)
        return;

    std::array<std::uint8_t, ShmLayout::labelSize> bytes {};
    ShmText::toField (text, bytes.data(), bytes.size());

    for (std::size_t i = 0; i < bytes.size(); ++i)
        storeRelaxed (s->label[i], bytes[i]);
}

int ShmSegmentAccess::findSlotById (std::uint32_t id, int start) const noexcept
{
    if (segment == nullptr || id == 0)
        return -1;

    for (int k = std::max (start, 0); k < ShmLayout::numSlots; ++k)
        if (isInUse (k) && instanceId (k) == id)
            return k;

    return -1;
}

int ShmSegmentAccess::findSlotByParentId (std::uint32_t id, int start) const noexcept
{
    if (segment == nullptr || id == 0)
        return -1;

    for (int k = std::max (start, 0); k < ShmLayout::numSlots; ++k)
        if (isInUse (k) && parentId (k) == id)
            return k;

    return -1;
}

bool ShmSegmentAccess::isInstanceIdInUse (std::uint32_t id) const noexcept
{
    return findSlotById (id) >= 0;
}

int ShmSegmentAccess::claimSlot (std::uint32_t id, std::uint32_t parent) noexcept
{
    if (segment == nullptr)
        return -1;

    if (const auto own = findSlotById (id); own >= 0)
        return own;

    // Another clone of the same parent: its slot is handed over only when that clone is dead, and
    // only to one caller, so two live nodes never write one slot.
    for (auto k = findSlotByParentId (parent); k >= 0; k = findSlotByParentId (parent, k + 1))
    {
        auto& s = segment->slots[static_cast<std::size_t> (k)];
        const auto deadClone = loadAcquire (s.instanceId);

        // An id of 0: the slot is being claimed or released right now.
        if (deadClone == 0 || deadClone == id || isAlive (k))
            continue;

        storeHeartbeat (k);

        if (compareAndSwap (s.instanceId, deadClone, id))
            return k;
    }

    const auto reading = now();

    for (int k = 0; k < ShmLayout::numSlots; ++k)
    {
        auto& s = segment->slots[static_cast<std::size_t> (k)];

        if (loadAcquire (s.inUse) != 0)
            continue;

        // The heartbeat goes first: a main plug-in's dead-slot sweep that sees the slot in use also
        // sees it alive. Should the claim be lost, the winner stores a fresh heartbeat of its own.
        storeRelease (s.heartbeat, reading);

        if (compareAndSwap (s.inUse, std::uint8_t { 0 }, std::uint8_t { 1 }))
        {
            fillClaimedSlot (s, id, parent);
            return k;
        }
    }

    return -1;
}

void ShmSegmentAccess::fillClaimedSlot (SegmentNodeSlot& s, std::uint32_t id, std::uint32_t parent) noexcept
{
    for (auto& entry : s.entries)
        clearEntry (entry);

    for (auto& record : s.records)
        clearRecord (record);

    storeRelaxed (s.colour, ShmLayout::defaultColour);
    storeRelaxed (s.stereo, std::uint8_t { 0 });
    zeroBytes (s.label);
    storeRelease (s.parentId, parent);

    // Last: until now nobody could find this slot by the node's id.
    storeRelease (s.instanceId, id);
}

void ShmSegmentAccess::clearNodeSlot (int slot) noexcept
{
    auto* s = slotAt (slot);

    if (s == nullptr)
        return;

    storeRelease (s->instanceId, 0u);
    clearReleasedSlot (*s);
}

void ShmSegmentAccess::clearReleasedSlot (SegmentNodeSlot& s) noexcept
{
    // The id is already 0, so nobody finds the slot while it is cleared; it is free once inUse is.
    for (auto& entry : s.entries)
        clearEntry (entry);

    storeRelease (s.parentId, 0u);
    zeroBytes (s.label);
    storeRelaxed (s.colour, ShmLayout::defaultColour);
    storeRelaxed (s.stereo, std::uint8_t { 0 });

    for (auto& record : s.records)
        clearRecord (record);

    storeRelease (s.inUse, std::uint8_t { 0 });
}

bool ShmSegmentAccess::releaseDeadSlot (int slot) noexcept
{
    auto* s = slotAt (slot);

    if (s == nullptr || loadAcquire (s->inUse) == 0)
        return false;

    // A slot that shows no id is being claimed or released by someone else right now.
    const auto dead = loadAcquire (s->instanceId);

    if (dead == 0 || isAlive (slot))
        return false;

    // Only the node seen dead is released: a clone that took the slot over since has changed the id,
    // and the exchange fails. While the id is 0 nobody else claims or takes over the slot.
    if (! compareAndSwap (s->instanceId, dead, 0u))
        return false;

    // Its heartbeat came back between the look and the exchange (a stalled host that went on, or a
    // take-over about to exchange): the slot stays as it was.
    if (isAlive (slot))
    {
        compareAndSwap (s->instanceId, 0u, dead);
        return false;
    }

    clearReleasedSlot (*s);
    return true;
}

void ShmSegmentAccess::clearBody (ShmRequestEntry& entry) noexcept
{
    beginWrite (entry.sequence);

    for (auto& word : entry.body)
        storeBracketed (word, 0u);

    for (auto& word : entry.requestBlock)
        storeBracketed (word, 0u);

    storeBracketed (entry.tail, 0u);

    // The node's acknowledgements of what the entry held go with it: a new owner's bodies are all
    // unacknowledged.
    for (auto& word : entry.acks)
        storeBracketed (word, 0u);

    endWrite (entry.sequence);
}

void ShmSegmentAccess::clearEntry (ShmRequestEntry& entry) noexcept
{
    clearBody (entry);

    // The owner before the time stamp: an owned entry never shows a stale time.
    storeRelease (entry.subscriberId, 0u);
    storeRelease (entry.timestamp, 0u);
}

void ShmSegmentAccess::clearRecord (ShmResultRecord& record) noexcept
{
    beginWrite (record.sequence);
    storeBracketed (record.flags, 0u);

    for (auto& word : record.payload)
        storeBracketed (word, std::uint64_t { 0 });

    endWrite (record.sequence);
}

//==============================================================================
int ShmSegmentAccess::registerSubscriber (int slot, std::uint32_t id) noexcept
{
    auto* s = slotAt (slot);

    if (s == nullptr || id == 0)
        return -1;

    const auto reading = now();

    for (int j = 0; j < ShmLayout::numEntries; ++j)
    {
        auto& entry = s->entries[static_cast<std::size_t> (j)];

        if (loadAcquire (entry.subscriberId) == id)
        {
            storeRelease (entry.timestamp, reading);
            return j;
        }
    }

    // Claims and take-overs store the time stamp before the owner, so an entry is never owned and
    // stale at once. A time stamp stored into an entry that someone else wins is fresh for them too.
    const auto claim = [&] (ShmRequestEntry& entry, std::uint32_t from)
    {
        storeRelease (entry.timestamp, reading);

        if (! compareAndSwap (entry.subscriberId, from, id))
            return false;

        clearBody (entry);
        storeRelease (entry.timestamp, reading);
        return true;
    };

    for (int j = 0; j < ShmLayout::numEntries; ++j)
    {
        auto& entry = s->entries[static_cast<std::size_t> (j)];

        if (loadAcquire (entry.subscriberId) == 0 && claim (entry, 0u))
            return j;
    }

    for (int j = 0; j < ShmLayout::numEntries; ++j)
    {
        auto& entry = s->entries[static_cast<std::size_t> (j)];
        const auto owner = loadAcquire (entry.subscriberId);

        if (owner != 0 && ShmTime::isEntryStale (loadAcquire (entry.timestamp), reading) && claim (entry, owner))
            return j;
    }

    return -1;
}

std::uint32_t ShmSegmentAccess::subscriberId (int slot, int entry) const noexcept
{
    auto* e = entryAt (slot, entry);
    return e != nullptr ? loadAcquire (e->subscriberId) : 0u;
}

std::uint32_t ShmSegmentAccess::entryTimestamp (int slot, int entry) const noexcept
{
    auto* e = entryAt (slot, entry);
    return e != nullptr ? loadAcquire (e->timestamp) : 0u;
}

bool ShmSegmentAccess::isEntryActive (int slot, int entry) const noexcept
{
    auto* e = entryAt (slot, entry);

    // The owner first, then its time stamp (the writers' order reversed).
    return e != nullptr && loadAcquire (e->subscriberId) != 0
        && ! ShmTime::isEntryStale (loadAcquire (e->timestamp), now());
}

bool ShmSegmentAccess::isSubscriberActive (std::uint32_t id) const noexcept
{
    if (segment == nullptr || id == 0)
        return false;

    for (int k = 0; k < ShmLayout::numSlots; ++k)
    {
        if (! isInUse (k))
            continue;

        for (int j = 0; j < ShmLayout::numEntries; ++j)
            if (subscriberId (k, j) == id && isEntryActive (k, j))
                return true;
    }

    return false;
}

std::vector<std::uint32_t> ShmSegmentAccess::readSubscriberIds (int slot) const
{
    auto* s = slotAt (slot);

    if (s == nullptr)
        return {};

    std::vector<std::uint32_t> ids;
    ids.reserve (ShmLayout::numEntries);

    for (auto& entry : s->entries)
        ids.push_back (loadAcquire (entry.subscriberId));

    return ids;
}

void ShmSegmentAccess::restoreSubscriberIds (int slot, std::span<const std::uint32_t> ids) noexcept
{
    auto* s = slotAt (slot);

    if (s == nullptr)
        return;

    const auto count = std::min (ids.size(), static_cast<std::size_t> (ShmLayout::numEntries));
    const auto reading = now();

    for (std::size_t i = 0; i < count; ++i)
    {
        auto& entry = s->entries[i];

        if (ids[i] == 0 || loadAcquire (entry.subscriberId) != 0)
            continue;

        storeRelease (entry.timestamp, reading);
        compareAndSwap (entry.subscriberId, 0u, ids[i]);
    }
}

bool ShmSegmentAccess::writeRequestBody (int slot, int entry, std::uint32_t owner, const ShmRequestBody& body) noexcept
{
    auto* e = entryAt (slot, entry);

    if (e == nullptr || owner == 0 || loadAcquire (e->subscriberId) != owner)
        return false;

    const auto words = wordsOf (body);

    beginWrite (e->sequence);

    for (std::size_t i = 0; i < words.body.size(); ++i)
        storeBracketed (e->body[i], words.body[i]);

    for (std::size_t i = 0; i < words.block.size(); ++i)
        storeBracketed (e->requestBlock[i], words.block[i]);

    storeBracketed (e->tail, words.tail);
    endWrite (e->sequence);
    storeRelease (e->timestamp, now());
    return true;
}

bool ShmSegmentAccess::refreshEntry (int slot, int entry, std::uint32_t owner) noexcept
{
    auto* e = entryAt (slot, entry);

    if (e == nullptr || owner == 0 || loadAcquire (e->subscriberId) != owner)
        return false;

    storeRelease (e->timestamp, now());
    return true;
}

bool ShmSegmentAccess::leaveEntry (int slot, int entry, std::uint32_t owner) noexcept
{
    auto* e = entryAt (slot, entry);

    if (e == nullptr || owner == 0 || loadAcquire (e->subscriberId) != owner)
        return false;

    clearBody (*e);

    // The owner before the time stamp, as in every release.
    if (! compareAndSwap (e->subscriberId, owner, 0u))
        return false;

    storeRelease (e->timestamp, 0u);
    return true;
}

std::optional<ShmRequestBody> ShmSegmentAccess::readRequestBody (int slot, int entry) const noexcept
{
    auto* e = entryAt (slot, entry);

    if (e == nullptr)
        return std::nullopt;

    RequestWords words;

    const auto copied = copyConsistently (e->sequence, maxReadAttempts, [&]
    {
        for (std::size_t i = 0; i < words.body.size(); ++i)
            words.body[i] = loadBracketed (e->body[i]);

        for (std::size_t i = 0; i < words.block.size(); ++i)
            words.block[i] = loadBracketed (e->requestBlock[i]);

        words.tail = loadBracketed (e->tail);
    });

    if (! copied)
        return std::nullopt;

    return bodyOf (words);
}

bool ShmSegmentAccess::acknowledgeRequest (int slot, int entry, std::uint32_t owner, const ShmRequestBody& body) noexcept
{
    auto* e = entryAt (slot, entry);
    const auto index = ShmRequestAcks::indexOfKind (body.kind());

    if (e == nullptr || index < 0 || owner == 0 || loadAcquire (e->subscriberId) != owner)
        return false;

    // Written only when it changes: the node looks at every entry ten times a second.
    auto& word = e->acks[static_cast<std::size_t> (index)];
    const auto digest = ShmRequestAcks::digestOf (body);

    if (loadRelaxed (word) != digest)
        storeRelease (word, digest);

    return true;
}

void ShmSegmentAccess::withdrawAcknowledgements (int slot, int entry, std::uint32_t owner, std::uint16_t kinds) noexcept
{
    auto* e = entryAt (slot, entry);

    if (e == nullptr || owner == 0 || loadAcquire (e->subscriberId) != owner)
        return;

    for (int bit = 0; bit < 16; ++bit)
    {
        const auto index = ShmRequestAcks::indexOfKind (static_cast<std::uint16_t> (1u << bit));

        // Written only when it changes, as an acknowledgement is.
        if (index >= 0 && (kinds & (1u << bit)) != 0)
            if (auto& word = e->acks[static_cast<std::size_t> (index)]; loadRelaxed (word) != 0)
                storeRelease (word, 0u);
    }
}

void ShmSegmentAccess::clearRequestAcks (int slot) noexcept
{
    if (auto* s = slotAt (slot))
        for (auto& entry : s->entries)
            for (auto& word : entry.acks)
                storeRelease (word, 0u);
}

std::uint32_t ShmSegmentAccess::requestAck (int slot, int entry, std::uint16_t kind) const noexcept
{
    auto* e = entryAt (slot, entry);
    const auto index = ShmRequestAcks::indexOfKind (kind);

    if (e == nullptr || index < 0)
        return 0;

    return loadAcquire (e->acks[static_cast<std::size_t> (index)]);
}

//==============================================================================
bool ShmSegmentAccess::publishRecord (int slot, std::uint32_t kindWord, const ShmPayload& payload) noexcept
{
    auto* s = slotAt (slot);
    const auto kinds = kindWord & 0xFFFFu;

    if (s == nullptr || kinds == 0 || loadAcquire (s->inUse) == 0)
        return false;

    auto& record = s->records[static_cast<std::size_t> (std::countr_zero (kinds))];

    beginWrite (record.sequence);
    storeBracketed (record.flags, kindWord);

    for (std::size_t i = 0; i < record.payload.size(); ++i)
    {
        std::uint64_t word = 0;
        std::memcpy (&word, payload.data() + 8 * i, sizeof (word));
        storeBracketed (record.payload[i], word);
    }

    endWrite (record.sequence);
    return true;
}

bool ShmSegmentAccess::readRecord (int slot, std::uint32_t kind, ShmPayload& out) const noexcept
{
    auto* s = slotAt (slot);
    const auto index = recordIndexOfKind (kind);

    if (s == nullptr || index < 0 || loadAcquire (s->inUse) == 0)
        return false;

    auto& record = s->records[static_cast<std::size_t> (index)];
    std::uint32_t flags = 0;

    const auto copied = copyConsistently (record.sequence, maxReadAttempts, [&]
    {
        flags = loadBracketed (record.flags);

        for (std::size_t i = 0; i < record.payload.size(); ++i)
        {
            const auto word = loadBracketed (record.payload[i]);
            std::memcpy (out.data() + 8 * i, &word, sizeof (word));
        }
    });

    // The kind is checked on the consistent copy, so a torn flags word is retried, not taken as
    // another kind.
    return copied && (flags & 0xFFFFu) == kind;
}

std::uint32_t ShmSegmentAccess::recordFlags (int slot, int record) const noexcept
{
    auto* s = slotAt (slot);

    if (s == nullptr || record < 0 || record >= ShmLayout::numRecords)
        return 0u;

    return loadAcquire (s->records[static_cast<std::size_t> (record)].flags);
}

bool ShmSegmentAccess::hasAnyRecord (int slot) const noexcept
{
    for (int r = 0; r < ShmLayout::numRecords; ++r)
        if (recordFlags (slot, r) != 0)
            return true;

    return false;
}

} // namespace juce
