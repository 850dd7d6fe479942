#pragma once

#include "Dialwise/widgets/QSDW_AnalogMeterInterface.h"

#include <memory>

/** The needle-meter styles of the VU screen, as NA 346 holds them. */
enum class VuMeterStyle
{
    ppm = 0,
    vu1 = 1,
    vu2 = 2,
    dbfs = 3
};

/** The style a stored value names; a value outside 0..3 is taken to the nearest style. */
VuMeterStyle vuMeterStyleOf (int storedValue) noexcept;

/** A new needle meter of the style. */
std::unique_ptr<QSDW_AnalogMeterInterface> makeNeedleMeter (VuMeterStyle style);
