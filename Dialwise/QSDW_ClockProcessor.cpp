/*
 * Keeps a session stopwatch and a time-of-day value up to date and derives an alarm flag from the
 * elapsed minutes. Parameter changes arrive in paramChanged, which picks a tick period, resets or
 * overwrites the count, or recomputes the limit. Each tick publishes the local time, and at the
 * running period it also adds the wall-clock time passed since the previous tick. The count is
 * kept in milliseconds between ticks, while the published counter holds whole seconds.
 */
#include "Dialwise/QSDW_ClockProcessor.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "framework/metering/MeterKinds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Must name every id the constructor registers, because the destructor unregisters from this list.
constexpr int listenedIds[] = { DwisNa::savedMeterTypeLeft, DwisNa::savedMeterTypeRight,
                                DwisNa::clockAlarmThreshold, DwisNa::clockDurationOfSession,
                                DwisNa::clockCounter, DwisNa::clockStopperStart, DwisNa::clockStopperReset };

/** Whole seconds of a millisecond count, rounded down, saturated to the int range. */
int floorSeconds (double milliseconds)
{
    return juce::QsParamsManager::naValueAsInt (juce::var (std::floor (milliseconds / 1000.0)));
}

} // namespace

QSDW_ClockProcessor::QSDW_ClockProcessor (juce::QsParamsManager& manager, const QSDW_WallClock& clock)
    : QSDW_ClockProcessor (manager, QSDW_ClockServices { &clock, true })
{
}

QSDW_ClockProcessor::QSDW_ClockProcessor (juce::QsParamsManager& manager, const QSDW_ClockServices& services)
    : paramsManager (manager),
      wallClock (*services.wallClock),
      ownTimer (services.startTimer)
{
    paramsManager.addNaListener (this, DwisNa::savedMeterTypeLeft, true);
    paramsManager.addNaListener (this, DwisNa::savedMeterTypeRight, true);
    paramsManager.addNaListener (this, DwisNa::clockAlarmThreshold, true);
    paramsManager.addNaListener (this, DwisNa::clockDurationOfSession, false);
    paramsManager.addNaListener (this, DwisNa::clockCounter, false);
    paramsManager.addNaListener (this, DwisNa::clockStopperStart, false);
    paramsManager.addNaListener (this, DwisNa::clockStopperReset, true);
}

QSDW_ClockProcessor::~QSDW_ClockProcessor()
{
    for (const auto id : listenedIds)
        paramsManager.removeNaListener (this, id);

    stopTimer();
}

void QSDW_ClockProcessor::paramChanged (int id, juce::var value)
{
    switch (id)
    {
        case DwisNa::clockCounter:
        {
            const auto seconds = static_cast<double> (value);
            // Takes over a counter set from elsewhere, so that the next tick continues from it: 90
            // becomes 90000 ms. Infinite or NaN input restarts at zero.
            counterMs = std::isfinite (seconds) ? seconds * 1000.0 : 0.0;
            writeAlarm (juce::QsParamsManager::naValueAsInt (value));
            break;
        }

        case DwisNa::clockStopperStart:
        case DwisNa::savedMeterTypeLeft:
        case DwisNa::savedMeterTypeRight:
            applyTimerPolicy();
            break;

        case DwisNa::clockStopperReset:
            // The tick period is left alone, so a running stopper goes on counting after the
            // reset.
            counterMs = 0.0;
            // Our own source: the counter reaction above does not run for it.
            paramsManager.setNaParam (this, DwisNa::clockCounter, juce::var (0));
            // A fresh session is below any limit: the alarm follows the counter back.
            writeAlarm (0);
            break;

        case DwisNa::clockDurationOfSession:
        case DwisNa::clockAlarmThreshold:
            // The limit has to be fresh before the alarm is compared with it.
            updateLimit();
            writeAlarm (juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (DwisNa::clockCounter)));
            break;

        default:
            break;
    }
}

void QSDW_ClockProcessor::timerCallback()
{
    const auto nowMs = wallClock.nowMilliseconds();

    const auto time = wallClock.localTimeOfDay (nowMs / 1000);
    // Hour and minute share one integer: 13:45 gives 13 * 256 + 45 = 3373.
    paramsManager.setNaParam (this, DwisNa::clockData, juce::var (time.hour * 256 + time.minute));

    // At the idle period only the time of day is updated and the count stands still.
    if (periodMs != runningPeriodMs)
        return;

    // A stopwatch never runs backwards: a wall clock set back counts as no time.
    const auto now = static_cast<double> (nowMs);
    counterMs += juce::jmax (0.0, now - lastTickMs);
    lastTickMs = now;

    paramsManager.setNaParam (this, DwisNa::clockCounter, juce::var (floorSeconds (counterMs)));

    // The alarm takes the counter in single precision, rounded to the nearest second (ties to even).
    const auto seconds = static_cast<float> (counterMs) / 1000.0f;
    // At 59600 ms the counter shows 59 while the alarm already takes 60, a full minute.
    writeAlarm (juce::QsParamsManager::naValueAsInt (juce::var (static_cast<double> (seconds))));
}

void QSDW_ClockProcessor::applyTimerPolicy()
{
    if (static_cast<bool> (paramsManager.getNaValue (DwisNa::clockStopperStart)))
    {
        // Starting a running stopper again keeps its tick reference.
        if (periodMs != runningPeriodMs)
        {
            setTickPeriod (runningPeriodMs);
            // A fresh reference keeps the time before the start out of the first tick's
            // difference.
            lastTickMs = static_cast<double> (wallClock.nowMilliseconds());
        }

        return;
    }

    const auto showsClock = [this] (int id)
    {
        return juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (id)) == juce::qs::dsp_meter::ScreenType::clock;
    };

    if (showsClock (DwisNa::savedMeterTypeLeft) || showsClock (DwisNa::savedMeterTypeRight))
    {
        if (periodMs != idlePeriodMs)
            setTickPeriod (idlePeriodMs);
    }
    else
    {
        setTickPeriod (0);
    }
}

void QSDW_ClockProcessor::setTickPeriod (int ms)
{
    periodMs = ms;

    // Without its own timer the period is only recorded, and timerCallback still checks it.
    if (! ownTimer)
        return;

    if (ms > 0)
        startTimer (ms);
    else
        stopTimer();
}

void QSDW_ClockProcessor::updateLimit()
{
    durationMin = juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (DwisNa::clockDurationOfSession));
    thresholdMin = juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (DwisNa::clockAlarmThreshold));

    // In 64 bits: values from a saved state may lie anywhere in the int range.
    const auto limit = static_cast<juce::int64> (durationMin) - thresholdMin;
    // A duration of 60 with a threshold of 5 gives 55; a threshold at or above the duration gives
    // 0.
    limitMin = limit >= 1 ? static_cast<int> (std::min<juce::int64> (limit, std::numeric_limits<int>::max())) : 0;
}

// The flag is true while time is left: with a limit of 55 it holds through 3299 s (minute 54) and
// turns false at 3300 s. A limit of 0 makes it false from zero seconds on.
void QSDW_ClockProcessor::writeAlarm (int elapsedSeconds)
{
    paramsManager.setNaParam (nullptr, DwisNa::clockAlarm, juce::var (limitMin > elapsedSeconds / 60));
}
