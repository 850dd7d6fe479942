/*
 * Checks both directions of text in fixed 32-byte fields: reading stops at a NUL, the byte limit
 * or the first malformed UTF-8 sequence, and writing cuts on a character boundary and fills the
 * rest with NUL.
 */
#include "shared/link/ShmText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using juce::ShmText;

namespace
{

// Content of 32 bytes or more fills the array and leaves no terminator, which the unterminated
// case relies on; shorter content keeps the zeros behind it.
std::array<std::uint8_t, 32> field (const char* bytes, std::size_t length)
{
    std::array<std::uint8_t, 32> f {};
    std::memcpy (f.data(), bytes, std::min (length, f.size()));
    return f;
}

} // namespace

TEST (ShmText, AFieldYieldsAtMostItsBytesOfValidUtf8)
{
    struct Case
    {
        const char* what;
        std::string bytes;    // the field's content (zero-padded to 32)
        std::size_t maxBytes;
        std::string expected;
    };

    // Literals such as "\x82" "cd" are split because a hex escape would otherwise take the
    // following c and d as more digits.
    const Case cases[] = {
        { "plain", "Kick In", 31, "Kick In" },
        { "stops at NUL", std::string ("Kick\0In", 7), 31, "Kick" },
        { "no terminator in 32 bytes", std::string (32, 'a'), 31, std::string (31, 'a') },
        { "character cut by the limit", std::string (30, 'a') + "\xC3\xA9", 31, std::string (30, 'a') },
        { "three-byte character whole", "\xE2\x82\xAC", 31, "\xE2\x82\xAC" },
        { "torn three-byte character", "ab\xE2\x82" "cd", 31, "ab" },
        { "stray continuation byte", "ab\x80" "cd", 31, "ab" },
        { "overlong form", "ab\xC0\xAF", 31, "ab" },
        { "surrogate", "ab\xED\xA0\x80", 31, "ab" },
        { "beyond U+10FFFF", "ab\xF4\x90\x80\x80", 31, "ab" },
        { "four-byte character", "\xF0\x9F\x8E\xA7!", 31, "\xF0\x9F\x8E\xA7!" },
        { "message field", "0123456789ABCDEFGH", 15, "0123456789ABCDE" },
    };

    for (const auto& c : cases)
    {
        // Passing the size keeps the bytes after an embedded NUL, so "Kick\0In" arrives whole.
        const auto f = field (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (ShmText::fromField (f.data(), c.maxBytes), c.expected) << c.what;
    }
}

TEST (ShmText, WritingCutsBeforeACharacterThatDoesNotFitAndPadsWithNul)
{
    std::array<std::uint8_t, 32> f;

    // The non-zero fill makes a byte that toField leaves unwritten show up in the checks for NUL.
    f.fill (0xEE);
    ShmText::toField (std::string (30, 'x') + "\xC3\xA9" + "yz", f.data(), f.size());
    EXPECT_EQ (ShmText::fromField (f.data(), 31), std::string (30, 'x'));
    EXPECT_EQ (f[30], 0);
    EXPECT_EQ (f[31], 0);

    f.fill (0xEE);
    ShmText::toField (std::string (40, 'q'), f.data(), f.size());
    EXPECT_EQ (ShmText::fromField (f.data(), 31), std::string (31, 'q'));
    EXPECT_EQ (f[31], 0);

    f.fill (0xEE);
    ShmText::toField ("", f.data(), f.size());
    EXPECT_EQ (f, (std::array<std::uint8_t, 32> {}));

    // The text is 2 + 3 bytes: a limit of 4 would split the last character, so only 2 fit, while 5
    // takes it whole.
    EXPECT_EQ (ShmText::fittingLength ("ab\xE2\x82\xAC", 4), 2u);
    EXPECT_EQ (ShmText::fittingLength ("ab\xE2\x82\xAC", 5), 5u);
}
