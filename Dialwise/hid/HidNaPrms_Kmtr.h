#pragma once

#include "Dialwise/hid/HidBindingBlock.h"

#include "framework/params/QsParamsManager.h"

#include <array>

/** The K-meter screen's blocks.

    HidNaPrms_KmtrCfg (id 0xC3): one settings byte per screen side (byte 0 left, byte 1 right), from
    NA 24-29 (left) and 30-35 (right): bits 0-1 the mode (K-12, K-14, K-20), bit 2 SD colour, bit 3
    show overs, bit 4 show peaks, bit 5 show dBFS, bit 6 ITU-R; bit 7 is always 0.

    HidNaPrms_KmtrData (id 0xC4): eight bars of 7 bytes, four per side (bar 4 × side + k), from
    NA 36 + k, 40 + k, 44 + k, 48 + k (left) and the same plus 16 (right):
    | offset | content                                                                     |
    |--------|-----------------------------------------------------------------------------|
    | 0      | int16: k = 0, 1 the integer value (an overs count); k = 2, 3 tenths of dB     |
    | 2      | int16: the level in tenths of dB                                             |
    | 4      | int16: the hold level in tenths of dB                                        |
    | 6      | bit 0: clip                                                                  |

    Threads as HidBindingBlock. */
class HidNaPrms_KmtrCfg final : public HidBindingBlock<HidNaPrm, 2>
{
public:
    /** Message thread. */
    explicit HidNaPrms_KmtrCfg (juce::QsParamsManager& params);

    /** The six settings ids of a side: mode, SD colour, show overs, show peaks, show dBFS, ITU-R;
        -1 for another side. */
    static std::array<int, 6> kmtrCfgParamIds (int side) noexcept;
};

class HidNaPrms_KmtrData final : public HidBindingBlock<HidNaPrm, 56>
{
public:
    static constexpr int barSize = 7;

    /** Message thread. */
    explicit HidNaPrms_KmtrData (juce::QsParamsManager& params);

    /** The extra, level, hold and clip ids of bar k (0..3) of a side; -1 for another side or k. */
    static std::array<int, 4> kmtrDataParamIds (int side, int k) noexcept;
};
