#include "tests/framework/metering/TestEngines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace
{

using qs::test::ChecksumRecord;
using qs::test::SequenceEngine;

/** What one reader thread saw. */
struct ReaderLog
{
    int reads = 0;
    int torn = 0;
    int backwards = 0;
    bool registered = false;
};

/** Reads until `stop`, checking every record it gets: intact, and never older than the one before
    (except across a ring reset, after which the ring restarts from the accumulated record). */
ReaderLog readUntil (SequenceEngine& engine, const std::atomic<bool>& stop, bool registerFirst, int minimumReads)
{
    ReaderLog log;

    if (registerFirst)
        log.registered = engine.registerReaderThread();

    std::uint64_t last = 0;
    ChecksumRecord out;

    while (! stop.load (std::memory_order_acquire) || log.reads < minimumReads)
    {
        engine.readForCallingThread (out);
        ++log.reads;

        if (! out.isIntact())
            ++log.torn;

        if (out.sequence < last)
            ++log.backwards;

        last = out.sequence;
    }

    if (registerFirst)
        engine.unregisterReaderThread();

    return log;
}

TEST (ResultRingThreaded, ReadersNeverSeeATornRecordWhileOneWriterPublishes)
{
    SequenceEngine engine;
    std::atomic<bool> stop { false };
    juce::AudioBuffer<float> frame (2, 4);

    auto registeredA = std::async (std::launch::async, [&] { return readUntil (engine, stop, true, 1000); });
    auto registeredB = std::async (std::launch::async, [&] { return readUntil (engine, stop, true, 1000); });
    auto plain = std::async (std::launch::async, [&] { return readUntil (engine, stop, false, 1000); });

    // The writer: frames and publishes as the worker does, and now and then a ring reset as a prepare
    // does (with the worker out of the pipeline, i.e. on the publishing thread).
    auto writer = std::async (std::launch::async, [&] {
        for (int i = 1; i <= 40000; ++i)
        {
            engine.processFrame (frame, 1);
            engine.publish (0.001);

            if (i % 5000 == 0)
                engine.resetResultRing();
        }

        stop.store (true, std::memory_order_release);
    });

    writer.get();

    for (auto* reader : { &registeredA, &registeredB, &plain })
    {
        const auto log = reader->get();
        EXPECT_GE (log.reads, 1000);
        EXPECT_EQ (log.torn, 0);
        EXPECT_EQ (log.backwards, 0);
    }

    for (int k = 0; k < SequenceEngine::ringSize; ++k)
        EXPECT_EQ (engine.getSlotState (k), 0);
}

TEST (ResultRingThreaded, ReadersKeepReadingWhileTheWriterIsStoppedInsideAPublish)
{
    SequenceEngine engine;
    juce::AudioBuffer<float> frame (2, 4);
    engine.processFrame (frame, 1);
    engine.publish (0.001);

    engine.holdNextGetDataCall();
    engine.processFrame (frame, 1);
    auto writer = std::async (std::launch::async, [&] { engine.publish (0.001); });
    engine.waitUntilInsideGetData(); // a slot is now at -1, being written

    std::atomic<bool> stop { true }; // each reader does its minimum and returns
    auto registered = std::async (std::launch::async, [&] { return readUntil (engine, stop, true, 20000); });
    auto plain = std::async (std::launch::async, [&] { return readUntil (engine, stop, false, 20000); });

    // Readers must finish while the writer is held. The deadline only bounds a failing (blocked) run.
    const auto deadline = std::chrono::seconds (30);
    const auto registeredDone = registered.wait_for (deadline) == std::future_status::ready;
    const auto plainDone = plain.wait_for (deadline) == std::future_status::ready;

    engine.releaseGetData();
    writer.get();

    ASSERT_TRUE (registeredDone);
    ASSERT_TRUE (plainDone);

    for (auto* reader : { &registered, &plain })
    {
        const auto log = reader->get();
        EXPECT_EQ (log.torn, 0);
        EXPECT_EQ (log.reads, 20000);
    }

    ChecksumRecord out;
    engine.readForCallingThread (out);
    EXPECT_EQ (out.sequence, 2u); // the held publish completed afterwards
}

} // namespace
