#pragma once

#include "Dialwise/hid/HidNonAutomatableParameter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

/** Builds the binding of one integer field: copies both conversions (an empty one stays empty and
    does nothing) and binds them to `id` of `manager`. Message thread. */
std::unique_ptr<HidNonAutomatableParameter_INT> makeParamBinding (juce::QsParamsManager& manager, const int& id,
                                                                  const HidNonAutomatableParameter_INT::FromParameter& fromVar,
                                                                  const HidNonAutomatableParameter_INT::ToPayload& writeToPayload);

/** Builds the binding of one 9-byte field (an 8-character name and its terminator). */
std::unique_ptr<HidNonAutomatableParameter_BUF<9>> makeParamBinding (juce::QsParamsManager& manager, const int& id,
                                                                     const HidNonAutomatableParameter_BUF<9>::FromParameter& fromVar,
                                                                     const HidNonAutomatableParameter_BUF<9>::ToPayload& writeToPayload);

/** The value conversions that report fields share. Payloads are little-endian. Any thread;
    allocation-free. */
namespace HidFieldConversion
{

/** Integer: JUCE's conversion (a bool gives 0 or 1, a text its number), except that a double is
    truncated toward zero with saturation at the int32 limits and NaN gives 0 (a plain cast would be
    undefined for those). */
std::int32_t integerOf (const juce::var& value) noexcept;

/** Boolean: the value as a bool. */
bool booleanOf (const juce::var& value) noexcept;

/** Sets the bits of `mask` in `byte` when `set`, clears them otherwise; the other bits stay. */
void writeFlag (std::uint8_t& byte, std::uint8_t mask, bool set) noexcept;

/** Colour: the low 24 bits of an ARGB value as blue, green, red; alpha is dropped. */
void writeColour (std::uint8_t* destination, std::int32_t argb) noexcept;

/** Tenths: a level in dB as single precision times 10 (single precision), rounded to the nearest
    integer with ties to even. Values beyond the int16 range saturate; NaN gives 0. */
std::int16_t tenthsOf (double decibels) noexcept;

/** A signed 16-bit value, low byte first. */
void writeInt16 (std::uint8_t* destination, std::int16_t value) noexcept;

/** The nearest integer, ties to even, saturated at the int32 limits; NaN gives `nanValue`. */
std::int32_t nearestOf (float value, std::int32_t nanValue = 0) noexcept;

/** A value from a meter or a node made safe for arithmetic: NaN gives `nanValue`, and values beyond
    ±limit (infinities included) are held there, so that smoothing never meets an infinity. */
float finiteValue (float value, float nanValue, float limit) noexcept;

/** finiteValue for levels, held within ±1000 dB. */
float finiteDecibels (float decibels, float nanValue) noexcept;

/** Text: zero-fills `destination`, then copies the UTF-8 bytes of the value's text, cut to its first
    `maxCharacters` characters, up to `maxBytes` bytes (a cut may fall inside a multi-byte
    character). Bytes from `maxBytes` on stay 0. */
void writeText (const juce::var& value, int maxCharacters, std::size_t maxBytes, std::span<std::uint8_t> destination);

} // namespace HidFieldConversion
