/*
 * Packs one screen side's correlation display into 48 bytes: eight band records, two colours and
 * one 16-bit word that holds the phase and two switches. The side selects both the block id and
 * the run of parameter ids, and the constructor binds those ids to their bytes. Three bindings
 * share the last word, so their writers read it back and replace only their own bits. That works
 * without a lock because pulling happens on the HID thread alone.
 */
#include "Dialwise/hid/HidNaPrms_Corr.h"

#include "Dialwise/hid/HidParamBinding.h"
#include "Dialwise/hid/PackedBandGroup.h"

#include <cmath>

// The sides follow each other in steps of 13 ids: the phase, index 10, is 304 + 10 = 314 on the
// left and 304 + 13 + 10 = 327 on the right.
std::array<int, 13> HidNaPrms_Corr::corrParamIds (int side) noexcept
{
    std::array<int, 13> ids {};
    const auto valid = side == 0 || side == 1;

    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = valid ? 304 + 13 * side + static_cast<int> (i) : -1;

    return ids;
}

int HidNaPrms_Corr::phasePosition (double proportion) noexcept
{
    // Limiting to ±2 first keeps a huge double from overflowing in the narrowing to float; the
    // exact limit to 0..1 follows below.
    auto p = static_cast<float> (juce::jlimit (-2.0, 2.0, proportion));

    // A NaN passes the limit above, and the std::min below would turn it into 1, the far end of
    // the scale. Here it becomes 0.5 × 699 = 349.5, which rounds to the even 350.
    if (std::isnan (proportion))
        p = 0.5f;

    p = p < 0.0f ? 0.0f : std::min (1.0f, p);
    return static_cast<int> (std::nearbyint (p * 699.0f));
}

HidNaPrms_Corr::HidNaPrms_Corr (juce::QsParamsManager& params, int side)
    : HidBindingBlock (side == 0 ? HidBlockId::correlationLeft : static_cast<std::uint8_t> (HidBlockId::correlationLeft + 1))
{
    using namespace HidFieldConversion;
    using Record = HidNonAutomatableParameter_INT64;

    const auto ids = corrParamIds (side);

    for (int k = 0; k < numRecords; ++k)
    {
        auto* record = payload.data() + PackedBandGroup::sizeInBytes * k;

        addBinding (std::make_unique<Record> (params, ids[static_cast<std::size_t> (k)],
            [] (const juce::var& v) -> std::int64_t
            {
                // Only the bridges store these, as 64-bit integers; anything else shows the centre.
                if (v.isInt64() || v.isInt())
                    return static_cast<juce::int64> (v);

                return PackedBandGroup::uniform (150).toInt64();
            },
            [record] (std::int64_t value)
            {
                const auto group = PackedBandGroup::fromInt64 (value);
                std::copy (group.bytes.begin(), group.bytes.end(), record);
            }));
    }

    for (const auto& [index, offset] : { std::pair { 8u, 40 }, std::pair { 9u, 43 } })
    {
        auto* colour = payload.data() + offset;
        addBinding (makeParamBinding (params, ids[index], integerOf, [colour] (std::int32_t argb) { writeColour (colour, argb); }));
    }

    // Low byte first. `keep` names the bits that survive from the other bindings; the keep masks
    // used below leave out bits 12-15, so these stay 0.
    auto* word = payload.data() + 46;
    const auto updateWord = [word] (std::uint16_t keep, std::uint16_t set)
    {
        const auto w = static_cast<std::uint16_t> ((word[0] | (word[1] << 8)) & keep) | set;
        word[0] = static_cast<std::uint8_t> (w & 0xFF);
        word[1] = static_cast<std::uint8_t> (w >> 8);
    };

    addBinding (makeParamBinding (params, ids[10], [] (const juce::var& v) { return phasePosition (static_cast<double> (v)); },
                                  [updateWord] (std::int32_t position)
                                  {
                                      // Keeps the two switches: position 350 (0x15E) with bit 10
                                      // set gives 0x055E, sent as 5E 05.
                                      updateWord (0x0C00, static_cast<std::uint16_t> (position & 0x3FF));
                                  }));

    for (const auto& [index, bit] : { std::pair { 11u, std::uint16_t (0x0400) }, std::pair { 12u, std::uint16_t (0x0800) } })
    {
        addBinding (makeParamBinding (params, ids[index], integerOf, [updateWord, bit = bit] (std::int32_t on)
        {
            // Keeps the phase and the other switch: for bit 10 the keep mask is 0x0BFF.
            updateWord (static_cast<std::uint16_t> (0x0FFF & ~bit), on != 0 ? bit : std::uint16_t (0));
        }));
    }
}
