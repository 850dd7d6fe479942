#pragma once

#include <juce_core/juce_core.h>

/** Wall-clock time for the clock screen: milliseconds since the epoch and their local time of day.
    An interface so that tests drive the clock by hand. Message thread. */
class QSDW_WallClock
{
public:
    struct TimeOfDay
    {
        int hour = 0;   // 0..23
        int minute = 0; // 0..59
    };

    virtual ~QSDW_WallClock() = default;

    /** Milliseconds since 1970-01-01 00:00 UTC. */
    virtual juce::int64 nowMilliseconds() const = 0;

    /** The local time of day of a moment given in whole seconds since the epoch; 00:00 when the
        conversion fails. */
    virtual TimeOfDay localTimeOfDay (juce::int64 secondsSinceEpoch) const = 0;
};

/** The machine's clock and time zone. */
const QSDW_WallClock& systemWallClock();

/** A clock that moves only when told to, with a fixed offset from UTC for its local time. */
class QSDW_ManualWallClock final : public QSDW_WallClock
{
public:
    explicit QSDW_ManualWallClock (juce::int64 startMilliseconds = 0, int utcOffsetSeconds = 0)
        : now (startMilliseconds), offsetSeconds (utcOffsetSeconds)
    {
    }

    juce::int64 nowMilliseconds() const override { return now; }

    TimeOfDay localTimeOfDay (juce::int64 secondsSinceEpoch) const override
    {
        constexpr juce::int64 secondsPerDay = 24 * 3600;
        auto seconds = (secondsSinceEpoch + offsetSeconds) % secondsPerDay;
        if (seconds < 0)
            seconds += secondsPerDay;

        return { static_cast<int> (seconds / 3600), static_cast<int> ((seconds / 60) % 60) };
    }

    void set (juce::int64 milliseconds) noexcept { now = milliseconds; }
    void advance (juce::int64 milliseconds) noexcept { now += milliseconds; }

private:
    juce::int64 now;
    const int offsetSeconds;
};
