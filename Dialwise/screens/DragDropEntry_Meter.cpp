/*
 * Converts a meter tile's drag record to and from its byte form. Writing goes from fields to bytes
 * to a binary var and checks nothing; reading takes the reverse path and yields either a valid
 * record or an empty optional.
 */
#include "Dialwise/screens/DragDropEntry_Meter.h"

#include <algorithm>

namespace
{
/** The meter-kind bits of the meter-type tiles. */
constexpr std::array<std::uint16_t, 8> tileKinds { 0x0001, 0x0002, 0x0004, 0x0010, 0x0020, 0x0040, 0x0200, 0x0400 };
} // namespace

std::array<std::uint8_t, DragDropEntry_Meter::numBytes> DragDropEntry_Meter::toBytes() const noexcept
{
    // The zero fill supplies bytes 10 and 11, which nothing below writes.
    std::array<std::uint8_t, numBytes> bytes {};
    const auto type = (std::uint32_t) screenType;

    // Little-endian, byte by byte, whatever the machine's order.
    for (int i = 0; i < 4; ++i)
    {
        bytes[(std::size_t) i] = (std::uint8_t) (magic >> (8 * i));
        bytes[(std::size_t) (4 + i)] = (std::uint8_t) (type >> (8 * i));
    }

    bytes[8] = (std::uint8_t) (meterKind & 0xFF);
    bytes[9] = (std::uint8_t) (meterKind >> 8);
    return bytes;
}

juce::var DragDropEntry_Meter::toDescription() const
{
    const auto bytes = toBytes();
    return juce::var (juce::MemoryBlock (bytes.data(), bytes.size()));
}

std::optional<DragDropEntry_Meter> DragDropEntry_Meter::fromBytes (const std::uint8_t* bytes, std::size_t size) noexcept
{
    // The size is tested before the magic is read, and it also covers the later reads, which reach
    // byte 9.
    if (bytes == nullptr || size != numBytes || juce::ByteOrder::littleEndianInt (bytes) != magic)
        return std::nullopt;

    DragDropEntry_Meter record;
    record.screenType = (std::int32_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    record.meterKind = juce::ByteOrder::littleEndianShort (bytes + 8);

    if (! record.isValid())
        return std::nullopt;

    return record;
}

std::optional<DragDropEntry_Meter> DragDropEntry_Meter::fromDescription (const juce::var& description) noexcept
{
    const auto* block = description.getBinaryData();

    // A var of another type holds no binary block, so other drags' descriptions end here.
    if (block == nullptr)
        return std::nullopt;

    return fromBytes (static_cast<const std::uint8_t*> (block->getData()), block->getSize());
}

bool DragDropEntry_Meter::isValid() const noexcept
{
    // The kind must equal one table entry: 0 fails, and so does a combination such as 0x0003.
    return screenType >= 0 && screenType < numScreenTypes
        && std::find (tileKinds.begin(), tileKinds.end(), meterKind) != tileKinds.end();
}
