/*
 * Decodes the blocks a host writes into what the unit's two sides would show. apply() chooses the
 * layout by block id, and a Reader takes the fields from fixed offsets in the payload, which
 * starts behind the block id. Some blocks carry both sides, others one side or half of one, and
 * then the id gives the place in `sides`. The picture builds up from call to call: a block
 * overwrites only the fields it describes, but a short payload sets those it lacks to zero or
 * empty text.
 */
#include "tests/Dialwise/hid/SimulatedUnitDisplay.h"

#include <algorithm>

namespace qs::test
{

namespace
{

/** Reads the payload as the unit does: little-endian fields at fixed offsets; bytes beyond a short
    report read as 0. */
class Reader
{
public:
    explicit Reader (std::span<const std::uint8_t> p) : payload (p) {}

    std::uint8_t u8 (std::size_t offset) const noexcept { return offset < payload.size() ? payload[offset] : 0; }
    // The cast brings back the sign: bytes 38 FF are 0xFF38, which is -200, and tenths() makes
    // -20.0 of it.
    std::int16_t i16 (std::size_t offset) const noexcept { return static_cast<std::int16_t> (u8 (offset) | (u8 (offset + 1) << 8)); }
    std::uint32_t u24 (std::size_t offset) const noexcept { return u8 (offset) | (u8 (offset + 1) << 8) | (static_cast<std::uint32_t> (u8 (offset + 2)) << 16); }
    float tenths (std::size_t offset) const noexcept { return static_cast<float> (i16 (offset)) / 10.0f; }
    bool bit (std::size_t offset, int b) const noexcept { return ((u8 (offset) >> b) & 1) != 0; }

    /** A zero-terminated text of at most `size` bytes. */
    std::string text (std::size_t offset, std::size_t size) const
    {
        std::string s;

        // A text that fills its field needs no terminator; it ends at `size`.
        for (std::size_t i = 0; i < size && u8 (offset + i) != 0; ++i)
            s.push_back (static_cast<char> (u8 (offset + i)));

        return s;
    }

