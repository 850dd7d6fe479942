/*
 * Packs the level meters' settings and readings into the byte layouts that go over the HID link.
 * Each constructor registers bindings that pair a conversion of the parameter's value with a
 * writer for one field of payload, then fills in the starting contents. The three fields of a data
 * cell share one word, so their writers go through writeCellBits. setScale changes the floor that
 * later conversions read, so it has to run before the levels that should use it are converted.
 */
#include "Dialwise/hid/HidNaPrms_Levels.h"

#include "Dialwise/hid/HidFieldDefaults.h"
#include "Dialwise/hid/HidParamBinding.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr std::uint32_t wordOf (const std::uint8_t* cell) noexcept
{
    return static_cast<std::uint32_t> (cell[0]) | (static_cast<std::uint32_t> (cell[1]) << 8)
         | (static_cast<std::uint32_t> (cell[2]) << 16);
}

/** Replaces the bits of `mask` with `bits` in the cell's word; bits 19-23 become 0. */
void writeCellBits (std::uint8_t* cell, std::uint32_t mask, std::uint32_t bits) noexcept
{
    constexpr std::uint32_t usedBits = 0x7FFFF;
    // The old word is read back because level, peak and clip have separate bindings, and each may
    // replace only its own bits. Level 399 and peak 200 give 0x18F | (200 << 9) = 0x1918F, stored
    // as 8F 91 01.
    const auto word = ((wordOf (cell) & ~mask) | (bits & mask)) & usedBits;
    cell[0] = static_cast<std::uint8_t> (word & 0xFF);
    cell[1] = static_cast<std::uint8_t> ((word >> 8) & 0xFF);
    cell[2] = static_cast<std::uint8_t> ((word >> 16) & 0xFF);
}

} // namespace

HidNaPrms_LevelsCfg::HidNaPrms_LevelsCfg (juce::QsParamsManager& params, int index)
    : HidBindingBlock (index >= 0 && index < 4 ? static_cast<std::uint8_t> (HidBlockId::levelsConfig0 + index)
                                               : HidBlockId::stateReply)
{
    using namespace HidFieldConversion;

    const auto valid = index >= 0 && index < 4;

    for (int k = 0; k < 4; ++k)
    {
        auto* record = payload.data() + recordSize * k;
        // Five parameters for four records make 20 ids per block: index 2, k 1 turns id (72) into
        // 113.
        const auto id = [valid, index, k] (int first) { return valid ? first + 20 * index + k : -1; };

        addBinding (makeParamBinding (params, id (68),
            [] (const juce::var& v, HidNonAutomatableParameter_BUF<9>::Bytes& name) { writeText (v, 8, 8, name); },
            [record] (const HidNonAutomatableParameter_BUF<9>::Bytes& name)
            {
                std::fill (record, record + 9, std::uint8_t (0));
                // The search stops after 8 bytes, so byte 8 of the record stays 0 even for a
                // full-length name.
                const auto end = std::find (name.begin(), name.begin() + 8, std::uint8_t (0));
                std::copy (name.begin(), end, record);
            }));

        addBinding (makeParamBinding (params, id (72), integerOf, [record] (std::int32_t argb) { writeColour (record + 9, argb); }));
        addBinding (makeParamBinding (params, id (76), integerOf, [record] (std::int32_t scale)
        {
            record[12] = static_cast<std::uint8_t> (scale & 0xFF);
        }));

        for (const auto& [first, mask] : { std::pair { 80, std::uint8_t (0x01) }, std::pair { 84, std::uint8_t (0x02) } })
        {
            addBinding (makeParamBinding (params, id (first),
                                          [] (const juce::var& v) { return booleanOf (v) ? 1 : 0; },
                                          [record, mask = mask] (std::int32_t on)
                                          {
                                              // Clears bits 2-7 and keeps both flags, since each
                                              // of the two bindings may change only its own bit.
                                              record[13] &= 3;
                                              writeFlag (record[13], mask, on != 0);
                                          }));
        }
    }

    // The defaults go straight into the payload and leave the bindings' values alone.
    for (int k = 0; k < 4; ++k)
        initHidNameField (bytes (static_cast<std::size_t> (recordSize * k), recordSize).first<HidFieldDefaults::levelsConfigRecordSize>());
}

//==============================================================================
int HidNaPrms_LevelsData::levelCode (double decibels, float floor) noexcept
{
    // Limiting the double first keeps infinities and huge values inside what a float can hold.
    auto x = static_cast<float> (juce::jlimit (-1.0e6, 1.0e6, decibels));

    // A NaN would pass the comparisons below and reach the conversion to int, which is undefined
    // for it.
    if (std::isnan (decibels) || std::isnan (floor))
        return maxCode;

    const auto f = std::min (floor, highestFloorDb);

    if (x < f)
        x = f;
    else if (x > 0.0f)
        x = 0.0f;

    // Both operands are zero or negative here, so the quotient is not negative. With a floor of
    // -24 dB, -6 dB gives 99.75 and so code 100; -12 dB gives 199.5, which goes to the even 200.
    return std::clamp (static_cast<int> (std::nearbyint (x * 399.0f / f)), 0, maxCode);
}

HidNaPrms_LevelsData::HidNaPrms_LevelsData (juce::QsParamsManager& params, int side)
    : HidBindingBlock (side == 0 || side == 1 ? static_cast<std::uint8_t> (HidBlockId::levelsDataLeft + side)
                                              : HidBlockId::stateReply)
{
    using namespace HidFieldConversion;

    const auto valid = side == 0 || side == 1;
    // The floor is read at each conversion, so codes already in the cells keep the old scale until
    // their parameters are converted again.
    const auto code = [this] (const juce::var& v) -> std::int32_t { return levelCode (static_cast<double> (v), getFloor()); };

    for (int c = 0; c < 16; ++c)
    {
        auto* cell = payload.data() + cellSize * c;
        const auto id = [valid, side, c] (int first) { return valid ? first + 48 * side + c : -1; };

        addBinding (makeParamBinding (params, id (148), code, [cell] (std::int32_t level)
        {
            writeCellBits (cell, 0x1FF, static_cast<std::uint32_t> (level));
        }));

        addBinding (makeParamBinding (params, id (164), code, [cell] (std::int32_t peak)
        {
            writeCellBits (cell, 0x1FF << 9, static_cast<std::uint32_t> (peak) << 9);
        }));

        addBinding (makeParamBinding (params, id (180),
                                      [] (const juce::var& v) { return booleanOf (v) ? 1 : 0; },
                                      [cell] (std::int32_t clip) { writeCellBits (cell, 1u << 18, clip != 0 ? 1u << 18 : 0u); }));
    }

    for (int c = 0; c < 16; ++c)
        initHidShortField (bytes (static_cast<std::size_t> (cellSize * c), cellSize).first<HidFieldDefaults::levelsDataCellSize>());
}

void HidNaPrms_LevelsData::setScale (std::uint8_t byte)
{
    scaleByte.store (byte);
    // The byte is taken as signed: 0xDC becomes -36 dB. It is stored unlimited; levelCode applies
    // highestFloorDb.
    floorDb.store (static_cast<float> (static_cast<std::int8_t> (byte)));
}
