/*
 * Pins down, byte for byte, what the init functions write into fixed-size HID blocks. Each test
 * starts from a buffer filled with 0xAB, so a byte left unwritten shows up as a mismatch.
 */
#include "Dialwise/hid/HidFieldDefaults.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{

template <std::size_t N>
std::array<std::uint8_t, N> dirty()
{
    std::array<std::uint8_t, N> bytes;
    bytes.fill (0xAB);
    return bytes;
}

// Leaves out the terminating null, so the 15-character messages below compare equal to 15-byte
// slices.
std::vector<std::uint8_t> text (const char* s)
{
    return { s, s + std::char_traits<char>::length (s) };
}

// Half-open range: `to` itself is excluded, and nothing checks that from <= to <= N.
template <std::size_t N>
std::vector<std::uint8_t> slice (const std::array<std::uint8_t, N>& bytes, std::size_t from, std::size_t to)
{
    return { bytes.begin() + std::ptrdiff_t (from), bytes.begin() + std::ptrdiff_t (to) };
}

} // namespace

TEST (HidFieldDefaults, LevelsConfigurationRecord)
{
    auto record = dirty<14>();
    initHidNameField (record);

    // "name X" takes six bytes and three zeros pad it to nine, ahead of the last five.
    EXPECT_EQ (record, (std::array<std::uint8_t, 14> { 'n', 'a', 'm', 'e', ' ', 'X', 0, 0, 0,
                                                       0x00, 0xFF, 0x00, 0x41, 2 }));
}

TEST (HidFieldDefaults, LevelsDataCell)
{
    auto cell = dirty<3>();
    initHidShortField (cell);
    // With an all-zero result, only the non-zero fill proves that the bytes were written.
    EXPECT_EQ (cell, (std::array<std::uint8_t, 3> { 0, 0, 0 }));
}

TEST (HidFieldDefaults, LoudnessPayload)
{
    auto payload = dirty<61>();
    initHidMessageLines (payload);

    // -1000 is 0xFC18, written low byte first.
    const std::vector<std::uint8_t> values { 0, 0, 0, 0, 0, 0, 0, 0, 0x18, 0xFC, 0x18, 0xFC, 0x18, 0xFC,
                                             0, 0, 0, 0, 0x18, 0xFC, 0x18, 0xFC };
    EXPECT_EQ (slice (payload, 0, 22), values);
    EXPECT_EQ (slice (payload, 22, 37), text ("--A Message A--"));
    EXPECT_EQ (payload[37], 0);
    EXPECT_EQ (slice (payload, 38, 53), text ("--B Message B--"));
    // With this tail the checks cover all 61 bytes; its first 0x00 directly follows message B.
    EXPECT_EQ (slice (payload, 53, 61), (std::vector<std::uint8_t> { 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x0D }));
}
