#include "shared/link/ShmTime.h"

#include <gtest/gtest.h>

using juce::ShmTime;

TEST (ShmTime, SecondsAreTheSinglePrecisionReadingRoundedTiesToEven)
{
    struct Case
    {
        std::uint32_t ms;
        std::uint32_t seconds;
    };

    const Case cases[] = {
        { 0, 0 },
        { 499, 0 },
        { 500, 0 },          // a tie goes to the even second
        { 501, 1 },
        { 1500, 2 },
        { 2500, 2 },
        { 3500, 4 },
        { 9999, 10 },
        { 16'777'216, 16777 },
        // Past 2^24 ms the reading keeps 24 bits: 100 000 123 ms becomes 100 000 120.
        { 100'000'123, 100000 },
        { 100'000'600, 100001 },
        { 0xFFFFFFFFu, 4294968 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ShmTime::secondsOf (c.ms), c.seconds) << c.ms;
}

TEST (ShmTime, AgesCountAcrossTheWrapAndTreatJustAheadAsNow)
{
    const auto period = static_cast<std::uint32_t> (ShmTime::period);

    struct Case
    {
        std::uint32_t then;
        std::uint32_t now;
        std::int64_t age;
    };

    const Case cases[] = {
        { 100, 100, 0 },
        { 100, 109, 9 },
        { 100, 110, 10 },
        { 100, 99, 0 },                       // one second ahead: stored after our reading
        { 160, 100, 0 },                      // a minute ahead still counts as now
        { 161, 100, period - 61 },            // further ahead was stored before the wrap
        { period - 3, 4, 7 },                 // across the wrap
        { period - 200, 101, 301 },
        { 4294968, 0, 0 },                    // the last reading before the wrap, against the first after it
        { 0xFFFFFFFFu, 5, (5 + period - (0xFFFFFFFFu % period)) % period }, // damaged: still a valid age
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.then << " -> " << c.now);
        EXPECT_EQ (ShmTime::ageOf (c.then, c.now), c.age);
    }
}

TEST (ShmTime, ThresholdsOfHeartbeatsEntriesAndTheReaderHeartbeat)
{
    EXPECT_TRUE (ShmTime::isHeartbeatAlive (1000, 1009));
    EXPECT_FALSE (ShmTime::isHeartbeatAlive (1000, 1010));
    EXPECT_TRUE (ShmTime::isHeartbeatAlive (1005, 1000));

    EXPECT_FALSE (ShmTime::isEntryStale (1000, 1300));
    EXPECT_TRUE (ShmTime::isEntryStale (1000, 1301));
    EXPECT_FALSE (ShmTime::isEntryStale (1010, 1000));

    EXPECT_FALSE (ShmTime::isReaderHeartbeatStale (1000, 1002));
    EXPECT_TRUE (ShmTime::isReaderHeartbeatStale (1000, 1003));

    // After the wrap a dead node is dead and a stale entry stale, not "ahead of now".
    const auto beforeWrap = static_cast<std::uint32_t> (ShmTime::period - 5);
    EXPECT_FALSE (ShmTime::isHeartbeatAlive (beforeWrap, 20));
    EXPECT_TRUE (ShmTime::isEntryStale (beforeWrap, 400));
}