    /** Bits [first, first + count) of the little-endian bit string that starts at `offset`. */
    std::uint32_t bits (std::size_t offset, int first, int count) const noexcept
    {
        std::uint32_t value = 0;

        for (int i = 0; i < count; ++i)
        {
            // Bits count from the lowest of each byte: with `first` 10, the value starts at bit 2
            // of byte 1. `count` must not exceed 32.
            const auto k = first + i;
            value |= static_cast<std::uint32_t> ((u8 (offset + static_cast<std::size_t> (k / 8)) >> (k % 8)) & 1) << i;
        }

        return value;
    }

private:
    std::span<const std::uint8_t> payload;
};

} // namespace

void SimulatedUnitDisplay::apply (std::uint8_t blockId, std::span<const std::uint8_t> payload)
{
    // Counts each block, also one with an id that the switch does not know.
    ++received[blockId];
    const Reader r (payload);

    switch (blockId)
    {
        case 0xC0:
            for (std::size_t i = 0; i < state.size(); ++i)
                state[i] = r.u8 (i);
            break;

        case 0xC1:
            for (std::size_t s = 0; s < 2; ++s)
            {
                const auto o = 12 * s;
                auto& c = sides[s].clock;
                c = { r.u8 (o), r.u8 (o + 1), r.u8 (o + 2), r.u8 (o + 3), r.u8 (o + 4), r.u24 (o + 5), r.u24 (o + 8), r.u8 (o + 11) != 0 };
            }
            break;

        case 0xC3:
            // One byte per side: a two-bit number, then five flags in bits 2-6.
            for (std::size_t s = 0; s < 2; ++s)
                sides[s].kmtr = { r.u8 (s) & 3, r.bit (s, 2), r.bit (s, 3), r.bit (s, 4), r.bit (s, 5), r.bit (s, 6) };
            break;

        case 0xC4:
            for (std::size_t b = 0; b < 8; ++b)
            {
                // Eight records of seven bytes, four for each side: b = 5 is read at offset 35 and
                // becomes bar 1 of side 1.
                const auto o = 7 * b;
                sides[b / 4].kmtrBars[b % 4] = { r.i16 (o), r.tenths (o + 2), r.tenths (o + 4), r.bit (o + 6, 0) };
            }
            break;

        case 0xC5: case 0xC6: case 0xC7: case 0xC8:
        {
            // Two blocks per side with four meters each. For 0xC8 the index is 3, so k = 1 is
            // meter 5 of side 1.
            const auto index = static_cast<std::size_t> (blockId - 0xC5);

            for (std::size_t k = 0; k < 4; ++k)
            {
                const auto o = 14 * k;
                // The byte at o + 8, between the name and the colour, is not read.
                sides[index / 2].levelMeters[4 * (index % 2) + k] = { r.text (o, 8), r.u24 (o + 9), static_cast<std::int8_t> (r.u8 (o + 12)),
                                                                      r.bit (o + 13, 0), r.bit (o + 13, 1) };
            }
            break;
        }

        case 0xC9: case 0xCA:
            for (std::size_t c = 0; c < 16; ++c)
            {
                // Two nine-bit numbers share the three bytes, in bits 0-8 and 9-17, with a flag in
                // bit 18.
                const auto word = r.u24 (3 * c);
                sides[blockId - 0xC9u].levelChannels[c] = { static_cast<int> (word & 0x1FF), static_cast<int> ((word >> 9) & 0x1FF),
                                                            (word & (1u << 18)) != 0 };
            }
            break;

        case 0xCB: case 0xCC:
        {
            auto& l = sides[blockId - 0xCBu].loudness;
            l.range = r.tenths (0);
            l.truePeak = r.tenths (2);
            l.momentary = r.tenths (4);
            l.shortTerm = r.tenths (6);
            l.integrated = r.tenths (8);
            l.minimum = r.tenths (10);
            l.maximum = r.tenths (12);
            // These two are plain signed integers, unlike the tenths around them.
            l.over = r.i16 (14);
            l.under = r.i16 (16);
            l.momentaryPeak = r.tenths (18);
            l.dbtpPeak = r.tenths (20);
            l.messageA = r.text (22, 16);
            l.messageB = r.text (38, 16);
            l.numbersColour = r.u24 (54);
            l.warningColour = r.u24 (57);
            l.integralWarning = r.bit (60, 0);
            l.unit = r.bit (60, 1);
            l.ebuScale = r.bit (60, 2);
            l.relative = r.bit (60, 3);
            l.truePeakWarning = r.bit (60, 4);
            l.showLra = r.bit (60, 5);
            l.warnMessage = r.bit (60, 6);
            break;
        }

        case 0xCD:
            for (std::size_t s = 0; s < 2; ++s)
            {
                const auto o = 16 * s;
                auto& settings = sides[s].spectrum;

                for (std::size_t i = 0; i < settings.scale.size(); ++i)
                    settings.scale[i] = r.u8 (o + i);

                settings.colour = r.u24 (o + 9);
                settings.warningColour = r.u24 (o + 12);
                settings.sdColour = r.bit (o + 15, 0);
                settings.showPeaks = r.bit (o + 15, 1);
                // Bits 2 and 3 of the byte that also holds the two flags above.
                settings.mode = (r.u8 (o + 15) >> 2) & 3;
            }
            break;

        case 0xCE: case 0xCF: case 0xD0: case 0xD1:
        {
            // Each side's 30 bands come in two blocks of 15: for 0xCF, i = 2 is band 17 of side 0.
            const auto half = static_cast<std::size_t> (blockId - 0xCE);

            for (std::size_t i = 0; i < 15; ++i)
            {
                const auto word = r.u24 (3 * i);
                sides[half / 2].spectrumBands[15 * (half % 2) + i] = { static_cast<int> (word & 0x1FF), static_cast<int> ((word >> 9) & 0x1FF),
                                                                       (word & (1u << 18)) != 0, (word & (1u << 19)) != 0 };
            }
            break;
        }

        case 0xD2: case 0xD3:
        {
            auto& c = sides[blockId - 0xD2u].correlation;

            // Four bands share five bytes, ten bits apart, and the tenth bit of each is skipped.
            // Band 6 is in the second group, so it starts at bit 20 from offset 5.
            for (std::size_t b = 0; b < c.bands.size(); ++b)
                c.bands[b] = static_cast<int> (r.bits (5 * (b / 4), 10 * static_cast<int> (b % 4), 9));

            c.colour = r.u24 (40);
            c.warningColour = r.u24 (43);
            // One 16-bit word holds the phase in bits 0-9 and the two flags in bits 10 and 11.
            const auto word = static_cast<std::uint16_t> (r.i16 (46));
            c.phase = word & 0x3FF;
            c.showPhase = (word & 0x400) != 0;
            c.sdColour = (word & 0x800) != 0;
            break;
        }

        case 0xD4: case 0xD5:
        {
            auto& vu = sides[blockId - 0xD4u].vu;

            for (std::size_t k = 0; k < 4; ++k)
                vu.meters[k] = { r.text (12 * k, 8), r.u24 (12 * k + 9) };

            vu.style = r.u8 (48);
            break;
        }

        case 0xD6:
            for (std::size_t n = 0; n < 8; ++n)
            {
                // Two ten-bit numbers here, not nine-bit ones as in the level and spectrum blocks;
                // the top four bits are unused.
                const auto word = r.u24 (3 * n);
                sides[n / 4].needles[n % 4] = { static_cast<int> (word & 0x3FF), static_cast<int> ((word >> 10) & 0x3FF) };
            }
            break;

        case 0xD7:
            for (std::size_t s = 0; s < 2; ++s)
            {
                // This block and the next fill different fields of the same struct, so they can
                // arrive in either order without undoing each other.
                auto& d = sides[s].dorrough;
                d.name = r.text (30 * s, 26);
                d.colour = r.u24 (30 * s + 26);
                d.scaleType = r.u8 (30 * s + 29);
            }
            break;

        case 0xD8:
            for (std::size_t s = 0; s < 2; ++s)
            {
                // Four 20-bit masks fill ten bytes per side without gaps, so every second one
                // starts inside a byte: bit 20 is bit 4 of byte 2.
                auto& d = sides[s].dorrough;
                d.lowerA = r.bits (10 * s, 0, 20);
                d.higherA = r.bits (10 * s, 20, 20);
                d.lowerB = r.bits (10 * s, 40, 20);
                d.higherB = r.bits (10 * s, 60, 20);
            }
            break;

        // An unknown id leaves the picture as it is.
        default:
            break;
    }
}

} // namespace qs::test
