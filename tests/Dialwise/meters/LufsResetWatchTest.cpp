#include "Dialwise/meters/LufsResetWatch.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using LufsWatchRecord = LufsResetWatch::Record;

/** A measurement of 10.9 s at -12 LUFS, the third. */
LufsWatchRecord lufsWatchMeasured()
{
    LufsWatchRecord r;
    r.integrated = r.shortTerm = r.momentary = -12.0f;
    r.truePeakMax = -11.0f;
    r.momentaryMax = -11.5f;
    r.timerReached = 1;
    r.measuredTime = 10900.0;
    r.measurementNumber = 3;
    return r;
}

} // namespace

// After a reset the records of the measurement before it hold on (they only grow: time, maxima,
// the same number) until the source shows that it has started afresh; then the watch lets go.
TEST (LufsResetWatch, HoldsTheOldMeasurementUntilTheSourceHasTakenTheReset)
{
    struct Case
    {
        const char* name;
        std::function<void (LufsWatchRecord&)> change;
        bool old;
    };

    const Case cases[] {
        { "the old measurement going on", [] (LufsWatchRecord& r) { r.measuredTime += 100.0; r.truePeakMax = -10.0f; }, true },
        { "the old measurement standing (paused)", [] (LufsWatchRecord&) {}, true },
        { "a new number", [] (LufsWatchRecord& r) { ++r.measurementNumber; r.measuredTime += 100.0; }, false },
        { "a time that went back", [] (LufsWatchRecord& r) { r.measuredTime = 33.0; }, false },
        { "a lower true-peak maximum (READY: no time)", [] (LufsWatchRecord& r) { r.truePeakMax = -30.0f; }, false },
        { "a lower momentary maximum", [] (LufsWatchRecord& r) { r.momentaryMax = -30.0f; }, false },
    };

    for (const auto& c : cases)
    {
        LufsResetWatch watch;
        watch.arm (lufsWatchMeasured());
        ASSERT_TRUE (watch.isArmed()) << c.name;

        auto r = lufsWatchMeasured();
        c.change (r);
        EXPECT_EQ (watch.holdsOldMeasurement (r, 0.1), c.old) << c.name;
        EXPECT_EQ (watch.isArmed(), c.old) << c.name;

        // Once let go, the watch holds nothing, even records that look old again.
        if (! c.old)
        {
            EXPECT_FALSE (watch.holdsOldMeasurement (lufsWatchMeasured(), 0.1)) << c.name;
        }
    }
}

// A source that never shows the reset is taken as it is after a second; one that had measured
// nothing (no time, no maxima) has nothing old to hold.
TEST (LufsResetWatch, GivesUpAfterASecondAndWaitsForNothingWithoutAMeasurement)
{
    LufsResetWatch watch;
    watch.arm (lufsWatchMeasured());

    for (int frame = 0; frame < 59; ++frame)
        ASSERT_TRUE (watch.holdsOldMeasurement (lufsWatchMeasured(), 1.0 / 60.0)) << frame;

    EXPECT_FALSE (watch.holdsOldMeasurement (lufsWatchMeasured(), 1.0 / 60.0 + 1.0e-9));

    watch.arm (LufsWatchRecord {});
    EXPECT_FALSE (watch.isArmed());

    watch.arm (lufsWatchMeasured());
    watch.disarm();
    EXPECT_FALSE (watch.holdsOldMeasurement (lufsWatchMeasured(), 0.0));
}
