/*
 * Builds the K-meter screen's two payloads: a settings byte per side, and a record per bar with
 * three 16-bit readouts and a clip flag. Six bindings share one settings byte, so their writers
 * change only their own bits and clear bit 7 on the way. The bar bindings write separate fields,
 * with the parameter ids grouped by quantity rather than by bar. Both constructors fill in the
 * starting payload after binding, and it stands until the first pull.
 */
#include "Dialwise/hid/HidNaPrms_Kmtr.h"

#include "Dialwise/hid/HidParamBinding.h"

namespace
{

// Every settings write clears bit 7, which the unit reads as a marker.
constexpr std::uint8_t settingsBits = 0x7F;

} // namespace

std::array<int, 6> HidNaPrms_KmtrCfg::kmtrCfgParamIds (int side) noexcept
{
    if (side != 0 && side != 1)
        return { -1, -1, -1, -1, -1, -1 };

    // Left takes 24..29, right 30..35; the first id is the mode, the other five are switches.
    const auto first = 24 + 6 * side;
    return { first, first + 1, first + 2, first + 3, first + 4, first + 5 };
}

HidNaPrms_KmtrCfg::HidNaPrms_KmtrCfg (juce::QsParamsManager& params)
    : HidBindingBlock (HidBlockId::kmtrConfig)
{
    using namespace HidFieldConversion;

    for (int side = 0; side < 2; ++side)
    {
        auto* byte = payload.data() + side;
        const auto ids = kmtrCfgParamIds (side);

        // 0x7C keeps the five switches in bits 2-6 and drops bit 7: mode 2 turns 0x3C into 0x3E.
        addBinding (makeParamBinding (params, ids[0], integerOf, [byte] (std::int32_t mode)
        {
            *byte = static_cast<std::uint8_t> ((*byte & 0x7C) | (mode & 3));
        }));

        for (std::size_t i = 1; i < ids.size(); ++i)
        {
            // Index 1 maps to bit 2 and index 5 to bit 6, just above the two mode bits.
            const auto mask = static_cast<std::uint8_t> (1u << (i + 1));

            addBinding (makeParamBinding (params, ids[i], integerOf, [byte, mask] (std::int32_t value)
            {
                writeFlag (*byte, mask, value != 0);
                *byte &= settingsBits;
            }));
        }
    }

    // Starts with mode 0, the switches in bits 2-5 on and the one in bit 6 off.
    payload.fill (0x3C);
}

std::array<int, 4> HidNaPrms_KmtrData::kmtrDataParamIds (int side, int k) noexcept
{
    if ((side != 0 && side != 1) || k < 0 || k > 3)
        return { -1, -1, -1, -1 };

    // Four bars of one quantity have neighbouring ids, so a bar's own ids lie 4 apart: bar 2 on
    // the right has 54, 58, 62 and 66.
    const auto first = 36 + 16 * side + k;
    return { first, first + 4, first + 8, first + 12 };
}

HidNaPrms_KmtrData::HidNaPrms_KmtrData (juce::QsParamsManager& params)
    : HidBindingBlock (HidBlockId::kmtrData)
{
    using namespace HidFieldConversion;

    const auto tenths = [] (const juce::var& v) -> std::int32_t { return tenthsOf (static_cast<double> (v)); };
    const auto int16At = [] (std::uint8_t* field)
    {
        // Keeps the low 16 bits and does not clamp: 40000 would go out as -25536.
        return [field] (std::int32_t value) { writeInt16 (field, static_cast<std::int16_t> (value & 0xFFFF)); };
    };

    for (int side = 0; side < 2; ++side)
    {
        for (int k = 0; k < 4; ++k)
        {
            // The left side's four bars come first, so bar 2 on the right is record 6.
            auto* bar = payload.data() + barSize * (4 * side + k);
            const auto ids = kmtrDataParamIds (side, k);

            // The first two bars carry overs counts as they are, the others dB readouts in tenths.
            if (k < 2)
                addBinding (makeParamBinding (params, ids[0], integerOf, int16At (bar)));
            else
                addBinding (makeParamBinding (params, ids[0], tenths, int16At (bar)));

            addBinding (makeParamBinding (params, ids[1], tenths, int16At (bar + 2)));
            addBinding (makeParamBinding (params, ids[2], tenths, int16At (bar + 4)));
            // Only bit 0 belongs to the clip flag, and the other bits of the byte are kept. The
            // test looks at the low 16 bits of the value.
            addBinding (makeParamBinding (params, ids[3], integerOf, [bar] (std::int32_t clip)
            {
                bar[6] = static_cast<std::uint8_t> ((bar[6] & 0xFE) | ((clip & 0xFFFF) != 0 ? 1 : 0));
            }));
        }
    }

    payload.fill (0);
}
