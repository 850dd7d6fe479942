/*
 * Builds the spectrum screen's settings block and its band data blocks. The settings are taken
 * apart into single fields, while the band data arrives already packed and is copied through
 * whole. blockBytes lets both accept a memory-block value only when its size matches exactly. Each
 * constructor adds its bindings first and then writes the starting contents into payload.
 */
#include "Dialwise/hid/HidNaPrms_Rta.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/hid/HidParamBinding.h"

#include <algorithm>

namespace
{

/** The bytes of a memory-block value of exactly `size` bytes; null for anything else. */
const std::uint8_t* blockBytes (const juce::var& value, std::size_t size) noexcept
{
    const auto* block = value.getBinaryData();
    // The pointer belongs to the value's own block, so callers must copy from it before the value
    // goes away.
    return block != nullptr && block->getSize() == size ? static_cast<const std::uint8_t*> (block->getData()) : nullptr;
}

} // namespace

std::array<int, 6> HidNaPrms_RtaCfg::rtaCfgParamIds (int side) noexcept
{
    if (side != 0 && side != 1)
        return { -1, -1, -1, -1, -1, -1 };

    // Six ids per side in a row: the right side starts at 294 and ends at 299.
    const auto first = 288 + 6 * side;
    return { first, first + 1, first + 2, first + 3, first + 4, first + 5 };
}

HidNaPrms_RtaCfg::HidNaPrms_RtaCfg (juce::QsParamsManager& params)
    : HidBindingBlock (HidBlockId::rtaConfig)
{
    using namespace HidFieldConversion;
    using Scale = HidNonAutomatableParameter_BUF<9>;

    for (int side = 0; side < 2; ++side)
    {
        auto* settings = payload.data() + sideSize * side;
        const auto ids = rtaCfgParamIds (side);

        addBinding (makeParamBinding (params, ids[0],
            [] (const juce::var& v, Scale::Bytes& scale)
            {
                // A value of another kind or size writes nothing here, so scale stays as it was
                // passed in.
                if (const auto* source = blockBytes (v, scale.size()))
                    std::copy (source, source + scale.size(), scale.begin());
            },
            [settings] (const Scale::Bytes& scale) { std::copy (scale.begin(), scale.end(), settings); }));

        addBinding (makeParamBinding (params, ids[1], integerOf, [settings] (std::int32_t argb) { writeColour (settings + 9, argb); }));
        // Dropping the top byte makes two values that differ only in alpha convert to the same
        // number.
        addBinding (makeParamBinding (params, ids[2], [] (const juce::var& v) { return integerOf (v) & 0xFFFFFF; },
                                      [settings] (std::int32_t argb) { writeColour (settings + 12, argb); }));

        // The mask also picks the id: 0x01 goes with ids[3] and 0x02 with ids[4].
        for (const auto mask : { std::uint8_t (0x01), std::uint8_t (0x02) })
        {
            addBinding (makeParamBinding (params, ids[mask == 0x01 ? 3u : 4u],
                                          [] (const juce::var& v) { return booleanOf (v) ? 1 : 0; },
                                          [settings, mask] (std::int32_t on) { writeFlag (settings[15], mask, on != 0); }));
        }

        addBinding (makeParamBinding (params, ids[5], [] (const juce::var& v) { return integerOf (v) & 3; },
                                      [settings] (std::int32_t mode)
                                      {
                                          // Only bits 2-3 are replaced, because the two flags in
                                          // this byte have bindings of their own. Mode 2 on a byte
                                          // of 0x03 gives 0x0B.
                                          settings[15] = static_cast<std::uint8_t> ((settings[15] & ~0x0C) | ((mode & 3) << 2));
                                      }));
    }

    for (int side = 0; side < 2; ++side)
    {
        auto* settings = payload.data() + sideSize * side;
        std::fill (settings, settings + 9, std::uint8_t (0));
        // Colours are stored blue first: FF 44 44 is a light blue, and the 00 00 FF below is pure
        // red for the warning colour.
        settings[9] = 0xFF;
        settings[10] = 0x44;
        settings[11] = 0x44;
        settings[12] = 0x00;
        settings[13] = 0x00;
        settings[14] = 0xFF;
        // Both flags on, mode 0.
        settings[15] = 0x03;
    }
}

HidNaPrms_RtaData::HidNaPrms_RtaData (juce::QsParamsManager& params, int half)
    : HidBindingBlock (static_cast<std::uint8_t> (HidBlockId::rtaData0 + (half >= 0 && half < 4 ? half : 0)))
{
    using Cells = HidNonAutomatableParameter_BUF<45>;

    // A half outside 0..3 gets -1 here, while the block id above falls back to that of half 0.
    const auto id = half >= 0 && half < 4 ? 300 + half : -1;

    addBinding (std::make_unique<Cells> (params, id,
        [] (const juce::var& v, Cells::Bytes& cells)
        {
            // Unlike the scale above, a block of the wrong size is replaced as a whole: each of
            // the 15 cells is reset, so no old reading stays on the screen.
            if (const auto* source = blockBytes (v, cells.size()))
                std::copy (source, source + cells.size(), cells.begin());
            else
                for (std::size_t i = 0; i < cells.size(); i += cellSize)
                    Dwis_ParamsManager::initRtaBandCell (cells.data() + i);
        },
        [this] (const Cells::Bytes& cells) { std::copy (cells.begin(), cells.end(), payload.begin()); }));

    // The same starting cells are put in the payload, so it holds valid bands before a first value
    // is copied in.
    for (int i = 0; i < numCells; ++i)
        Dwis_ParamsManager::initRtaBandCell (payload.data() + cellSize * i);
}
