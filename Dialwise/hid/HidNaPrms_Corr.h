#pragma once

#include "Dialwise/hid/HidBindingBlock.h"

#include "framework/params/QsParamsManager.h"

#include <array>

/** The correlation screens' block of one screen side (ids 0xD2 left, 0xD3 right), 48 bytes:

    | offset | bytes | content                                                          | NA left / right |
    |--------|-------|------------------------------------------------------------------|-----------------|
    | 5k     | 5     | band record k (0..7): four 10-bit band groups, little-endian      | 304+k / 317+k   |
    | 40     | 3     | display colour, blue, green, red                                  | 312 / 325       |
    | 43     | 3     | warning colour, blue, green, red                                  | 313 / 326       |
    | 46     | 2     | bits 0-9 phase position 0..699, bit 10 show phase, bit 11 SD colour | 314..316 / 327..329 |

    The band records are 64-bit values of which bits 0-39 are sent; a record equal to the last one
    received marks nothing. The phase is a proportion 0..1 (0 = correlation -1): position =
    round (p × 699), ties to even; a NaN phase shows the centre.

    Threads as HidBindingBlock. */
class HidNaPrms_Corr final : public HidBindingBlock<HidNaPrm, 48>
{
public:
    static constexpr int numRecords = 8;

    /** Message thread. */
    HidNaPrms_Corr (juce::QsParamsManager& params, int side);

    /** The 13 ids of a side in pull order (records 0..7, colour, warning colour, phase, show phase,
        SD colour); thirteen -1 for another side. */
    static std::array<int, 13> corrParamIds (int side) noexcept;

    /** The position of a phase proportion (0..1) on the 700-step scale. */
    static int phasePosition (double proportion) noexcept;
};
