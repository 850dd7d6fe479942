#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace juce
{

/** Texts in the shared segment and in request bodies: fixed fields of NUL-padded UTF-8. They come
    from other processes, and a field can be read while another process rewrites it, so a reader
    never trusts a terminator or an encoding. Plain functions; any thread. */
struct ShmText
{
    /** The text of a field: its bytes up to the first NUL, at most `maxBytes` of them, cut before the
        first byte that does not continue valid UTF-8 (a torn or damaged field never yields a broken
        character). Allocates the result. */
    static std::string fromField (const std::uint8_t* field, std::size_t maxBytes);

    /** The length of the longest prefix of `text` that is at most `maxBytes` long and ends on a
        character boundary of valid UTF-8. */
    static std::size_t fittingLength (std::string_view text, std::size_t maxBytes) noexcept;

    /** Writes `text` into a field of `fieldSize` bytes: at most fieldSize - 1 bytes of it (never
        splitting a character), then NUL up to the end of the field. */
    static void toField (std::string_view text, std::uint8_t* field, std::size_t fieldSize) noexcept;
};

} // namespace juce
