/*
 * Moves text between fixed byte fields and strings, with one walk over UTF-8 characters behind
 * both directions. Reading finds the first NUL or the field's end and keeps the valid prefix
 * before it; writing cuts the text to the valid prefix that fits and fills the rest with zeros.
 * Malformed input is neither replaced nor skipped: the text ends there.
 */
#include "shared/link/ShmText.h"

#include <algorithm>
#include <cstring>

namespace juce
{

namespace
{

/** Length of the valid UTF-8 character at the start of `bytes` (at most `available` long), or 0
    when it is invalid or cut short. Rejects overlong forms, surrogates and values above U+10FFFF. */
std::size_t characterLength (const unsigned char* bytes, std::size_t available) noexcept
{
    const auto lead = bytes[0];

    if (lead < 0x80)
        return 1;

    std::size_t length = 0;
    // Only the second byte's range depends on the lead byte: after E0 it starts at A0 (below is
    // overlong), after ED it ends at 9F (above are surrogates).
    unsigned char secondMin = 0x80;
    unsigned char secondMax = 0xBF;

    if (lead >= 0xC2 && lead <= 0xDF)       length = 2;
    else if (lead == 0xE0)                  { length = 3; secondMin = 0xA0; }
    else if (lead >= 0xE1 && lead <= 0xEC)  length = 3;
    else if (lead == 0xED)                  { length = 3; secondMax = 0x9F; }
    else if (lead >= 0xEE && lead <= 0xEF)  length = 3;
    else if (lead == 0xF0)                  { length = 4; secondMin = 0x90; }
    else if (lead >= 0xF1 && lead <= 0xF3)  length = 4;
    else if (lead == 0xF4)                  { length = 4; secondMax = 0x8F; }
    else                                    return 0;

    // The length is tested first, so bytes[1] is read only when it is available.
    if (available < length || bytes[1] < secondMin || bytes[1] > secondMax)
        return 0;

    for (std::size_t i = 2; i < length; ++i)
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;

    return length;
}

// For 'a' followed by a lone C3 the second step yields 0, and the result is 1.
std::size_t validPrefix (const unsigned char* bytes, std::size_t length) noexcept
{
    std::size_t position = 0;

    while (position < length)
    {
        const auto next = characterLength (bytes + position, length - position);

        if (next == 0)
            break;

        position += next;
    }

    return position;
}

} // namespace

std::string ShmText::fromField (const std::uint8_t* field, std::size_t maxBytes)
{
    const auto* end = std::find (field, field + maxBytes, std::uint8_t { 0 });
    const auto length = validPrefix (field, static_cast<std::size_t> (end - field));
    return std::string (reinterpret_cast<const char*> (field), length);
}

std::size_t ShmText::fittingLength (std::string_view text, std::size_t maxBytes) noexcept
{
    return validPrefix (reinterpret_cast<const unsigned char*> (text.data()), std::min (text.size(), maxBytes));
}

void ShmText::toField (std::string_view text, std::uint8_t* field, std::size_t fieldSize) noexcept
{
    if (fieldSize == 0)
        return;

    const auto length = fittingLength (text, fieldSize - 1);
    std::memcpy (field, text.data(), length);
    // The length is at most fieldSize - 1, so at least one NUL is written.
    std::memset (field + length, 0, fieldSize - length);
}

} // namespace juce
