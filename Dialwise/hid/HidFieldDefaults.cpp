/*
 * Fills report records with their default bytes. Each function clears the whole record first and
 * then writes only what differs from 0, so the gaps between fields rely on that order.
 */
#include "Dialwise/hid/HidFieldDefaults.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{

// Copies neither a closing zero nor checks the room: the caller provides both.
void copyText (std::uint8_t* destination, const char* text) noexcept
{
    std::memcpy (destination, text, std::strlen (text));
}

} // namespace

void initHidNameField (std::span<std::uint8_t, HidFieldDefaults::levelsConfigRecordSize> record) noexcept
{
    std::fill (record.begin(), record.end(), std::uint8_t (0));
    // Six characters; bytes 6 to 8 keep the zeros of the fill.
    copyText (record.data(), "name X");

    constexpr std::array<std::uint8_t, 4> colourBytes { 0x00, 0xFF, 0x00, 0x41 };
    std::copy (colourBytes.begin(), colourBytes.end(), record.begin() + 9);
    record[13] = 2;
}

void initHidShortField (std::span<std::uint8_t, HidFieldDefaults::levelsDataCellSize> cell) noexcept
{
    std::fill (cell.begin(), cell.end(), std::uint8_t (0));
}

void initHidMessageLines (std::span<std::uint8_t, HidFieldDefaults::loudnessPayloadSize> payload) noexcept
{
    std::fill (payload.begin(), payload.end(), std::uint8_t (0));

    // Levels in tenths: -1000 is the -100.0 floor of an empty display.
    constexpr std::array<std::int16_t, 11> values { 0, 0, 0, 0, -1000, -1000, -1000, 0, 0, -1000, -1000 };

    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // The unsigned form gives the bytes independent of sign: -1000 becomes 0xFC18, stored as
        // 18 FC.
        const auto bits = static_cast<std::uint16_t> (values[i]);
        payload[2 * i] = static_cast<std::uint8_t> (bits & 0xFF);
        payload[2 * i + 1] = static_cast<std::uint8_t> (bits >> 8);
    }

    // Fifteen characters end at byte 36, and byte 37 stays 0 from the fill.
    copyText (payload.data() + 22, "--A Message A--");
    copyText (payload.data() + 38, "--B Message B--");

    constexpr std::array<std::uint8_t, 8> tail { 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x0D };
    std::copy (tail.begin(), tail.end(), payload.begin() + 53);
}
