/*
 * Reads and edits the 10-bit fields of a group by way of one 64-bit integer, because fields
 * straddle byte boundaries. A setter joins the five bytes, changes the bits of one field and
 * splits the result back into bytes. Shifts are done on unsigned values, and a field index is
 * checked before it becomes a shift count.
 */
#include "Dialwise/hid/PackedBandGroup.h"

namespace
{

constexpr int bitsPerField = 10;
constexpr std::uint64_t valueMask = 0x1FF;
constexpr std::uint64_t flagBit = 0x200;

bool isField (int field) noexcept
{
    return field >= 0 && field < PackedBandGroup::numFields;
}

std::uint64_t bitsOf (const PackedBandGroup& group) noexcept
{
    return static_cast<std::uint64_t> (group.toInt64());
}

} // namespace

std::int64_t PackedBandGroup::toInt64() const noexcept
{
    std::uint64_t value = 0;

    // Widened before the shift: the last byte moves up by 32, too far for an int.
    for (int i = 0; i < sizeInBytes; ++i)
        value |= static_cast<std::uint64_t> (bytes[static_cast<std::size_t> (i)]) << (8 * i);

    return static_cast<std::int64_t> (value);
}

PackedBandGroup PackedBandGroup::fromInt64 (std::int64_t value) noexcept
{
    PackedBandGroup group;
    const auto bits = static_cast<std::uint64_t> (value);

    for (int i = 0; i < sizeInBytes; ++i)
        group.bytes[static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (bits >> (8 * i));

    return group;
}

int PackedBandGroup::fieldValue (int field) const noexcept
{
    if (! isField (field))
        return 0;

    // Field 2 is shifted down by 20; the mask then drops its flag and the fields above.
    return static_cast<int> ((bitsOf (*this) >> (bitsPerField * field)) & valueMask);
}

bool PackedBandGroup::fieldFlag (int field) const noexcept
{
    return isField (field) && ((bitsOf (*this) >> (bitsPerField * field)) & flagBit) != 0;
}

PackedBandGroup PackedBandGroup::bridgeDefault() noexcept
{
    PackedBandGroup group;
    setPackedBandValue (group, 0, 150);
    setPackedBandValue (group, 1, 100);
    setPackedBandValue (group, 2, 50);
    setPackedBandValue (group, 3, 200);
    return group;
}

PackedBandGroup PackedBandGroup::uniform (int value) noexcept
{
    PackedBandGroup group;

    for (int field = 0; field < numFields; ++field)
        setPackedBandValue (group, field, value);

    return group;
}

void setPackedBandValue (PackedBandGroup& group, int field, int value) noexcept
{
    if (! isField (field))
        return;

    const auto shift = bitsPerField * field;
    // The old value is cleared first, as the OR below could only add bits to it.
    auto bits = bitsOf (group) & ~(valueMask << shift);
    // Masking wraps rather than saturates: 600 is stored as 88, and -1 as 511.
    bits |= (static_cast<std::uint64_t> (static_cast<std::uint32_t> (value)) & valueMask) << shift;
    group = PackedBandGroup::fromInt64 (static_cast<std::int64_t> (bits));
}

void clearPackedBandFlag (PackedBandGroup& group, int field) noexcept
{
    if (! isField (field))
        return;

    // For field 2 this clears bit 20 + 9 = 29 alone.
    const auto bits = bitsOf (group) & ~(flagBit << (bitsPerField * field));
    group = PackedBandGroup::fromInt64 (static_cast<std::int64_t> (bits));
}
