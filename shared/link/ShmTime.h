#pragma once

#include <cstdint>

namespace juce
{

/** Segment seconds, the one clock of the shared segment, and how its times compare.

    A segment time is the machine's 32-bit millisecond counter (::qs::platform::SegmentClock) turned
    into whole seconds: converted to single precision, divided by 1000 in single precision, widened
    and rounded to the nearest integer, ties to even. Every process computes it the same way.

    The millisecond counter wraps every 2^32 ms (49.7 days), so segment seconds run from 0 up to
    about 4294967 and then start again at 0. Ages are therefore taken modulo that period: a time a
    little ahead of now (stored by another process after this one read the clock) counts as age 0,
    and a time far "ahead" was stored before the wrap and is old. Around a wrap an age may be off by
    a second or two, which no threshold of the segment (3, 10 and 300 s) notices. Plain functions
    of their arguments; any thread. */
struct ShmTime
{
    /** Length of the segment-seconds cycle (2^32 ms, in whole seconds). */
    static constexpr std::int64_t period = 4294967;

    /** How far ahead of now a time may be (in whole seconds, inclusive) and still count as now. */
    static constexpr std::int64_t aheadTolerance = 60;

    /** Segment seconds of a millisecond reading. */
    static std::uint32_t secondsOf (std::uint32_t milliseconds) noexcept;

    /** Seconds from `then` to `now`, across the wrap: 0 for a time up to a minute ahead of now,
        otherwise 0 .. period - 1. Values outside the clock's range (from a damaged segment) give
        some age in that range too. */
    static std::int64_t ageOf (std::uint32_t then, std::uint32_t now) noexcept;

    /** A node is alive while its heartbeat is less than 10 s old. */
    static constexpr std::int64_t heartbeatLifetime = 10;

    /** A request entry is stale once its timestamp is more than 300 s old. */
    static constexpr std::int64_t entryLifetime = 300;

    /** A main plug-in treats the segment as stale when the reader heartbeat is 3 s old or more. */
    static constexpr std::int64_t readerHeartbeatLifetime = 3;

    static bool isHeartbeatAlive (std::uint32_t heartbeat, std::uint32_t now) noexcept
    {
        return ageOf (heartbeat, now) < heartbeatLifetime;
    }

    static bool isEntryStale (std::uint32_t timestamp, std::uint32_t now) noexcept
    {
        return ageOf (timestamp, now) > entryLifetime;
    }

    static bool isReaderHeartbeatStale (std::uint32_t heartbeat, std::uint32_t now) noexcept
    {
        return ageOf (heartbeat, now) >= readerHeartbeatLifetime;
    }
};

} // namespace juce
