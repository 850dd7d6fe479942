#include "shared/link/ShmRequestAcks.h"

#include <array>

namespace juce
{

int ShmRequestAcks::indexOfKind (std::uint16_t kind) noexcept
{
    // The kinds with settings in the order of their bits (0x0002 .. 0x0400, without 0x0008).
    constexpr std::array<std::uint16_t, ShmLayout::numAcks> kinds { 0x0002, 0x0004, 0x0010, 0x0020, 0x0040,
                                                                    0x0080, 0x0100, 0x0200, 0x0400 };

    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] == kind)
            return static_cast<int> (i);

    return -1;
}

std::uint32_t ShmRequestAcks::digestOf (const ShmRequestBody& body) noexcept
{
    // FNV-1a over the bytes little-endian, as they travel.
    std::uint32_t hash = 2166136261u;

    const auto add = [&hash] (std::uint8_t byte)
    {
        hash ^= byte;
        hash *= 16777619u;
    };

    for (int shift = 0; shift < 32; shift += 8)
        add (static_cast<std::uint8_t> (body.subscriberId >> shift));

    const auto kind = body.kind();
    add (static_cast<std::uint8_t> (kind));
    add (static_cast<std::uint8_t> (kind >> 8));

    for (const auto byte : body.configuration)
        add (byte);

    return hash != 0 ? hash : 1u;
}

} // namespace juce
