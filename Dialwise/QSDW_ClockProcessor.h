#pragma once

#include "Dialwise/QSDW_WallClock.h"
#include "framework/params/QsParamsManager.h"

#include <juce_events/juce_events.h>

/** Produces what the clock screen shows, as NA parameters: 19 "CLOCK DATA" (the local time of day,
    hour × 256 + minute), 20 "CLOCK COUNTER" (whole seconds of the session timer) and 23 "CLOCK ALARM"
    (true while fewer whole minutes than the session limit have elapsed).

    The session timer is a stopwatch: it counts wall-clock time between ticks while NA 396 "CLOCK
    STOPPER START" is true, keeps its value while it is false, and any change of NA 397 "CLOCK STOPPER
    RESET" sets it to 0. The limit is NA 499 "CLOCK DURATION OF THE SESSION" minus NA 500 "CLOCK ALARM
    THRESHOLD", in minutes, or 0 when that is below 1.

    The timer ticks every 100 ms while the stopper runs, else every 1000 ms while either screen's
    saved meter type (NA 510, 511) is the clock, else not at all.

    Message thread only (timer and NA listeners). */
/** What the clock processor runs on: the wall clock, and whether it ticks on a timer of its own.
    Tests give it a manual clock and tick it themselves (timerCallback, while tickPeriod is not 0),
    so that no time passes but theirs; a plug-in uses the defaults. */
struct QSDW_ClockServices
{
    const QSDW_WallClock* wallClock = &systemWallClock();
    bool startTimer = true;
};

class QSDW_ClockProcessor : public juce::Timer,
                            public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    static constexpr int runningPeriodMs = 100;
    static constexpr int idlePeriodMs = 1000;

    /** Registers as listener of 510, 511 and 500 without the initial call, of 499, 20 and 396 with
        it (so limit, counter and timer are set up at once), and of 397 without it. The manager and
        the clock must outlive the processor. */
    explicit QSDW_ClockProcessor (juce::QsParamsManager& manager,
                                  const QSDW_WallClock& clock = systemWallClock());

    /** The same on these services; without its own timer the processor only keeps the period its
        ticks should have. */
    QSDW_ClockProcessor (juce::QsParamsManager& manager, const QSDW_ClockServices& services);

    /** Removes the seven registrations and stops the timer. */
    ~QSDW_ClockProcessor() override;

    void paramChanged (int id, juce::var value) override;

    /** One tick: writes NA 19, and while the stopper runs advances the counter and writes NA 20 and
        NA 23. */
    void timerCallback() override;

    /** The period of the ticks in ms: runningPeriodMs, idlePeriodMs, or 0 while nothing ticks. */
    int tickPeriod() const noexcept { return periodMs; }

private:
    void applyTimerPolicy();
    void updateLimit();
    void writeAlarm (int elapsedSeconds);

    void setTickPeriod (int ms);

    juce::QsParamsManager& paramsManager;
    const QSDW_WallClock& wallClock;
    const bool ownTimer;
    int periodMs = 0;

    int durationMin = 480;
    int thresholdMin = 15;
    int limitMin = 15;
    double counterMs = 0.0;
    double lastTickMs = 0.0; // wall-clock time of the last counting tick

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_ClockProcessor)
};
