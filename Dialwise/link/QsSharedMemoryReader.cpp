#include "Dialwise/link/QsSharedMemoryReader.h"

#include "shared/link/ShmRequestAcks.h"

#include <algorithm>

namespace juce
{

QsSharedMemoryReader::QsSharedMemoryReader (::qs::platform::SharedMemory& memory, const ::qs::platform::SegmentClock& clock)
    : segment ("DWIS READER: UNDEF", memory, clock)
{
}

QsSharedMemoryReader::~QsSharedMemoryReader()
{
    const std::unique_lock guard (lock);

    // A main that goes away asks nothing more of its nodes; leaving checks that each entry is still
    // this instance's.
    if (segment.isMapped())
        for (const auto& [slot, state] : stateMap)
            if (ShmSegmentAccess::isValidEntry (state->entry))
                segment.access().leaveEntry (slot, state->entry, getSubscriberId());

    segment.close();
    forgetAllSlots();
}

std::vector<std::pair<int, int>> QsSharedMemoryReader::attachedEntries() const
{
    const std::shared_lock guard (lock);
    std::vector<std::pair<int, int>> entries;

    for (const auto& [slot, state] : stateMap)
        entries.emplace_back (slot, state->entry);

    return entries;
}

bool QsSharedMemoryReader::connect (const juce::String& name)
{
    const std::unique_lock guard (lock);
    forgetAllSlots();
    return segment.createOrOpen (name);
}

void QsSharedMemoryReader::disconnect (bool raiseClosingFlag)
{
    const std::unique_lock guard (lock);

    if (raiseClosingFlag && segment.isMapped())
        segment.access().setClosing (true);

    segment.close();
    forgetAllSlots();
}

void QsSharedMemoryReader::forgetAllSlots()
{
    dataMap.clear();
    stateMap.clear();
    nodeMap.clear();
}

int QsSharedMemoryReader::findNodeSlot (std::uint32_t& id) const noexcept
{
    const auto access = segment.access();

    if (! access.isMapped() || id == 0)
        return -1;

    if (const auto slot = access.findSlotById (id); slot >= 0)
        return slot;

    if (const auto slot = access.findSlotByParentId (id); slot >= 0)
    {
        // The node came back as a clone: follow its new id.
        if (const auto cloneId = access.instanceId (slot); cloneId != 0)
        {
            id = cloneId;
            return slot;
        }
    }

    return -1;
}

int QsSharedMemoryReader::attachShmReader (std::uint32_t& id)
{
    const std::unique_lock guard (lock);
    const auto slot = findNodeSlot (id);

    if (slot < 0)
        return -1;

    const auto entry = segment.registerSubscriber (slot, getSubscriberId());

    if (entry < 0)
        return -1;

    auto state = std::make_unique<ReaderNodeState>();
    state->entry = entry;
    nodeMap[slot] = id;
    stateMap[slot] = std::move (state);
    dataMap[slot] = ShmPayload {};
    return slot;
}

void QsSharedMemoryReader::detachShmReader (int slot)
{
    if (slot < 0)
        return;

    const std::unique_lock guard (lock);

    if (const auto it = stateMap.find (slot); it != stateMap.end())
        if (segment.isMapped() && ShmSegmentAccess::isValidSlot (slot) && ShmSegmentAccess::isValidEntry (it->second->entry))
            segment.access().leaveEntry (slot, it->second->entry, getSubscriberId());

    nodeMap.erase (slot);
    stateMap.erase (slot);
    dataMap.erase (slot);
}

bool QsSharedMemoryReader::isAttached (int slot) const
{
    const std::shared_lock guard (lock);
    return stateMap.contains (slot);
}

std::uint32_t QsSharedMemoryReader::attachedNodeId (int slot) const
{
    const std::shared_lock guard (lock);
    const auto it = nodeMap.find (slot);
    return it != nodeMap.end() ? it->second : 0u;
}

int QsSharedMemoryReader::attachedSlotOf (std::uint32_t id) const
{
    if (id == 0)
        return -1;

    const std::shared_lock guard (lock);

    for (const auto& [slot, nodeId] : nodeMap)
        if (nodeId == id)
            return slot;

    return -1;
}

bool QsSharedMemoryReader::holdsSubscription (int slot, std::uint32_t id) const
{
    if (id == 0)
        return false;

    const std::shared_lock guard (lock);
    const auto node = nodeMap.find (slot);
    const auto state = stateMap.find (slot);

    if (node == nodeMap.end() || node->second != id || state == stateMap.end())
        return false;

    const auto access = segment.access();
    const auto entry = state->second->entry;
    return access.isInUse (slot) && access.instanceId (slot) == id && ShmSegmentAccess::isValidEntry (entry)
        && access.subscriberId (slot, entry) == getSubscriberId();
}

bool QsSharedMemoryReader::isRequestLive (int slot, std::uint16_t kinds) const
{
    const std::shared_lock guard (lock);
    const auto state = stateMap.find (slot);

    if (state == stateMap.end())
        return false;

    const auto access = segment.access();
    const auto entry = state->second->entry;

    if (! ShmSegmentAccess::isValidEntry (entry) || access.subscriberId (slot, entry) != getSubscriberId()
        || ! access.isEntryActive (slot, entry))
        return false;

    if (const auto body = access.readRequestBody (slot, entry); body.has_value() && (body->enableMask() & kinds) != kinds)
        return false;

    // A record's kind word names its kind in the low half and, in the high half, the kinds of the
    // request its writer applied last; a record the node never wrote since it claimed the slot
    // (cleared) names none.
    for (std::uint32_t rest = kinds; rest != 0; rest &= rest - 1)
    {
        const auto kind = rest & (~rest + 1u);
        const auto flags = access.recordFlags (slot, ShmSegmentAccess::recordIndexOfKind (kind));

        if ((flags & 0xFFFFu) != kind || ((flags >> 16) & kind) == 0)
            return false;
    }

    return true;
}

bool QsSharedMemoryReader::renewRequest (int slot)
{
    const std::unique_lock guard (lock);
    const auto node = nodeMap.find (slot);
    const auto state = stateMap.find (slot);

    if (node == nodeMap.end() || state == stateMap.end())
        return false;

    auto access = segment.access();
    const auto owner = getSubscriberId();

    if (node->second == 0 || ! access.isInUse (slot) || access.instanceId (slot) != node->second)
        return false;

    const auto entry = access.registerSubscriber (slot, owner);

    if (entry < 0)
        return false;

    // An entry of this instance that the claim did not find first asks the node for nothing more.
    if (const auto before = state->second->entry; before != entry && ShmSegmentAccess::isValidEntry (before))
        access.leaveEntry (slot, before, owner);

    state->second->entry = entry;

    // The reader thread writes the bodies again at its next passes; written now, the node's next tick
    // reads one whatever that thread does meanwhile.
    ShmRequestBody body;

    {
        const std::lock_guard bodyGuard (state->second->bodyLock);
        body = nextBodyToWrite (*state->second, access, slot);
    }

    if (body.kindWord != 0)
        access.writeRequestBody (slot, entry, owner, body);

    return true;
}

bool QsSharedMemoryReader::setPendingBodies (int slot, const ShmRequestBody& placed, std::span<const ShmRequestBody> bodies)
{
    // Exclusive: the reader thread, which writes the same entry on its passes, waits for no one and
    // skips a pass meanwhile.
    const std::unique_lock guard (lock);
    const auto it = stateMap.find (slot);

    if (it == stateMap.end())
        return false;

    {
        auto& state = *it->second;
        const std::lock_guard bodyGuard (state.bodyLock);
        state.placedBody = placed;
        state.kindBodies = {};

        for (const auto& body : bodies)
            if (const auto bit = ShmSegmentAccess::recordIndexOfKind (body.kind()); bit >= 0)
                state.kindBodies[static_cast<std::size_t> (bit)] = body;

        // The body just placed has the first turn.
        const auto placedBit = ShmSegmentAccess::recordIndexOfKind (placed.kind());
        state.writing = placedBit >= 0 && state.kindBodies[static_cast<std::size_t> (placedBit)].has_value() ? placedBit : -1;
        state.writesUnacknowledged = 0;
    }

    // Written at once: the reader thread writes it again only while a pipeline it runs reads the
    // node, and a request that asks for less (a screen that no longer shows a kind) must reach the
    // node all the same.
    auto access = segment.access();
    const auto node = nodeMap.find (slot);
    const auto entry = it->second->entry;

    if (placed.kindWord != 0 && node != nodeMap.end() && access.isMapped() && ShmSegmentAccess::isValidSlot (slot)
        && ShmSegmentAccess::isValidEntry (entry) && (node->second == 0 || access.instanceId (slot) == node->second))
        access.writeRequestBody (slot, entry, getSubscriberId(), placed);

    return true;
}

bool QsSharedMemoryReader::setPendingBody (int slot, const ShmRequestBody& body)
{
    const auto asks = (body.enableMask() & body.kind()) != 0;
    return setPendingBodies (slot, body, asks ? std::span<const ShmRequestBody> (&body, 1) : std::span<const ShmRequestBody>());
}

ShmRequestBody QsSharedMemoryReader::getPendingBody (int slot) const
{
    const std::shared_lock guard (lock);
    const auto it = stateMap.find (slot);

    if (it == stateMap.end())
        return {};

    const std::lock_guard bodyGuard (it->second->bodyLock);
    return it->second->placedBody;
}

std::optional<ShmRequestBody> QsSharedMemoryReader::getPendingBody (int slot, std::uint16_t kind) const
{
    const std::shared_lock guard (lock);
    const auto it = stateMap.find (slot);
    const auto bit = ShmSegmentAccess::recordIndexOfKind (kind);

    if (it == stateMap.end() || bit < 0)
        return std::nullopt;

    const std::lock_guard bodyGuard (it->second->bodyLock);
    return it->second->kindBodies[static_cast<std::size_t> (bit)];
}

ShmRequestBody QsSharedMemoryReader::nextBodyToWrite (ReaderNodeState& state, const ShmSegmentAccess& access, int slot) const noexcept
{
    auto& bodies = state.kindBodies;
    const auto acknowledged = [&] (int bit)
    {
        const auto& body = *bodies[static_cast<std::size_t> (bit)];
        return access.requestAck (slot, state.entry, body.kind()) == ShmRequestAcks::digestOf (body);
    };

    const auto has = [&] (int bit) { return bit >= 0 && bodies[static_cast<std::size_t> (bit)].has_value(); };

    // The body in turn stays until the node took it (or had its time), then the next one the node
    // has not taken, in the order of the kinds; once it took them all, the last one stays.
    if (has (state.writing) && ! acknowledged (state.writing) && state.writesUnacknowledged < writesWithoutAcknowledgement)
    {
        ++state.writesUnacknowledged;
        return *bodies[static_cast<std::size_t> (state.writing)];
    }

    const auto from = std::max (state.writing, 0);

    for (int step = 1; step <= static_cast<int> (bodies.size()); ++step)
    {
        const auto bit = (from + step) % static_cast<int> (bodies.size());

        if (has (bit) && ! acknowledged (bit))
        {
            state.writing = bit;
            state.writesUnacknowledged = 1;
            return *bodies[static_cast<std::size_t> (bit)];
        }
    }

    if (has (state.writing))
        return *bodies[static_cast<std::size_t> (state.writing)];

    // Nothing asked for any more: the body that withdrew the last kind.
    return state.placedBody;
}

bool QsSharedMemoryReader::readNodeData (int slot, std::uint16_t kind, ShmPayload& out)
{
    const std::shared_lock guard (lock, std::try_to_lock);

    if (! guard.owns_lock())
        return false;

    const auto node = nodeMap.find (slot);
    const auto state = stateMap.find (slot);
    const auto data = dataMap.find (slot);

    if (node == nodeMap.end() || state == stateMap.end() || data == dataMap.end())
        return false;

    auto access = segment.access();

    if (node->second != 0 && access.instanceId (slot) != node->second)
        return false; // another node owns the slot now

    ShmRequestBody body;

    {
        const std::unique_lock bodyGuard (state->second->bodyLock, std::try_to_lock);

        if (! bodyGuard.owns_lock())
            return false;

        body = nextBodyToWrite (*state->second, access, slot);
    }

    const auto entry = state->second->entry;
    const auto owner = getSubscriberId();
    const auto canWrite = access.isMapped() && ShmSegmentAccess::isValidSlot (slot) && ShmSegmentAccess::isValidEntry (entry);

    if (body.kindWord != 0)
    {
        // Written on every pass: the bodies in turn until the node took each.
        if (canWrite)
            access.writeRequestBody (slot, entry, owner, body);
    }
    else
    {
        if (canWrite)
            access.refreshEntry (slot, entry, owner);

        if (! access.hasAnyRecord (slot))
            return false;
    }

    if (! access.readRecord (slot, kind, out))
        return false;

    data->second = out;
    return true;
}

} // namespace juce
