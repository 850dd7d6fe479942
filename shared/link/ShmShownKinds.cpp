/*
 * Packs a mask of kinds and the body's session tag into the tail word, and gives the mask back
 * only while the two tags agree.
 */
#include "shared/link/ShmShownKinds.h"

#include "shared/link/ShmUserRequests.h"

namespace juce
{

void ShmShownKinds::stamp (ShmRequestBody& body, std::uint16_t kinds) noexcept
{
    body.tail = (static_cast<std::uint32_t> (ShmUserRequestCodec::sessionTagOf (body)) << 16) | kinds;
}

std::optional<std::uint16_t> ShmShownKinds::read (const ShmRequestBody& body) noexcept
{
    const auto tag = ShmUserRequestCodec::sessionTagOf (body);

    // Tag 0 is refused first, because a tail of 0 would otherwise match it.
    if (tag == 0 || (body.tail >> 16) != tag)
        return std::nullopt;

    return static_cast<std::uint16_t> (body.tail & 0xFFFFu);
}

} // namespace juce
