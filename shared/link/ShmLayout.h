#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace juce
{

/*  The byte layout of the shared segment that every plug-in instance of the machine maps.

    Builds of both plug-ins from different versions may meet in one segment, so every offset and
    size below is fixed; the static_asserts at the end pin them. Integers are little-endian and
    naturally aligned, and the structs are read in place on the mapping, so this code only builds
    for little-endian machines.

    Everything in the segment is outside input: any local process of the same user can write it.
    Readers go through ShmSegmentAccess, which checks every index and count it takes from here.

    Who writes what (across processes; every field is reached only through std::atomic_ref):
    - header: the initialiser (state, magic, version, size), every mapping (attach count), main
      plug-ins (closing flag, reader heartbeat), nodes (closing flag on their last close);
    - a slot: the node that claimed it (everything but the request entries), main plug-ins (label
      and colour of a node they rename or recolour, release of a dead node's slot);
    - a request entry: the main-plug-in instance that owns it; the node reads it, and writes only its
      acknowledgements (the settings of each kind it took from the entry, ShmRequestAcks);
    - a result record: the node's meter worker; main plug-ins read it. */

static_assert (std::endian::native == std::endian::little, "the segment is little-endian and read in place");

/** Sizes, counts and fixed values of the segment. */
struct ShmLayout
{
    static constexpr std::size_t segmentSize = 331840;
    static constexpr std::size_t headerSize = 64;

    static constexpr int numSlots = 64;
    static constexpr std::size_t slotSize = 5184;

    static constexpr int numEntries = 16;
    static constexpr std::size_t entrySize = 128;
    static constexpr std::size_t entriesOffset = 64;    // within a slot

    static constexpr int numRecords = 16;
    static constexpr std::size_t recordSize = 192;
    static constexpr std::size_t recordsOffset = 2112;  // within a slot

    static constexpr std::size_t labelSize = 32;        // NUL-terminated: at most 31 bytes of text
    static constexpr std::size_t bodySize = 60;         // a request body, bytes 64..123 of its entry
    static constexpr std::size_t bodyWords = bodySize / 4;
    static constexpr std::size_t requestBlockSize = 16; // the user requests beside a body, bytes 12..27 of its entry
    static constexpr std::size_t requestBlockWords = requestBlockSize / 4;
    static constexpr std::size_t numAcks = 9;           // one per meter kind with settings, bytes 28..63 of an entry
    static constexpr std::size_t payloadSize = 128;     // a result payload, bytes 8..135 of its record
    static constexpr std::size_t payloadWords = payloadSize / 8;

    static constexpr std::uint32_t version = 8;
    static constexpr std::array<std::uint8_t, 4> magic { 'D', 'W', 'S', 'G' };

    /** Values of the header's state. */
    static constexpr std::uint32_t stateNew = 0;
    static constexpr std::uint32_t stateInitialising = 1;
    static constexpr std::uint32_t stateReady = 2;

    /** Colour of a slot after initialisation and release. */
    static constexpr std::uint32_t defaultColour = 0xFFE3A018;
};

/** The header at offset 0. */
struct ShmSegmentHeader
{
    std::uint32_t state;           // 0 new, 1 being initialised, 2 ready
    std::array<std::uint8_t, 4> magic;
    std::uint32_t version;
    std::uint32_t size;
    std::uint32_t closing;         // 1 asks every node to release its slot and detach
    std::int32_t attachCount;      // live mappings, as counted by the mappings themselves
    std::uint32_t readerHeartbeat; // segment seconds, written once a second by every connected main plug-in
    std::array<std::uint8_t, 36> reserved;
};

/** One main-plug-in instance's request to the node of a slot. */
struct ShmRequestEntry
{
    std::uint32_t subscriberId;    // owner's instance id; 0 = free
    std::uint32_t timestamp;       // segment seconds of the owner's last write or refresh
    std::uint32_t sequence;        // odd while the body and its request block are being written
    std::array<std::uint32_t, ShmLayout::requestBlockWords> requestBlock; // ShmRequestBody::requestBlock, bytes 12..27
    std::array<std::uint32_t, ShmLayout::numAcks> acks; // the node's, ShmRequestAcks; 0 = none (and from older nodes)
    std::array<std::uint32_t, ShmLayout::bodyWords> body; // ShmRequestBody, bytes 64..123
    std::uint32_t tail;            // ShmRequestBody::tail, written and read with the body (ShmShownKinds)
};

/** The last result of one meter kind that the slot's node published. */
struct ShmResultRecord
{
    std::uint32_t sequence;        // odd while flags and payload are being written
    std::uint32_t flags;           // the writer's kind word; 0 = nothing written since the slot was claimed
    std::array<std::uint64_t, ShmLayout::payloadWords> payload;
    std::array<std::uint8_t, 56> reserved;
};

/** The slot of one node. */
struct SegmentNodeSlot
{
    std::uint32_t instanceId;      // the owning node's id; 0 = none
    std::uint32_t parentId;        // the id the node was cloned from; 0 = not a clone
    std::array<std::uint8_t, ShmLayout::labelSize> label;
    std::uint32_t heartbeat;       // segment seconds of the node's last timer tick
    std::uint32_t colour;          // ARGB
    std::uint8_t inUse;            // 0 free, 1 claimed
    std::uint8_t stereo;
    std::array<std::uint8_t, 14> reserved;
    std::array<ShmRequestEntry, ShmLayout::numEntries> entries;
    std::array<ShmResultRecord, ShmLayout::numRecords> records;
};

/** The whole segment. */
struct ShmSegmentLayout
{
    ShmSegmentHeader header;
    std::array<SegmentNodeSlot, ShmLayout::numSlots> slots;
};

//==============================================================================
static_assert (sizeof (ShmSegmentHeader) == ShmLayout::headerSize);
static_assert (offsetof (ShmSegmentHeader, state) == 0);
static_assert (offsetof (ShmSegmentHeader, magic) == 4);
static_assert (offsetof (ShmSegmentHeader, version) == 8);
static_assert (offsetof (ShmSegmentHeader, size) == 12);
static_assert (offsetof (ShmSegmentHeader, closing) == 16);
static_assert (offsetof (ShmSegmentHeader, attachCount) == 20);
static_assert (offsetof (ShmSegmentHeader, readerHeartbeat) == 24);
static_assert (offsetof (ShmSegmentHeader, reserved) == 28);

static_assert (sizeof (ShmRequestEntry) == ShmLayout::entrySize);
static_assert (offsetof (ShmRequestEntry, subscriberId) == 0);
static_assert (offsetof (ShmRequestEntry, timestamp) == 4);
static_assert (offsetof (ShmRequestEntry, sequence) == 8);
static_assert (offsetof (ShmRequestEntry, requestBlock) == 12);
static_assert (offsetof (ShmRequestEntry, acks) == 12 + ShmLayout::requestBlockSize);
static_assert (offsetof (ShmRequestEntry, body) == 64);
static_assert (offsetof (ShmRequestEntry, tail) == 124);

static_assert (sizeof (ShmResultRecord) == ShmLayout::recordSize);
static_assert (offsetof (ShmResultRecord, sequence) == 0);
static_assert (offsetof (ShmResultRecord, flags) == 4);
static_assert (offsetof (ShmResultRecord, payload) == 8);
static_assert (offsetof (ShmResultRecord, reserved) == 136);

static_assert (sizeof (SegmentNodeSlot) == ShmLayout::slotSize);
static_assert (offsetof (SegmentNodeSlot, instanceId) == 0);
static_assert (offsetof (SegmentNodeSlot, parentId) == 4);
static_assert (offsetof (SegmentNodeSlot, label) == 8);
static_assert (offsetof (SegmentNodeSlot, heartbeat) == 40);
static_assert (offsetof (SegmentNodeSlot, colour) == 44);
static_assert (offsetof (SegmentNodeSlot, inUse) == 48);
static_assert (offsetof (SegmentNodeSlot, stereo) == 49);
static_assert (offsetof (SegmentNodeSlot, reserved) == 50);
static_assert (offsetof (SegmentNodeSlot, entries) == ShmLayout::entriesOffset);
static_assert (offsetof (SegmentNodeSlot, records) == ShmLayout::recordsOffset);

static_assert (offsetof (ShmSegmentLayout, slots) == ShmLayout::headerSize);
static_assert (sizeof (ShmSegmentLayout) == ShmLayout::segmentSize);
static_assert (ShmLayout::headerSize + ShmLayout::numSlots * ShmLayout::slotSize == ShmLayout::segmentSize);

} // namespace juce
