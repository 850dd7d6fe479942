/*
 * Turns a stored number into a meter style and a style into a new meter component.
 */
#include "Dialwise/widgets/QSDW_NeedleMeters.h"

#include "Dialwise/widgets/QSDW_DbfsMeterComponent.h"
#include "Dialwise/widgets/QSDW_PpmMeterComponent.h"
#include "Dialwise/widgets/QSDW_Vu1MeterComponent.h"
#include "Dialwise/widgets/QSDW_Vu2MeterComponent.h"

VuMeterStyle vuMeterStyleOf (int storedValue) noexcept
{
    // The limit comes before the cast, so the result is a named style: 7 gives dbfs and -2 gives
    // ppm.
    return static_cast<VuMeterStyle> (juce::jlimit (0, 3, storedValue));
}

std::unique_ptr<QSDW_AnalogMeterInterface> makeNeedleMeter (VuMeterStyle style)
{
    switch (style)
    {
        case VuMeterStyle::ppm:  return std::make_unique<QSDW_PpmMeterComponent>();
        case VuMeterStyle::vu1:  return std::make_unique<QSDW_Vu1MeterComponent>();
        case VuMeterStyle::vu2:  return std::make_unique<QSDW_Vu2MeterComponent>();
        case VuMeterStyle::dbfs: return std::make_unique<QSDW_DbfsMeterComponent>();
    }

    // Reached only by a value that is none of the enumerators, as each case returns.
    return std::make_unique<QSDW_Vu2MeterComponent>();
}
