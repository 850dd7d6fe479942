#pragma once

#include "framework/metering/MData_LUFS.h"

#include <atomic>
#include <cstdint>

namespace juce::qs::dsp_meter
{

/** The play state of one loudness measurement and its auto play, in one atomic word, so that the
    audio thread can decide at each block what that block is to the measurement (measured or not,
    timed or not, which measurement) and the owner's requests and the host's transport never tear it.

    The word holds the play state (bits 0-1: READY, STOPPED, PLAYING, PAUSED), auto play (bit 2),
    a reset count (bits 3-31), bumped whenever the measurement starts afresh, and the measurement
    number (bits 32-63), bumped whenever a new measurement starts. Every transition is one
    compare-and-swap over the whole word.

    Threads
    - Owner (message thread): requestPlayState, resetMeasurement, startNewIntegrationTime,
      setAutoPlay.
    - Audio thread: followTransport, lock-free and wait-free (one attempt).
    - Any thread: getWord, snapshot. */
class LufsMeasurementControl
{
public:
    using PlayState = lufs::LufsPlayState;

    /** The word taken apart. */
    struct Snapshot
    {
        PlayState state = PlayState::READY;
        bool autoPlay = false;
        std::uint32_t resetCount = 0;       // 29 bits, wrapping
        std::int32_t measurementNumber = 0;

        bool isMeasured() const noexcept { return state == PlayState::READY || state == PlayState::PLAYING; }
        bool isTimed() const noexcept { return state == PlayState::PLAYING; }
    };

    static constexpr std::uint64_t playStateBits = 0x3;
    static constexpr std::uint64_t autoPlayBit = 0x4;
    static constexpr int resetCountShift = 3;
    static constexpr std::uint32_t resetCountMask = (1u << 29) - 1u;
    static constexpr int numberShift = 32;

    /** Any thread. */
    static Snapshot decode (std::uint64_t word) noexcept;

    /** Whether reset count `a` is newer than `b` (both as carried by words and records). */
    static bool isNewerResetCount (std::uint32_t a, std::uint32_t b) noexcept
    {
        const auto ahead = (a - b) & resetCountMask;
        return ahead != 0 && ahead < (resetCountMask >> 1);
    }

    /** Any thread. */
    std::uint64_t getWord() const noexcept { return word.load (std::memory_order_acquire); }
    Snapshot snapshot() const noexcept { return decode (getWord()); }

    /** Owner: the play state a user (or a screen) asks for. PLAYING from READY or STOPPED starts a
        new measurement (number + 1, reset count + 1), from PAUSED continues it; READY starts afresh
        (reset count + 1); PAUSED and STOPPED only stand the measurement. A state equal to the current
        one changes nothing. Returns whether the word changed. */
    bool requestPlayState (PlayState requested) noexcept;

    /** Owner: the measurement starts afresh with its time from 0; play state and number stay. */
    void resetMeasurement() noexcept;

    /** Owner: a new integration time: a running or paused measurement becomes STOPPED, and the next
        measurement starts afresh (number + 1, reset count + 1). */
    void startNewIntegrationTime() noexcept;

    /** Owner: auto play on or off; the state stays. */
    void setAutoPlay (bool shouldFollow) noexcept;

    /** Audio thread: with auto play on, the measurement follows the host: PLAYING while it plays (a new
        measurement when it comes from READY or STOPPED, as a request would start it), PAUSED when it
        stops (only from PLAYING). One compare-and-swap over the word as it was read, so that a
        request that came in meanwhile wins (the next block looks again). Returns whether it changed
        the word. */
    bool followTransport (bool hostIsPlaying) noexcept;

private:
    /** The word after `requested` is applied to `current` (the rules of requestPlayState). */
    static std::uint64_t withPlayState (std::uint64_t current, PlayState requested) noexcept;
    static std::uint64_t withNewReset (std::uint64_t current) noexcept;
    static std::uint64_t withNewMeasurement (std::uint64_t current) noexcept;

    template <typename Change>
    std::uint64_t update (Change&& change) noexcept
    {
        auto current = word.load (std::memory_order_acquire);

        while (! word.compare_exchange_weak (current, change (current), std::memory_order_acq_rel, std::memory_order_acquire))
        {
        }

        return current;
    }

    std::atomic<std::uint64_t> word { 0 }; // READY, no auto play, reset count and number 0
};

} // namespace juce::qs::dsp_meter
