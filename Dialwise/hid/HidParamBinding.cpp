/*
 * Builds the bindings of report fields and holds the conversions between parameter values and
 * payload bytes. A typical field turns a var into an integer on the listener side, and the HID
 * thread later writes that integer out byte by byte. The numeric conversions deal with NaN first
 * and then clamp, so that no cast to an integer type is out of range.
 */
#include "Dialwise/hid/HidParamBinding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

std::unique_ptr<HidNonAutomatableParameter_INT> makeParamBinding (juce::QsParamsManager& manager, const int& id,
                                                                  const HidNonAutomatableParameter_INT::FromParameter& fromVar,
                                                                  const HidNonAutomatableParameter_INT::ToPayload& writeToPayload)
{
    // The new binding starts with its changed flag raised, so the first pullIfChanged writes the
    // field even if the parameter never changes.
    return std::make_unique<HidNonAutomatableParameter_INT> (manager, id, fromVar, writeToPayload);
}

std::unique_ptr<HidNonAutomatableParameter_BUF<9>> makeParamBinding (juce::QsParamsManager& manager, const int& id,
                                                                     const HidNonAutomatableParameter_BUF<9>::FromParameter& fromVar,
                                                                     const HidNonAutomatableParameter_BUF<9>::ToPayload& writeToPayload)
{
    return std::make_unique<HidNonAutomatableParameter_BUF<9>> (manager, id, fromVar, writeToPayload);
}

namespace HidFieldConversion
{

std::int32_t integerOf (const juce::var& value) noexcept
{
    if (! value.isDouble())
        return static_cast<int> (value);

    const auto d = static_cast<double> (value);

    // Must precede the clamp: NaN fails both comparisons of jlimit and would reach the cast.
    if (std::isnan (d))
        return 0;

    constexpr auto lowest = static_cast<double> (std::numeric_limits<std::int32_t>::min());
    constexpr auto highest = static_cast<double> (std::numeric_limits<std::int32_t>::max());
    // For example, -2.7 becomes -2 and 3.0e9 becomes 2147483647.
    return static_cast<std::int32_t> (std::trunc (juce::jlimit (lowest, highest, d)));
}

bool booleanOf (const juce::var& value) noexcept
{
    return static_cast<bool> (value);
}

void writeFlag (std::uint8_t& byte, std::uint8_t mask, bool set) noexcept
{
    // The operands are promoted to int, so ~mask has high bits set; the cast back keeps the low
    // byte only.
    byte = static_cast<std::uint8_t> (set ? (byte | mask) : (byte & ~mask));
}

void writeColour (std::uint8_t* destination, std::int32_t argb) noexcept
{
    // Unsigned, so the shifts bring in no sign bits. 0xFF112233 is written as 33 22 11; the
    // destination needs room for three bytes.
    const auto bits = static_cast<std::uint32_t> (argb);
    destination[0] = static_cast<std::uint8_t> (bits & 0xFF);
    destination[1] = static_cast<std::uint8_t> ((bits >> 8) & 0xFF);
    destination[2] = static_cast<std::uint8_t> ((bits >> 16) & 0xFF);
}

std::int16_t tenthsOf (double decibels) noexcept
{
    if (std::isnan (decibels))
        return 0;

    // Far beyond the int16 range either way, and inside float's, so the narrowing is defined.
    const auto tenths = static_cast<float> (juce::jlimit (-1.0e6, 1.0e6, decibels)) * 10.0f;

    // Clamping before rounding keeps the cast in range: 5000 dB gives 50000 tenths, held at 32767.
    // A tie goes to the even neighbour, so -0.25 dB gives -2.5 and then -2.
    constexpr auto lowest = static_cast<float> (std::numeric_limits<std::int16_t>::min());
    constexpr auto highest = static_cast<float> (std::numeric_limits<std::int16_t>::max());

    // nearbyint rounds in the current mode, which is to nearest with ties to even.
    return static_cast<std::int16_t> (std::nearbyint (juce::jlimit (lowest, highest, tenths)));
}

void writeInt16 (std::uint8_t* destination, std::int16_t value) noexcept
{
    const auto bits = static_cast<std::uint16_t> (value);
    destination[0] = static_cast<std::uint8_t> (bits & 0xFF);
    destination[1] = static_cast<std::uint8_t> (bits >> 8);
}

std::int32_t nearestOf (float value, std::int32_t nanValue) noexcept
{
    if (std::isnan (value))
        return nanValue;

    // 2^31 is exact in float; the largest float below it converts without overflow.
    constexpr auto limit = 2147483648.0f;

    // The upper test includes the limit, since 2^31 does not fit in an int32; the lower one
    // excludes it, since -2^31 does.
    if (value >= limit)
        return std::numeric_limits<std::int32_t>::max();

    if (value < -limit)
        return std::numeric_limits<std::int32_t>::min();

    return static_cast<std::int32_t> (std::nearbyint (value));
}

float finiteValue (float value, float nanValue, float limit) noexcept
{
    return std::isnan (value) ? nanValue : juce::jlimit (-limit, limit, value);
}

float finiteDecibels (float decibels, float nanValue) noexcept
{
    return finiteValue (decibels, nanValue, 1000.0f);
}

void writeText (const juce::var& value, int maxCharacters, std::size_t maxBytes, std::span<std::uint8_t> destination)
{
    std::fill (destination.begin(), destination.end(), std::uint8_t (0));

    // Kept in a local because `text` points into its storage and is read until the copy ends.
    const auto cut = value.toString().substring (0, maxCharacters);
    const auto* text = cut.toRawUTF8();
    // The smallest of the three lengths wins. With maxBytes 8 and a 9-byte destination, a
    // 12-letter ASCII name leaves 8 bytes and a zero; a terminator is guaranteed only while
    // maxBytes is below the destination size.
    const auto length = std::min ({ std::strlen (text), maxBytes, destination.size() });
    std::copy (text, text + length, destination.begin());
}

} // namespace HidFieldConversion
