#include "framework/state/QsValueTreeReader.h"

#include <cstdint>

namespace juce
{

namespace
{

// The type markers of `juce::var`'s stream form.
enum VarMarker : std::uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

/** Whether the bytes are well-formed UTF-8 throughout (a NUL is an ordinary character here: JUCE
    turns the whole range into a text, and would read on past a sequence cut off at the end). */
bool isValidUtf8 (const std::uint8_t* bytes, std::size_t size) noexcept
{
    std::size_t i = 0;

    while (i < size)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        std::size_t extra = 0;
        std::uint32_t codePoint = 0;
        std::uint32_t smallest = 0;

        if ((lead & 0xe0) == 0xc0)      { extra = 1; codePoint = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; codePoint = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; codePoint = lead & 0x07u; smallest = 0x10000; }
        else                            return false; // a stray continuation byte or an invalid lead

        if (size - i - 1 < extra)
            return false;

        for (std::size_t k = 1; k <= extra; ++k)
        {
            const auto next = bytes[i + k];

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += extra + 1;
    }

    return true;
}

/** Walks the stream form exactly as JUCE's reader consumes it, checking instead of trusting. */
class StreamCheck
{
public:
    StreamCheck (const std::uint8_t* data, std::size_t size) noexcept : bytes (data), remaining (size) {}

    bool tree (int depth)
    {
        std::size_t typeLength = 0;

        if (! text (typeLength) || typeLength == 0)
            return false;

        int numProperties = 0;

        // Every property takes at least a one-character name with its terminator and a size byte.
        if (! count (numProperties, 3))
            return false;

        for (int i = 0; i < numProperties; ++i)
        {
            std::size_t nameLength = 0;

            if (! text (nameLength) || nameLength == 0 || ! value (depth))
                return false;
        }

        int numChildren = 0;

        // Every child takes at least a type with its terminator and two counts.
        if (! count (numChildren, 4))
            return false;

        if (numChildren > 0 && depth >= QsValueTreeReader::maxDepth)
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;

        return true;
    }

private:
    bool take (std::size_t n, const std::uint8_t*& start) noexcept
    {
        if (n > remaining)
            return false;

        start = bytes;
        bytes += n;
        remaining -= n;
        return true;
    }

    bool skip (std::size_t n) noexcept
    {
        const std::uint8_t* unused = nullptr;
        return take (n, unused);
    }

    /** A NUL-terminated UTF-8 text; length is its number of bytes before the terminator. */
    bool text (std::size_t& length) noexcept
    {
        std::size_t n = 0;

        while (n < remaining && bytes[n] != 0)
            ++n;

        if (n == remaining || ! isValidUtf8 (bytes, n))
            return false;

        length = n;
        return skip (n + 1);
    }

    /** JUCE's compressed integer: a size byte (top bit: negative) and up to four little-endian
        bytes. Sizes and counts are never negative, so the sign bit is refused. */
    bool compressedInt (int& result) noexcept
    {
        const std::uint8_t* sizeByte = nullptr;

        if (! take (1, sizeByte))
            return false;

        const auto numBytes = static_cast<std::size_t> (*sizeByte & 0x7f);

        if ((*sizeByte & 0x80) != 0 || numBytes > 4)
            return false;

        const std::uint8_t* value = nullptr;

        if (! take (numBytes, value))
            return false;

        std::uint32_t v = 0;

        for (std::size_t i = 0; i < numBytes; ++i)
            v |= static_cast<std::uint32_t> (value[i]) << (8 * i);

        if (v > 0x7fffffffu)
            return false;

        result = static_cast<int> (v);
        return true;
    }

    /** A count of items that each take at least minimumBytes: more than the rest can hold is
        refused before anything is sized by it. */
    bool count (int& result, std::size_t minimumBytes) noexcept
    {
        return compressedInt (result) && static_cast<std::size_t> (result) <= remaining / minimumBytes;
    }

    bool value (int depth)
    {
        int numBytes = 0;

        if (! compressedInt (numBytes))
            return false;

        if (numBytes == 0)
            return true; // a void value

        const auto payloadSize = static_cast<std::size_t> (numBytes) - 1;
        const std::uint8_t* marker = nullptr;

        if (! take (1, marker) || payloadSize > remaining)
            return false;

        switch (*marker)
        {
            case markerInt:       return payloadSize == 4 && skip (4);
            case markerInt64:
            case markerDouble:    return payloadSize == 8 && skip (8);
            case markerBoolTrue:
            case markerBoolFalse: return payloadSize == 0;
            case markerString:    return isValidUtf8 (bytes, payloadSize) && skip (payloadSize);
            case markerBinary:    return skip (payloadSize);

            case markerArray:
            {
                if (depth >= QsValueTreeReader::maxDepth)
                    return false;

                const auto end = remaining - payloadSize;
                int numElements = 0;

                if (! count (numElements, 1))
                    return false;

                for (int i = 0; i < numElements; ++i)
                    if (remaining <= end || ! value (depth + 1))
                        return false;

                // The elements must fill the declared size exactly.
                return remaining == end;
            }

            default:
                // JUCE skips a marker it does not know and reads a void value.
                return skip (payloadSize);
        }
    }

    const std::uint8_t* bytes;
    std::size_t remaining;
};

} // namespace

bool QsValueTreeReader::isWellFormed (const void* data, std::size_t sizeInBytes, std::size_t maxBytes)
{
    if (data == nullptr || sizeInBytes == 0 || sizeInBytes > maxBytes)
        return false;

    StreamCheck check (static_cast<const std::uint8_t*> (data), sizeInBytes);
    return check.tree (0);
}

juce::ValueTree QsValueTreeReader::read (const void* data, std::size_t sizeInBytes, std::size_t maxBytes)
{
    if (! isWellFormed (data, sizeInBytes, maxBytes))
        return {};

    return juce::ValueTree::readFromData (data, sizeInBytes);
}

} // namespace juce
