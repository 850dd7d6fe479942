#pragma once

#include "tests/support/TestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

namespace qs::test
{

/** A host that gives a plug-in paced blocks while its meter worker is held still for a while.

    `process` takes each block of `blockSize` samples of `sample (n)` on both channels, up to sample
    `total`. From sample `holdFrom` to `holdTo` the worker is held (switched off); outside that span it
    runs, and the host waits every 20 ms of audio (at `rate`) until `tookEverything`: a real-time pace
    the worker keeps up with. Message thread (the waits pump its messages). */
template <typename Worker>
void playWithHeldWorker (Worker& worker, const std::function<void (juce::AudioBuffer<float>&)>& process, int blockSize, double rate,
                         std::int64_t holdFrom, std::int64_t holdTo, std::int64_t total, const std::function<float (std::int64_t)>& sample,
                         const std::function<bool()>& tookEverything)
{
    juce::AudioBuffer<float> block (2, blockSize);
    std::int64_t sinceWait = 0;

    for (std::int64_t position = 0; position < total; position += blockSize)
    {
        const auto held = position >= holdFrom && position < holdTo;

        if (held && worker.isEnabled())
            worker.setEnabled (false);

        if (! held && ! worker.isEnabled())
        {
            worker.setEnabled (true);
            worker.wake();
        }

        for (int i = 0; i < blockSize; ++i)
            block.setSample (0, i, sample (position + i));

        block.copyFrom (1, 0, block, 0, 0, blockSize);
        process (block);
        sinceWait += blockSize;

        if (! held && sinceWait >= 0.02 * rate)
        {
            EXPECT_TRUE (pumpMessagesUntil (tookEverything, 60000));
            sinceWait = 0;
        }
    }
}

/** Sample `n` of a 997 Hz tone at -20 dBFS whose hold starts `leadSeconds` in and lasts `holdSeconds`
    (at `rate`): half a second before the hold ends, long after a held worker's FIFOs filled, 10 ms at
    +5 dBFS. */
inline float toneWithBurstLateInTheHold (std::int64_t n, double rate, double leadSeconds, double holdSeconds)
{
    const auto t = static_cast<double> (n) / rate;
    const auto inHold = t - leadSeconds;
    const auto db = inHold >= holdSeconds - 0.5 && inHold < holdSeconds - 0.49 ? 5.0 : -20.0;
    return static_cast<float> (std::pow (10.0, db / 20.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * t));
}

/** After the blocks: the worker runs (let go, if it was held), takes everything that waits and
    publishes two whole passes after it. */
template <typename Worker>
void letTheWorkerCatchUp (Worker& worker, const std::function<bool()>& tookEverything)
{
    if (! worker.isEnabled())
    {
        worker.setEnabled (true);
        worker.wake();
    }

    EXPECT_TRUE (pumpMessagesUntil (tookEverything, 60000));
    const auto passes = worker.getPassesCompleted();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return worker.getPassesCompleted() >= passes + 2; }, 60000));
}

} // namespace qs::test
