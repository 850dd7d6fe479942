/*
 * Drives a clock processor through parameter values and a hand-moved wall clock, and reads its
 * results back from the same parameters manager. A test sets parameters with `set`, moves the
 * clock and calls the timer callback itself with `tickAfter`, then checks the time of day, the
 * counter and the alarm. No message loop runs in between, so the elapsed time is exactly what the
 * test added. The alarm value is true below the session limit and false once the limit is reached.
 */
#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/QSDW_ClockProcessor.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

constexpr juce::int64 hourMs = 3600 * 1000;

// 2024-03-05 13:07:42.250 UTC; the manual clock's local time is one hour ahead.
constexpr juce::int64 startMs = 1709644062250;

class ClockProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override { clockProcessor.emplace (manager, clock); }

    void set (int id, juce::var value) { manager.setNaParam (nullptr, id, value); }

    /** Sets a screen's saved meter type the way the manager's own screen operations do. */
    void setSavedMeterType (int id, int type) { manager.juce::QsParamsManager::setNaParam (nullptr, id, type); }

    int counter() const { return static_cast<int> (manager.getNaValue (20)); }
    bool alarm() const { return static_cast<bool> (manager.getNaValue (23)); }
    int clockData() const { return static_cast<int> (manager.getNaValue (19)); }
    int period() const { return clockProcessor->getTimerInterval(); }

    // Moves the clock first, since the callback counts the time that has passed since the last
    // reference. A negative `ms` sets the clock back.
    void tickAfter (juce::int64 ms)
    {
        clock.advance (ms);
        clockProcessor->timerCallback();
    }

    // Declared before the processor, which uses both, so that they outlive it. The optional lets a
    // test destroy the processor and build it anew on the same parameters.
    Dwis_ParamsManager manager { nullptr };
    QSDW_ManualWallClock clock { startMs, 3600 };
    std::optional<QSDW_ClockProcessor> clockProcessor;
};

} // namespace

TEST_F (ClockProcessorTest, StartsIdleWithTheAlarmBelowTheLimit)
{
    EXPECT_FALSE (clockProcessor->isTimerRunning());
    EXPECT_TRUE (alarm());
    EXPECT_EQ (counter(), 0);
}

TEST_F (ClockProcessorTest, TickWritesTheLocalTimeOfDayPackedAsHourAndMinute)
{
    clockProcessor->timerCallback();
    EXPECT_EQ (clockData(), 14 * 256 + 7);

    tickAfter (9 * hourMs + 53 * 60 * 1000); // 14:07:42 local + 9:53 = 00:00:42 next day
    EXPECT_EQ (clockData(), 0 * 256 + 0);

    // Without the stopper running the counter does not move.
    EXPECT_EQ (counter(), 0);
}

TEST_F (ClockProcessorTest, TimerRunsFastWhileTheStopperRunsSlowWhileAClockIsShownElseNot)
{
    struct Case
    {
        bool stopper;
        int left;
        int right;
        int period;
    };

    // The stopper wins over a shown clock: 100, not 1000, with both. One clock on either side is
    // enough, as 9 and 1 show, while 4 and 14 count as no clock.
    for (const auto& c : { Case { false, 0, 0, 0 }, Case { false, 1, 0, 1000 }, Case { false, 9, 1, 1000 },
                           Case { true, 0, 0, 100 }, Case { true, 1, 1, 100 }, Case { false, 1, 1, 1000 },
                           Case { false, 4, 14, 0 } })
    {
        SCOPED_TRACE (juce::String (int (c.stopper)) + " " + juce::String (c.left) + " " + juce::String (c.right));
        setSavedMeterType (510, c.left);
        setSavedMeterType (511, c.right);
        set (396, c.stopper);
        EXPECT_EQ (period(), c.period);
        EXPECT_EQ (clockProcessor->tickPeriod(), c.period);
        EXPECT_EQ (clockProcessor->isTimerRunning(), c.period != 0);
    }
}

TEST_F (ClockProcessorTest, WithoutATimerOfItsOwnItTicksOnlyWhenItsOwnerTicksIt)
{
    QSDW_ClockProcessor told (manager, QSDW_ClockServices { &clock, false });
    // The fixture's processor goes away, or two of them would write the same counter.
    clockProcessor.reset();

    set (396, true);
    EXPECT_EQ (told.tickPeriod(), 100);
    EXPECT_FALSE (told.isTimerRunning());

    clock.advance (2500);
    told.timerCallback();
    EXPECT_EQ (counter(), 2);

    set (396, false);
    EXPECT_EQ (told.tickPeriod(), 0);
    EXPECT_FALSE (told.isTimerRunning());
}

