/*
 * Copies one changed parameter value into the matching field of a settings record that the caller
 * owns. Each mapper tests the id against fixed literals, converts the value with a small helper
 * that fixes its stored width, and writes that single field in place. An unknown id falls through
 * to false before anything is written, so a caller can offer the same id to several mappers. No
 * state is kept between calls and no lock is taken.
 */
#include "Dialwise/link/ScreenSettingsMappers.h"

#include <initializer_list>

namespace
{

/** The id, or the id of the same field on the other side. */
bool isOneOf (int id, std::initializer_list<int> ids) noexcept
{
    for (const auto candidate : ids)
        if (id == candidate)
            return true;

    return false;
}

// Each first value opens a run of four ids: 80 accepts 80 to 83, while 84 is already outside.
bool isInGroupsOfFour (int id, std::initializer_list<int> firsts) noexcept
{
    for (const auto first : firsts)
        if (id >= first && id < first + 4)
            return true;

    return false;
}

std::uint8_t flagOf (const juce::var& value)
{
    // Collapses the value to exactly 0 or 1, so an integer 2 is stored as 1.
    return static_cast<bool> (value) ? 1 : 0;
}

std::uint8_t byteOf (const juce::var& value)
{
    // The cast keeps the low eight bits and does not clamp: 256 would become 0 and -1 would become
    // 255.
    return static_cast<std::uint8_t> (juce::QsParamsManager::naValueAsInt (value));
}

/** Colours are ARGB bit patterns, whichever integer type the var holds. */
std::int32_t colourOf (const juce::var& value)
{
    // Going through 64 bits makes an int of -1 and an int64 of 4294967295 end as the same 32-bit
    // pattern.
    return static_cast<std::int32_t> (static_cast<std::uint32_t> (static_cast<juce::int64> (value)));
}

float levelOf (const juce::var& value)
{
    return static_cast<float> (static_cast<double> (value));
}

} // namespace

bool applyLufsScreenParam (int naId, juce::ShmLufsSettings& r, const juce::var& value)
{
    // The distance between paired ids varies: 266 pairs with 267, 369 with 376, but 383 with 385,
    // because 384 belongs to another field. The reset fields follow the value like the other
    // flags, so one returns to 0 only when a false value arrives.
    if (isOneOf (naId, { 266, 267 }))       juce::ShmLufsSettings::setMessage (r.messageA, value.toString().toStdString());
    else if (isOneOf (naId, { 268, 269 }))  juce::ShmLufsSettings::setMessage (r.messageB, value.toString().toStdString());
    else if (isOneOf (naId, { 270, 271 }))  r.numbersColour = colourOf (value);
    else if (isOneOf (naId, { 272, 273 }))  r.warningColour = colourOf (value);
    else if (isOneOf (naId, { 274, 275 }))  r.integralWarning = flagOf (value);
    else if (isOneOf (naId, { 276, 277 }))  r.unit = flagOf (value);
    else if (isOneOf (naId, { 278, 279 }))  r.ebuScale = flagOf (value);
    else if (isOneOf (naId, { 280, 281 }))  r.showRelative = flagOf (value);
    else if (isOneOf (naId, { 282, 283 }))  r.truePeakWarning = flagOf (value);
    else if (isOneOf (naId, { 284, 285 }))  r.showLra = flagOf (value);
    else if (isOneOf (naId, { 286, 287 }))  r.enableWarnMessage = flagOf (value);
    else if (isOneOf (naId, { 384, 386 }))  r.holdAllWarnings = flagOf (value);
    else if (isOneOf (naId, { 383, 385 }))  r.integrationTime = byteOf (value);
    else if (isOneOf (naId, { 371, 378 }))  r.propertyButton = byteOf (value);
    else if (isOneOf (naId, { 369, 376 }))  r.playState = byteOf (value);
    else if (isOneOf (naId, { 370, 377 }))  r.autoPlay = flagOf (value);
    else if (isOneOf (naId, { 372, 379 }))  r.target = levelOf (value);
    else if (isOneOf (naId, { 373, 380 }))  r.shortTermMin = levelOf (value);
    else if (isOneOf (naId, { 374, 381 }))  r.shortTermMax = levelOf (value);
    else if (isOneOf (naId, { 375, 382 }))  r.truePeakLimit = levelOf (value);
    else if (isOneOf (naId, { 446, 447 }))  r.reset = flagOf (value);
    else if (isOneOf (naId, { 448, 449 }))  r.truePeakReset = flagOf (value);
    else if (isOneOf (naId, { 450, 451 }))  r.momentaryReset = flagOf (value);
    else                                    return false;

    // True means the id was recognised, even if the stored value did not change.
    return true;
}

bool applyKmeterScreenParam (int naId, juce::ShmKmeterSettings& r, const juce::var& value)
{
    // Paired ids lie six apart here; 387 has no partner.
    if (isOneOf (naId, { 24, 30 }))       r.mode = byteOf (value);
    else if (isOneOf (naId, { 25, 31 }))  r.sdColour = flagOf (value);
    else if (isOneOf (naId, { 26, 32 }))  r.showOvers = flagOf (value);
    else if (isOneOf (naId, { 27, 33 }))  r.showPeaks = flagOf (value);
    else if (isOneOf (naId, { 28, 34 }))  r.showDbfs = flagOf (value);
    else if (isOneOf (naId, { 29, 35 }))  r.itur = flagOf (value);
    else if (naId == 387)                 r.peakHoldTime = byteOf (value);
    else                                  return false;

    return true;
}

bool applyLevelScreenParam (int naId, juce::ShmLevelSettings& r, const juce::var& value)
{
    // For example, 102 sets the RMS mode, 105 the stereo flag, and 88 matches nothing. The mode
    // keeps its full integer width, unlike the K-meter's byte.
    if (isInGroupsOfFour (naId, { 80, 100, 120, 140 }))       r.rmsMode = juce::QsParamsManager::naValueAsInt (value);
    else if (isInGroupsOfFour (naId, { 84, 104, 124, 144 }))  r.stereo = flagOf (value);
    else if (naId >= 452 && naId <= 467)                      r.reset = flagOf (value);
    else                                                      return false;

    return true;
}
