#pragma once

#include <cstdint>
#include <span>

/** Default contents of report payload records, which a block holds until its bindings wrote it for
    the first time. Several are placeholder texts that the unit shows only before the first write.
    Each function writes the whole record. */
namespace HidFieldDefaults
{

/** Size of one levels configuration record (four per levels configuration block). */
inline constexpr std::size_t levelsConfigRecordSize = 14;

/** Size of one levels data cell (sixteen per levels data block). */
inline constexpr std::size_t levelsDataCellSize = 3;

/** Size of the loudness data payload. */
inline constexpr std::size_t loudnessPayloadSize = 61;

} // namespace HidFieldDefaults

/** Levels configuration record: bytes 0-7 the text "name X" padded with 0, byte 8 = 0, bytes 9-12 =
    00 FF 00 41, byte 13 = 2. */
void initHidNameField (std::span<std::uint8_t, HidFieldDefaults::levelsConfigRecordSize> record) noexcept;

/** Levels data cell: 00 00 00. */
void initHidShortField (std::span<std::uint8_t, HidFieldDefaults::levelsDataCellSize> cell) noexcept;

/** Loudness data payload: little-endian int16 values 0, 0, 0, 0, -1000, -1000, -1000, 0, 0, -1000,
    -1000 (tenths of a unit) at bytes 0-21; "--A Message A--" at bytes 22-36 and 0 at byte 37;
    "--B Message B--" at bytes 38-52; bytes 53-56 = 00 FF FF FF; bytes 57-60 = 00 00 FF 0D. */
void initHidMessageLines (std::span<std::uint8_t, HidFieldDefaults::loudnessPayloadSize> payload) noexcept;
