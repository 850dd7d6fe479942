/*
 * Decides after a reset request whether incoming records still belong to the old measurement, by
 * comparing each with the record kept at arming and adding up the time waited.
 */
#include "Dialwise/meters/LufsResetWatch.h"

namespace
{

// The maxima of a measurement that has measured nothing rest here.
constexpr float lufsResetWatchRestingMaximum = -120.0f;

} // namespace

void LufsResetWatch::arm (const Record& shown) noexcept
{
    old = shown;
    waitedSeconds = 0.0;
    armed = shown.measuredTime > 0.0 || shown.truePeakMax > lufsResetWatchRestingMaximum
         || shown.momentaryMax > lufsResetWatchRestingMaximum;
}

bool LufsResetWatch::holdsOldMeasurement (const Record& record, double elapsedSeconds) noexcept
{
    if (! armed)
        return false;

    // A negative or NaN interval adds nothing; a NaN in the sum would put the time limit out of
    // reach.
    waitedSeconds += elapsedSeconds > 0.0 ? elapsedSeconds : 0.0;

    const auto newer = record.measurementNumber != old.measurementNumber || record.measuredTime < old.measuredTime
                    || record.truePeakMax < old.truePeakMax || record.momentaryMax < old.momentaryMax;

    if (newer || waitedSeconds >= giveUpSeconds)
        armed = false;

    return armed;
}
