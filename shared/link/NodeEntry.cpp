/*
 * Converts a NodeEntry to its 48 bytes and back, and carries those bytes inside a juce::var.
 * toNaValue goes through writeTo, and fromNaValue goes through readFrom once it has checked the
 * block's length. Integers are moved byte by byte with shifts, so the machine's own byte order
 * never matters. The name travels as raw bytes; setName and getName are where it is handled as
 * text.
 */
#include "shared/link/NodeEntry.h"

#include "shared/link/ShmText.h"

#include <algorithm>
#include <cstring>

namespace juce
{

namespace
{

constexpr std::size_t slotOffset = 0;
constexpr std::size_t instanceIdOffset = 4;
constexpr std::size_t colourOffset = 8;
constexpr std::size_t channelModeOffset = 12;
constexpr std::size_t nameOffset = 16;

// Ties the offsets to the entry's size (16 + 32 = 48), so moving a field without resizing the
// entry stops the build.
static_assert (nameOffset + NodeEntry::nameFieldSize == NodeEntry::sizeInBytes);

// Lowest byte first: 0xFFE3A018 is stored as 18 A0 E3 FF.
void writeLittleEndian (std::uint8_t* destination, std::uint32_t value) noexcept
{
    for (int i = 0; i < 4; ++i)
        destination[i] = static_cast<std::uint8_t> (value >> (8 * i));
}

std::uint32_t readLittleEndian (const std::uint8_t* source) noexcept
{
    std::uint32_t value = 0;

    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t> (source[i]) << (8 * i);

    return value;
}

// Continuation bytes have the form 10xxxxxx: in C3 A9, the byte A9 matches and the lead byte C3
// does not.
bool isUtf8ContinuationByte (char c) noexcept
{
    return (static_cast<unsigned char> (c) & 0xC0) == 0x80;
}

} // namespace

juce::String NodeEntry::getName() const
{
    // Bytes from outside (a drag, a saved state, the segment) may lack the terminator or end inside
    // a character: never read past the field, and stop before the first byte that is not valid UTF-8.
    const auto text = ShmText::fromField (reinterpret_cast<const std::uint8_t*> (name.data()), nameFieldSize);
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

void NodeEntry::setName (const juce::String& text)
{
    // Clearing the whole field supplies the terminator and removes the tail of a longer earlier
    // name, which operator== would otherwise still compare.
    name.fill ('\0');

    const auto* utf8 = text.toRawUTF8();
    // With 30 ASCII characters followed by a two-byte one, 32 bytes are cut to 31; byte 31 is a
    // continuation byte, so the length steps back to 30 and the whole character is dropped.
    auto length = std::min (std::strlen (utf8), nameFieldSize - 1);

    // Cut before a character that would not fit whole, so the name stays valid UTF-8.
    if (length < std::strlen (utf8))
        while (length > 0 && isUtf8ContinuationByte (utf8[length]))
            --length;

    std::memcpy (name.data(), utf8, length);
}

void NodeEntry::writeTo (std::uint8_t* destination) const noexcept
{
    writeLittleEndian (destination + slotOffset, static_cast<std::uint32_t> (slot));
    writeLittleEndian (destination + instanceIdOffset, instanceId);
    writeLittleEndian (destination + colourOffset, colour);
    writeLittleEndian (destination + channelModeOffset, static_cast<std::uint32_t> (channelMode));
    std::memcpy (destination + nameOffset, name.data(), nameFieldSize);
}

NodeEntry NodeEntry::readFrom (const std::uint8_t* source) noexcept
{
    NodeEntry entry;
    entry.slot = static_cast<std::int32_t> (readLittleEndian (source + slotOffset));
    entry.instanceId = readLittleEndian (source + instanceIdOffset);
    entry.colour = readLittleEndian (source + colourOffset);
    entry.channelMode = static_cast<std::int32_t> (readLittleEndian (source + channelModeOffset));
    std::memcpy (entry.name.data(), source + nameOffset, nameFieldSize);
    return entry;
}

NodeEntry NodeEntry::fromNaValue (const juce::var& value)
{
    const auto* block = value.getBinaryData();

    // readFrom reads 48 bytes without checking, so the exact length has to be established first.
    if (block == nullptr || block->getSize() != sizeInBytes)
        return {};

    return readFrom (static_cast<const std::uint8_t*> (block->getData()));
}

juce::var NodeEntry::toNaValue (const NodeEntry& entry)
{
    // The block can start uninitialised because writeTo fills all 48 bytes.
    juce::MemoryBlock block (sizeInBytes, false);
    entry.writeTo (static_cast<std::uint8_t*> (block.getData()));
    return juce::var (std::move (block));
}

} // namespace juce
