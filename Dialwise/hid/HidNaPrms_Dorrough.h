#pragma once

#include "Dialwise/hid/HidBindingBlock.h"

#include "framework/params/QsParamsManager.h"

#include <cstdint>
#include <span>

/** The Dorrough screen's blocks, each for both screen sides.

    HidNaPrms_DorroughCfg (id 0xD7): a 30-byte record per side (left at 0, right at 30) and byte 60,
    always 0:
    | offset | bytes | content                                                | NA left / right |
    |--------|-------|--------------------------------------------------------|-----------------|
    | 0      | 26    | name: at most 25 bytes of UTF-8, zero-filled            | 355 / 356       |
    | 26     | 3     | colour, blue, green, red                                | 357 / 358       |
    | 29     | 1     | scale type: the low three bits, 4 when they exceed 4    | 359 / 360       |

    HidNaPrms_DorroughData (id 0xD8): a 10-byte LED record per side (left at 0, right at 10), read as
    one 80-bit little-endian string: bits 0-19 the lower LEDs of meter A, 20-39 its higher LEDs, 40-59
    and 60-79 those of meter B (NA 361-364 left, 365-368 right). Within a mask bit 19 is the lowest LED
    of the zone and bit 0 the highest.

    Threads as HidBindingBlock. */
class HidNaPrms_DorroughCfg final : public HidBindingBlock<HidNaPrm, 61>
{
public:
    static constexpr int recordSize = 30;

    /** Message thread. */
    explicit HidNaPrms_DorroughCfg (juce::QsParamsManager& params);

    /** The scale type byte of a type value. */
    static std::uint8_t scaleTypeByte (std::int32_t type) noexcept;
};

class HidNaPrms_DorroughData final : public HidBindingBlock<HidNaPrm, 20>
{
public:
    static constexpr int recordSize = 10;
    static constexpr std::uint32_t maskBits = 0xFFFFF;

    /** Message thread. */
    explicit HidNaPrms_DorroughData (juce::QsParamsManager& params);

    /** Mask `field` (0 lower A, 1 higher A, 2 lower B, 3 higher B) of a 10-byte record. */
    static std::uint32_t readMask (std::span<const std::uint8_t, recordSize> record, int field) noexcept;

    /** Replaces exactly the 20 bits of `field` in a record with the low 20 bits of `mask`. */
    static void writeMask (std::span<std::uint8_t, recordSize> record, int field, std::uint32_t mask) noexcept;
};

/** The default configuration record: name "Dorrough text test", bytes 25-28 = 00 66 00 66 and, in
    byte 29, the value of a counter shared by the whole process (0, 1, 2, 0, ... over successive
    records). Any thread. */
void initHidDorroughText (std::span<std::uint8_t, HidNaPrms_DorroughCfg::recordSize> record) noexcept;

/** The default LED record: lower A 0x00001, higher A 0x0000C, lower B 0x00030, higher B 0x80000. */
void initHidFlagsField (std::span<std::uint8_t, HidNaPrms_DorroughData::recordSize> record) noexcept;
