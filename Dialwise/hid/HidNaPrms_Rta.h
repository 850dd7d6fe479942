#pragma once

#include "Dialwise/hid/HidBindingBlock.h"

#include "framework/params/QsParamsManager.h"

#include <array>

/** The spectrum screen's blocks.

    HidNaPrms_RtaCfg (id 0xCD): 16 settings bytes per screen side (bytes 0-15 left, 16-31 right),
    from NA 288-293 (left) and 294-299 (right):
    | offset | bytes | content                                                      |
    |--------|-------|--------------------------------------------------------------|
    | 0      | 9     | the scale value's 9 bytes as they are                        |
    | 9      | 3     | colour, blue, green, red                                     |
    | 12     | 3     | warning colour, blue, green, red                             |
    | 15     | 1     | bit 0 SD colour, bit 1 show peaks, bits 2-3 mode             |

    HidNaPrms_RtaData, half t = 0..3 (ids 0xCE..0xD1: left bands 0-14, left 15-29, right 0-14, right
    15-29): the 45 bytes of NA 300 + t as the spectrum bridge packed them, 15 band cells of 3 bytes
    (bits 0-8 level code, 9-17 hold code, 18 clip, 19 warning). A value that is not a 45-byte block
    shows every band at the floor.

    Threads as HidBindingBlock. */
class HidNaPrms_RtaCfg final : public HidBindingBlock<HidNaPrm, 32>
{
public:
    static constexpr int sideSize = 16;

    /** Message thread. */
    explicit HidNaPrms_RtaCfg (juce::QsParamsManager& params);

    /** Scale, colour, warning colour, SD colour, show peaks and mode ids of a side; -1 otherwise. */
    static std::array<int, 6> rtaCfgParamIds (int side) noexcept;
};

class HidNaPrms_RtaData final : public HidBindingBlock<HidNaPrm, 45>
{
public:
    static constexpr int numCells = 15;
    static constexpr int cellSize = 3;

    /** Message thread. */
    HidNaPrms_RtaData (juce::QsParamsManager& params, int half);
};
