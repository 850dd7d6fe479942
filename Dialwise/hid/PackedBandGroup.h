#pragma once

#include <array>
#include <cstdint>

/** Four 10-bit band fields packed into a 40-bit value, stored little-endian in 5 bytes: the unit of
    the correlation report blocks and the value of the correlation data NA parameters (as an int64).

    Field k (0..3) occupies bits 10k .. 10k+9: bits 10k .. 10k+8 are its value (0..511) and bit
    10k+9 is its flag. A plain value; any thread may use its own copy. */
struct PackedBandGroup
{
    static constexpr int numFields = 4;
    static constexpr int sizeInBytes = 5;
    static constexpr int maxFieldValue = 511;

    std::array<std::uint8_t, sizeInBytes> bytes {};

    /** The 40-bit value (bits 40 and up clear). */
    std::int64_t toInt64() const noexcept;

    /** The group of the low 40 bits of value; higher bits are dropped. */
    static PackedBandGroup fromInt64 (std::int64_t value) noexcept;

    /** The value bits of field k; 0 for a field index outside 0..3. */
    int fieldValue (int field) const noexcept;

    /** The flag bit of field k; false for a field index outside 0..3. */
    bool fieldFlag (int field) const noexcept;

    /** The group that the correlation bridges start from: values 150, 100, 50, 200, flags clear
        (bytes 96 90 21 03 32). */
    static PackedBandGroup bridgeDefault() noexcept;

    /** A group whose four fields all hold value (masked to 9 bits), flags clear. */
    static PackedBandGroup uniform (int value) noexcept;

    bool operator== (const PackedBandGroup&) const noexcept = default;
};

/** Writes value & 511 into the value bits of field k and leaves every other bit, the field's flag
    included, unchanged. A field index outside 0..3 changes nothing. */
void setPackedBandValue (PackedBandGroup& group, int field, int value) noexcept;

/** Clears the flag bit of field k; a field index outside 0..3 changes nothing. */
void clearPackedBandFlag (PackedBandGroup& group, int field) noexcept;
