#pragma once

#include "Dialwise/hid/HidBindingBlock.h"

#include "framework/params/QsParamsManager.h"

/** The loudness screen's block of one screen side (ids 0xCB left, 0xCC right): 61 bytes from the 22
    parameters 244 + 2i + side (i = 0..21; the left side takes the even ids):

    | offset | bytes | content                                                           | NA (left) |
    |--------|-------|-------------------------------------------------------------------|-----------|
    | 0..12  | 7 × 2 | range, true peak, momentary, short-term, integrated, long-term     | 244..256  |
    |        |       | minimum and maximum, int16 tenths                                 |           |
    | 14, 16 | 2 × 2 | over and under the short-term limits, int16 counts                | 258, 260  |
    | 18, 20 | 2 × 2 | momentary peak, dBTP peak, int16 tenths                            | 262, 264  |
    | 22, 38 | 2 × 16| messages A and B: at most 15 bytes of UTF-8, zero-filled           | 266, 268  |
    | 54, 57 | 2 × 3 | numbers and warning colours, blue, green, red                      | 270, 272  |
    | 60     | 1     | bit 0 integral warning, 1 unit (value 1), 2 EBU scale (value 1),   | 274..286  |
    |        |       | 3 relative values, 4 true-peak warning, 5 show LRA, 6 warn message |           |

    Tenths are saturated at the int16 limits (a plain wrap would turn a loud value into a quiet one),
    counts keep their low 16 bits. Threads as HidBindingBlock. */
class HidNaPrms_LufsData final : public HidBindingBlock<HidNaPrm, 61>
{
public:
    static constexpr int numFields = 22;

    /** Message thread. Side 0 or 1; another side gives the id 0xC0 and binds nothing. */
    HidNaPrms_LufsData (juce::QsParamsManager& params, int side);

    /** The NA id of field i (0..21) of a side; -1 outside. */
    static int fieldParamId (int side, int field) noexcept;
};
