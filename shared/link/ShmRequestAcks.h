#pragma once

#include "shared/link/ShmSegmentAccess.h"

#include <cstdint>

namespace juce
{

/** How a node tells the owner of a request entry which settings it took from it.

    A main plug-in keeps one body per meter kind for a node, but an entry holds one body at a time, so
    it writes them in turn. For each kind with settings, the node stores in the entry's acknowledgement
    word of that kind (entry bytes 28..63, one word per kind) the digest of the last body of that kind
    it took there: the owner's id, the kind and the 48 configuration bytes. A kind the entry stops
    asking for (or an entry that went stale) is acknowledged no more: the node holds nothing of it,
    and its owner writes it again when it asks for it again. The owner compares the word with
    the digest of the body it holds for the kind, and writes that body again until they agree. A digest
    is never 0, which stands for none (an entry cleared, a node built before acknowledgements). The
    owner's id in the digest makes a word left from an earlier owner of the entry agree with nothing of
    the new one's.

    Plain functions; any thread; nothing allocates. */
struct ShmRequestAcks
{
    /** The word of a kind with settings (K-meter, levels, loudness, spectrum, the three correlations,
        VU/dBFS, Dorrough), 0..8; -1 for any other kind word (none, the clock, several bits). */
    static int indexOfKind (std::uint16_t kind) noexcept;

    /** The digest of a body's owner, kind and configuration (never 0). */
    static std::uint32_t digestOf (const ShmRequestBody& body) noexcept;
};

} // namespace juce
