/*
 * Computes every change to the measurement's control word and publishes it atomically. The with...
 * helpers are pure functions from one word to the next, so a compare-and-swap that loses a race
 * can simply run them again on the fresh word. The owner's state changes and resets retry until
 * they land, while the audio thread's transport change tries once.
 */
#include "framework/metering/LufsMeasurementControl.h"

namespace juce::qs::dsp_meter
{

LufsMeasurementControl::Snapshot LufsMeasurementControl::decode (std::uint64_t w) noexcept
{
    Snapshot s;
    s.state = static_cast<PlayState> (w & playStateBits);
    s.autoPlay = (w & autoPlayBit) != 0;
    // Narrowing to 32 bits still leaves the low three bits of the measurement number on top; the
    // mask removes them.
    s.resetCount = static_cast<std::uint32_t> (w >> resetCountShift) & resetCountMask;
    s.measurementNumber = static_cast<std::int32_t> (static_cast<std::uint32_t> (w >> numberShift));
    return s;
}

std::uint64_t LufsMeasurementControl::withNewReset (std::uint64_t current) noexcept
{
    // Masked again after the increment, so that 2^29 - 1 wraps to 0 instead of carrying into the
    // measurement number.
    const auto count = ((static_cast<std::uint32_t> (current >> resetCountShift) & resetCountMask) + 1u) & resetCountMask;
    const auto mask = static_cast<std::uint64_t> (resetCountMask) << resetCountShift;
    return (current & ~mask) | (static_cast<std::uint64_t> (count) << resetCountShift);
}

std::uint64_t LufsMeasurementControl::withNewMeasurement (std::uint64_t current) noexcept
{
    const auto number = static_cast<std::uint32_t> (current >> numberShift) + 1u;
    return withNewReset ((current & 0xffffffffull) | (static_cast<std::uint64_t> (number) << numberShift));
}

std::uint64_t LufsMeasurementControl::withPlayState (std::uint64_t current, PlayState requested) noexcept
{
    const auto previous = static_cast<PlayState> (current & playStateBits);

    if (requested == previous)
        return current;

    auto next = (current & ~playStateBits) | static_cast<std::uint64_t> (requested);

    // Example: PAUSED with number 2 and reset count 5 keeps both on PLAYING; going to READY first
    // gives count 6, and PLAYING from there number 3, count 7.
    if (requested == PlayState::PLAYING && (previous == PlayState::READY || previous == PlayState::STOPPED))
        next = withNewMeasurement (next);
    else if (requested == PlayState::READY)
        next = withNewReset (next);

    return next;
}

bool LufsMeasurementControl::requestPlayState (PlayState requested) noexcept
{
    const auto state = static_cast<std::uint64_t> (requested);

    // A larger value would spill out of the two state bits into auto play and the reset count.
    if (state > static_cast<std::uint64_t> (PlayState::PAUSED))
        return false;

    // update returns the word it replaced, so applying the same pure rule again tells whether that
    // swap changed anything.
    const auto previous = update ([requested] (std::uint64_t w) { return withPlayState (w, requested); });
    return withPlayState (previous, requested) != previous;
}

void LufsMeasurementControl::resetMeasurement() noexcept
{
    update ([] (std::uint64_t w) { return withNewReset (w); });
}

void LufsMeasurementControl::startNewIntegrationTime() noexcept
{
    update ([] (std::uint64_t w)
    {
        const auto state = static_cast<PlayState> (w & playStateBits);

        if (state == PlayState::PLAYING || state == PlayState::PAUSED)
            w = (w & ~playStateBits) | static_cast<std::uint64_t> (PlayState::STOPPED);

        return withNewMeasurement (w);
    });
}

void LufsMeasurementControl::setAutoPlay (bool shouldFollow) noexcept
{
    if (shouldFollow)
        word.fetch_or (autoPlayBit, std::memory_order_acq_rel);
    else
        word.fetch_and (~autoPlayBit, std::memory_order_acq_rel);
}

bool LufsMeasurementControl::followTransport (bool hostIsPlaying) noexcept
{
    auto current = word.load (std::memory_order_acquire);

    if ((current & autoPlayBit) == 0)
        return false;

    const auto state = static_cast<PlayState> (current & playStateBits);
    const auto next = hostIsPlaying ? PlayState::PLAYING : state == PlayState::PLAYING ? PlayState::PAUSED : state;

    if (next == state)
        return false;

    // The strong form cannot fail spuriously, which matters without a retry loop.
    return word.compare_exchange_strong (current, withPlayState (current, next), std::memory_order_acq_rel, std::memory_order_acquire);
}

} // namespace juce::qs::dsp_meter
