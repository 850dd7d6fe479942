#pragma once

#include "Dialwise/hid/HidBindingBlock.h"

#include "framework/params/QsParamsManager.h"

/** The clock screen's block (id 0xC1): two 12-byte halves, one per screen side of the unit, both
    bound to the same five parameters, so they always carry the same values:

    | offset | bytes | content                                                   | NA                     |
    |--------|-------|-----------------------------------------------------------|------------------------|
    | 0      | 2     | time of day, hour × 256 + minute, high byte first          | 19 "CLOCK DATA"        |
    | 2      | 3     | session counter as hours mod 100, minutes, seconds         | 20 "CLOCK COUNTER" (s) |
    | 5      | 3     | clock colour, blue, green, red                             | 21 "CLOCK COLOUR"      |
    | 8      | 3     | alarm colour, blue, green, red                             | 22 "CLOCK ALARM COLOUR"|
    | 11     | 1     | 1 once the alarm limit is reached (NA false), else 0       | 23 "CLOCK ALARM"       |

    Threads as HidBindingBlock. */
class HidNaPrms_ClockData final : public HidBindingBlock<HidNaPrm, 24>
{
public:
    static constexpr int halfSize = 12;

    /** Message thread. */
    explicit HidNaPrms_ClockData (juce::QsParamsManager& params);
};
