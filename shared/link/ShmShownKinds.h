#pragma once

#include "shared/link/ShmSegmentAccess.h"

#include <cstdint>
#include <optional>

namespace juce
{

/** Which kinds of a node the screens of a request's owner show now, as every request body carries
    them in its tail word (entry bytes 124..127): bits 0-15 the kinds, bits 16-31 the session tag of
    the body's last word (ShmUserRequestCodec). A node measures each kind by the settings of an entry
    that shows it, when one does: an owner may ask for a kind that none of its screens shows (so that
    they find it measuring when they show it again), and its settings of that kind then give way.

    Main plug-ins built before the word left it as it was, so a word whose tag is not the body's
    (a left-over of an earlier owner, or 0) tells nothing, and such an owner counts as showing every
    kind it asks for. Plain functions; any thread; nothing allocates. */
struct ShmShownKinds
{
    /** Main side: `kinds` into the body's tail, after its last word was stamped. */
    static void stamp (ShmRequestBody& body, std::uint16_t kinds) noexcept;

    /** Node side: the kinds the body's owner shows; nothing when the body does not tell. */
    static std::optional<std::uint16_t> read (const ShmRequestBody& body) noexcept;
};

} // namespace juce
