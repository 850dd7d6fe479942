#pragma once

#include "platform/SegmentClock.h"
#include "shared/link/ShmLayout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace juce
{

/** A request body as it travels in a request entry (60 bytes at 64..123, little-endian): the
    subscriber's id, its kind word (low 16 bits the meter kind of the configuration, high 16 bits the
    set of kinds it wants from the node), the kind's 48-byte configuration and a last word (the user
    requests' session and play-request count, ShmUserRequestCodec; 0 from older main plug-ins); and
    beside it, at 12..27 of the entry and written and read under the same counter, the request block
    (the user requests themselves, ShmUserRequestCodec; zero from older main plug-ins), and after it, at
    124..127, the tail word (the kinds the owner's screens show of the node, ShmShownKinds; left as it
    was by older main plug-ins). What the configurations hold is in ShmConfigCodec. */
struct ShmRequestBody
{
    std::uint32_t subscriberId = 0;
    std::uint32_t kindWord = 0;
    std::array<std::uint8_t, 48> configuration {};
    std::uint32_t last = 0;
    std::array<std::uint8_t, ShmLayout::requestBlockSize> requestBlock {};
    std::uint32_t tail = 0;

    std::uint16_t kind() const noexcept { return static_cast<std::uint16_t> (kindWord & 0xFFFFu); }
    std::uint16_t enableMask() const noexcept { return static_cast<std::uint16_t> (kindWord >> 16); }

    bool operator== (const ShmRequestBody&) const = default;
};

static_assert (sizeof (ShmRequestBody) == ShmLayout::bodySize + ShmLayout::requestBlockSize + 4);

/** The 128 payload bytes of a result record (what they hold is in ShmPayloadCodec). */
using ShmPayload = std::array<std::uint8_t, ShmLayout::payloadSize>;

/** The operations on a mapped segment: its header, the 64 node slots, their request entries and
    result records, for the main plug-ins and the nodes alike.

    A plain view: it neither owns nor maps the bytes, and a null layout makes every operation do
    nothing and return its "none" value. Every index it is given is checked (slot 0..63, entry and
    record 0..15), and everything it reads from the segment is treated as outside input: no value
    read there is ever used as an index or a length without a check, and no read waits without bound.

    Cross-process protocol, in short:
    - every multi-word write is bracketed by the record's or entry's sequence counter (odd while
      writing); counters only ever go up, so a reader's snapshot of a counter never matches again
      once anything was written, released or claimed;
    - readers copy between two reads of the counter and give up after 8 attempts;
    - claims are compare-and-swaps from 0 (slot inUse, entry subscriberId); a slot becomes visible as
      in use only with a fresh heartbeat, and an entry as owned only with a fresh timestamp;
    - times are segment seconds, compared across the clock's wrap (ShmTime).

    Threads: any, as the owner of each operation allows: slot claim, release, heartbeat, label and
    colour on the message thread of a node or a main plug-in; publishRecord on a node's worker;
    request bodies and record reads on a main plug-in's reader thread. Operations allocate nothing
    unless they say so. */
class ShmSegmentAccess
{
public:
    ShmSegmentAccess (ShmSegmentLayout* layout, const ::qs::platform::SegmentClock& clock) noexcept
        : segment (layout), segmentClock (&clock)
    {
    }

    /** Reads before every record or body read gives up. */
    static constexpr int maxReadAttempts = 8;

    bool isMapped() const noexcept { return segment != nullptr; }

    static constexpr bool isValidSlot (int slot) noexcept { return slot >= 0 && slot < ShmLayout::numSlots; }
    static constexpr bool isValidEntry (int entry) noexcept { return entry >= 0 && entry < ShmLayout::numEntries; }

    /** The record index of a meter kind (its bit number), or -1 unless exactly one of the low 16
        bits is set. */
    static int recordIndexOfKind (std::uint32_t kind) noexcept;

    /** Segment seconds now. */
    std::uint32_t now() const noexcept;

    //==============================================================================
    // Header

    /** State 2, magic "DWSG", version 8 and size 331840: a ready segment of this layout. */
    bool isReady() const noexcept;

    /** Makes the segment ready unless it already is: state 1, then the header and every slot
        (free, default colour, zero label, heartbeat = now, every entry and record cleared under its
        counter), then state 2. Returns whether it initialised. The caller must be the only one
        opening or closing the segment at the time (the platform's open guarantees it), so a state
        of 1 found here was left by an initialiser that died, and a segment that is not valid is not
        ours: both are initialised afresh rather than waited on. */
    bool initialiseIfNotReady() noexcept;

    std::uint32_t state() const noexcept;
    std::int32_t attachCount() const noexcept;

    /** Attach count + 1 (a mapping that opened). Needs no clock, so it is a plain function of the
        layout; nothing happens for null. */
    static void countAttach (ShmSegmentLayout* layout) noexcept;

    /** Attach count - 1 (a mapping that closes), never below 0. */
    static void countDetach (ShmSegmentLayout* layout) noexcept;

    bool isClosing() const noexcept;
    void setClosing (bool closing) noexcept;

    /** Stores now as the reader heartbeat (a main plug-in, once a second). */
    void storeReaderHeartbeat() noexcept;

    /** True when the reader heartbeat is 3 s old or more; false when the segment is not mapped. */
    bool isReaderHeartbeatStale() const noexcept;

    //==============================================================================
    // Slots

    bool isInUse (int slot) const noexcept;
    std::uint32_t instanceId (int slot) const noexcept;  // 0 for an invalid slot
    std::uint32_t parentId (int slot) const noexcept;
    std::uint32_t heartbeat (int slot) const noexcept;

    /** The ARGB colour; the default colour for an invalid slot. */
    std::uint32_t colour (int slot) const noexcept;
    bool isStereo (int slot) const noexcept;

    void setColour (int slot, std::uint32_t argb) noexcept;
    void setStereo (int slot, bool stereo) noexcept;

    /** Stores now as the slot's heartbeat (the node, every timer tick). */
    void storeHeartbeat (int slot) noexcept;

    /** True while the slot's heartbeat is less than 10 s old (a time just ahead of now counts as
        now). False for an invalid slot. */
    bool isAlive (int slot) const noexcept;

    /** The label's text: at most 31 bytes of valid UTF-8, whatever the field holds. Empty for an
        invalid slot. Allocates. */
    std::string label (int slot) const;

    /** The label's 32 bytes as stored, byte 31 read as 0 (for byte-wise comparisons). */
    std::array<std::uint8_t, ShmLayout::labelSize> labelBytes (int slot) const noexcept;

    /** Writes at most 31 bytes of `text` (never splitting a character) and NUL up to byte 31. */
    void setLabel (int slot, std::string_view text) noexcept;

    /** The first in-use slot at or after `start` (a negative start counts as 0) whose instance id
        (or parent id) is `id`; -1 for id 0 or when there is none. */
    int findSlotById (std::uint32_t id, int start = 0) const noexcept;
    int findSlotByParentId (std::uint32_t id, int start = 0) const noexcept;

    /** True when `id` is not 0 and an in-use slot carries it. */
    bool isInstanceIdInUse (std::uint32_t id) const noexcept;

    /** Finds the node's slot or claims a free one:
        1. the first in-use slot whose instance id is `id` (id not 0), returned as it is;
        2. else, when `parent` is not 0, the first in-use slot of another clone of the same parent
           whose node is dead: taken over (its instance id becomes `id`, compare-and-swap from the
           dead clone's id, heartbeat now); a live clone's slot is never handed out, nor one that
           shows id 0 (being released);
        3. else the first free slot, claimed by compare-and-swap of inUse after its heartbeat was
           set to now, then cleared and given `id`, `parent`, the default colour and an empty label
           (the instance id last, so the node cannot be found before its slot is clean).
        Returns the slot, or -1 when the segment is not mapped or every slot is in use. */
    int claimSlot (std::uint32_t id, std::uint32_t parent) noexcept;

    /** Releases a slot: every request entry and result record cleared under its counter, ids, label,
        colour and stereo reset, and inUse cleared last. The heartbeat keeps its value. Nothing
        happens for an invalid slot. */
    void clearNodeSlot (int slot) noexcept;

    /** A main plug-in's sweep of one slot: releases it when it is in use and its node is dead, and
        returns whether it did. Only the node seen dead is released: its id is exchanged for 0 (a
        clone or node that claimed the slot in between makes the exchange fail), then the heartbeat
        is looked at again (a node that came back keeps its slot, its id restored), and only then is
        the rest cleared as clearNodeSlot does, inUse last. A slot in use that shows id 0 is left
        alone: someone is claiming or releasing it. */
    bool releaseDeadSlot (int slot) noexcept;

    //==============================================================================
    // Request entries

    /** The entry of subscriber `id` in the slot, claimed when it has none:
        1. the first entry already owned by `id`: its timestamp is refreshed;
        2. else the first free entry: timestamp := now, then a compare-and-swap 0 -> id, then the
           body cleared under the counter;
        3. else the first stale entry (timestamp more than 300 s old): timestamp := now, then a
           compare-and-swap from the stale owner's id to `id` (two take-overs never both win), then
           the body cleared.
        An entry is thus never owned and stale at once. Returns the entry, or -1 for id 0, an invalid
        or unmapped slot, or a full table. */
    int registerSubscriber (int slot, std::uint32_t id) noexcept;

    std::uint32_t subscriberId (int slot, int entry) const noexcept;
    std::uint32_t entryTimestamp (int slot, int entry) const noexcept;

    /** Owned (subscriber id not 0) and not stale: the node reads such entries. */
    bool isEntryActive (int slot, int entry) const noexcept;

    /** Whether an in-use slot holds an active entry of subscriber `id` (not 0): a main plug-in that
        carries the id subscribes to a node now, or did within the last 300 s. */
    bool isSubscriberActive (std::uint32_t id) const noexcept;

    /** The subscriber ids of entries 0..15 in order, zeros included; empty for an invalid slot.
        Allocates. */
    std::vector<std::uint32_t> readSubscriberIds (int slot) const;

    /** Puts id i of the list back into entry i (i below 16 and the list's length) after a slot was
        claimed again: only into an entry that is still free (compare-and-swap from 0), and with a
        fresh timestamp stored first. Zeros in the list leave their entries as they are. */
    void restoreSubscriberIds (int slot, std::span<const std::uint32_t> ids) noexcept;

    /** The owner's write of its body: counter odd, the body's 15 words, the request block's 4 and the
        tail word, counter even, then timestamp := now. Nothing is written (false) unless `owner` owns the
        entry. */
    bool writeRequestBody (int slot, int entry, std::uint32_t owner, const ShmRequestBody& body) noexcept;

    /** The owner's keep-alive: timestamp := now. False unless `owner` owns the entry. */
    bool refreshEntry (int slot, int entry, std::uint32_t owner) noexcept;

    /** A subscriber that leaves: body and acknowledgements cleared under the counter, then subscriber
        id := 0, then timestamp := 0. False (nothing changed) unless `owner` owns the entry. */
    bool leaveEntry (int slot, int entry, std::uint32_t owner) noexcept;

    /** The node's read of a body and its request block: a copy taken between two equal, even counter
        readings, at most 8 attempts; nothing when every attempt was torn or the indices are invalid. */
    std::optional<ShmRequestBody> readRequestBody (int slot, int entry) const noexcept;

    /** The node's acknowledgement of the body it read in an entry (ShmRequestAcks): the digest of the
        body goes into the word of its kind, unless the entry is no longer `owner`'s or the kind has
        no word. Returns whether the word holds it now. */
    bool acknowledgeRequest (int slot, int entry, std::uint32_t owner, const ShmRequestBody& body) noexcept;

    /** The node's word that it no longer holds the settings of `kinds` (a mask of kind bits) from an
        entry (the entry stopped asking for them, or went stale): their acknowledgements become 0, so
        that the owner writes them again when it asks for them again, also with the same settings.
        Nothing unless the entry is still `owner`'s. */
    void withdrawAcknowledgements (int slot, int entry, std::uint32_t owner, std::uint16_t kinds) noexcept;

    /** The node's word that it holds nothing of any entry of the slot (it starts afresh, or took over
        a slot whose entries another node had acknowledged): every acknowledgement becomes 0. */
    void clearRequestAcks (int slot) noexcept;

    /** The acknowledgement word of `kind` in an entry: the digest of the last body of that kind the
        node took from it; 0 for none, invalid indices and kinds without a word. */
    std::uint32_t requestAck (int slot, int entry, std::uint16_t kind) const noexcept;

    //==============================================================================
    // Result records

    /** The node's publication of one result: record r = the lowest set bit of the kind word's low 16
        bits; counter odd, flags := kind word, the payload, counter even. Nothing (false) for a kind
        word of 0 or without low bits, or a slot that is invalid or not in use. Worker thread of the
        node; wait-free. */
    bool publishRecord (int slot, std::uint32_t kindWord, const ShmPayload& payload) noexcept;

    /** A main plug-in's read of the record of meter kind `kind` (one bit): true with the payload in
        `out` when a consistent copy whose flags carry that kind was taken within 8 attempts. False
        for a kind that is not one bit, a slot that is invalid or not in use, a record of another
        kind (or none yet), or 8 torn attempts; `out` may then hold anything. Wait-free. */
    bool readRecord (int slot, std::uint32_t kind, ShmPayload& out) const noexcept;

    /** The kind word of a record (0 = nothing written); 0 for invalid indices. */
    std::uint32_t recordFlags (int slot, int record) const noexcept;

    /** True when any record of the slot has been written since the slot was claimed. */
    bool hasAnyRecord (int slot) const noexcept;

private:
    ShmSegmentLayout* segment;
    const ::qs::platform::SegmentClock* segmentClock;

    SegmentNodeSlot* slotAt (int slot) const noexcept;
    ShmRequestEntry* entryAt (int slot, int entry) const noexcept;

    void clearEntry (ShmRequestEntry& entry) noexcept;
    void clearRecord (ShmResultRecord& record) noexcept;
    void clearBody (ShmRequestEntry& entry) noexcept;
    void fillClaimedSlot (SegmentNodeSlot& slot, std::uint32_t id, std::uint32_t parent) noexcept;
    void clearReleasedSlot (SegmentNodeSlot& slot) noexcept;
};

} // namespace juce
