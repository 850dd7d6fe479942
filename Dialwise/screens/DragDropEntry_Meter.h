#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>

/** The meter drag record: what a meter-type tile carries when it is dragged onto a screen view. Twelve
    bytes, little-endian, carried as a `juce::var` holding a binary block of exactly that size:

    | offset | size | field                                               |
    |--------|------|-----------------------------------------------------|
    | 0      | 4    | magic 0x4D545221 (the bytes 21 52 54 4D, "!RTM")    |
    | 4      | 4    | screen type of the tile (int32)                     |
    | 8      | 2    | meter-kind bit of the tile (u16)                    |
    | 10     | 2    | reserved, written as zero, never read               |

    A drag can come from any JUCE window of the process, so a description is read only when it is a
    block of exactly twelve bytes that starts with the magic and names a meter kind a tile can carry
    and a screen type that exists. A plain value; any thread. */
struct DragDropEntry_Meter
{
    static constexpr std::uint32_t magic = 0x4D545221;
    static constexpr std::size_t numBytes = 12;

    /** Screen types run from 0 ("sv_intro") to 17 ("sv_service"). */
    static constexpr int numScreenTypes = 18;

    std::int32_t screenType = 0;
    std::uint16_t meterKind = 0;

    /** The record's twelve bytes. */
    std::array<std::uint8_t, numBytes> toBytes() const noexcept;

    /** The drag description: a var holding the twelve bytes as a binary block. */
    juce::var toDescription() const;

    /** The record read from twelve bytes; empty unless they start with the magic and the record is
        valid (`isValid`). */
    static std::optional<DragDropEntry_Meter> fromBytes (const std::uint8_t* bytes, std::size_t size) noexcept;

    /** The record a drag description carries; empty for anything but a valid twelve-byte block. */
    static std::optional<DragDropEntry_Meter> fromDescription (const juce::var& description) noexcept;

    /** True when the meter kind is one a tile carries (clock, K-meter, levels, loudness, spectrum,
        correlation, VU, Dorrough) and the screen type is one of the 18. */
    bool isValid() const noexcept;

    bool operator== (const DragDropEntry_Meter&) const = default;
};