TEST_F (ClockProcessorTest, StopperCountsWallClockTimeBetweenTicksAndKeepsItWhileStopped)
{
    set (396, true);
    tickAfter (400);
    EXPECT_EQ (counter(), 0);
    // 400 + 700 = 1100 ms gives 1, and 123900 more make 125000 ms, so 125: the fraction is carried
    // over from tick to tick.
    tickAfter (700);
    EXPECT_EQ (counter(), 1);
    tickAfter (123900);
    EXPECT_EQ (counter(), 125);

    set (396, false);
    EXPECT_FALSE (clockProcessor->isTimerRunning());
    clock.advance (5000);

    // Starting again takes a new tick reference: the stopped time does not count.
    set (396, true);
    tickAfter (1000);
    EXPECT_EQ (counter(), 126);
}

TEST_F (ClockProcessorTest, StartingTheRunningStopperAgainKeepsItsTickReference)
{
    set (396, true);
    clock.advance (500);
    set (396, true);
    // 500 + 500 ms make the whole second; a new reference at the second start would leave 500 ms
    // and a counter of 0.
    tickAfter (500);
    EXPECT_EQ (counter(), 1);
}

TEST_F (ClockProcessorTest, AlarmTurnsFalseAtTheSessionLimit)
{
    // Duration 480 minutes, threshold 15: the limit is 465 whole minutes.
    set (20, 464 * 60 + 59);
    EXPECT_TRUE (alarm());
    set (20, 465 * 60);
    EXPECT_FALSE (alarm());

    // A counter set from outside is where the stopper goes on counting.
    set (20, 464 * 60 + 59);
    set (396, true);
    tickAfter (400);
    EXPECT_EQ (counter(), 464 * 60 + 59);
    EXPECT_TRUE (alarm());

    // The alarm takes the counter rounded to the nearest second: 27899.9 s counts as 465 minutes.
    tickAfter (500);
    EXPECT_EQ (counter(), 464 * 60 + 59);
    EXPECT_FALSE (alarm());
}

TEST_F (ClockProcessorTest, DurationNotAboveTheThresholdGivesLimitZero)
{
    set (499, 15);
    EXPECT_FALSE (alarm());

    set (499, 16);
    EXPECT_TRUE (alarm());
    set (20, 60);
    EXPECT_FALSE (alarm());

    // The limit is now 16 - 0 = 16 minutes, so one counted minute is below it again.
    set (500, 0);
    EXPECT_TRUE (alarm());
}

TEST_F (ClockProcessorTest, AnyChangeOfTheResetParameterClearsTheCounterAndTheAlarm)
{
    set (499, 16);
    set (500, 15);
    set (396, true);
    tickAfter (61000);
    EXPECT_EQ (counter(), 61);
    EXPECT_FALSE (alarm());

    set (397, true);
    EXPECT_EQ (counter(), 0);
    EXPECT_TRUE (alarm());
    // The reset leaves the stopper running: 2 s count from zero without setting 396 again.
    tickAfter (2000);
    EXPECT_EQ (counter(), 2);

    set (397, false);
    EXPECT_EQ (counter(), 0);
    tickAfter (1000);
    EXPECT_EQ (counter(), 1);
}

TEST_F (ClockProcessorTest, WallClockSetBackCountsNoTime)
{
    set (396, true);
    tickAfter (3000);
    EXPECT_EQ (counter(), 3);

    tickAfter (-hourMs);
    EXPECT_EQ (counter(), 3);
    // This second counts from the set-back time. Against the old reference the clock would still
    // be 3599 s behind, and nothing would count.
    tickAfter (1000);
    EXPECT_EQ (counter(), 4);
}

TEST_F (ClockProcessorTest, CounterRestoredBeforeConstructionIsTakenAtOnce)
{
    clockProcessor.reset();
    set (20, 465 * 60 + 5);
    // No processor listens here, so the new one has to read both values while it is constructed.
    set (396, true);

    clockProcessor.emplace (manager, clock);
    EXPECT_FALSE (alarm());
    EXPECT_EQ (period(), 100);

    tickAfter (1000);
    EXPECT_EQ (counter(), 465 * 60 + 6);
}

TEST_F (ClockProcessorTest, DestructionStopsTheTimerAndUnregisters)
{
    set (396, true);
    clockProcessor.reset();

    // A dangling listener would be called by each of these.
    for (const auto id : { 510, 511, 500, 499, 20, 396, 397 })
        set (id, 1);

    // 397 comes last in the list, so a processor still listening would have cleared the counter
    // that 20 set to 1.
    EXPECT_EQ (counter(), 1);
}
