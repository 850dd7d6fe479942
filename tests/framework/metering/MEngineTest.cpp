/*
 * Drives a metering engine by hand and checks how its results reach readers. A processed frame
 * goes into an accumulated record, publish() copies that into one of four ring slots and stamps it
 * with the manual clock, and a read pins a slot while it is in use. The tests pin slots through
 * nested reads or a second thread to force the ring into its full and reset states. Later cases
 * cover the two-entry table of registered readers, the blending such a reader gets between two
 * publishes, and requests handed from other threads to the publishing one.
 */
#include "tests/framework/metering/TestEngines.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

namespace
{

using qs::test::ChecksumRecord;
using qs::test::SequenceEngine;
using qs::test::ValueEngine;
using qs::test::ValueRecord;

class MEngineTest : public ::testing::Test
{
protected:
    /** One frame through the engine (its content is ignored by SequenceEngine). */
    void processOneFrame()
    {
        engine.processFrame (frame, 1);
    }

    // The test thread is not registered as a reader here, so the record comes back as published,
    // without blending.
    ChecksumRecord readPlain()
    {
        ChecksumRecord out;
        engine.readForCallingThread (out);
        return out;
    }

    // Must stay above the engine: members are built in declaration order and the engine takes the
    // clock in its constructor.
    qs::platform::ManualEngineClock clock { 1000.0 };
    SequenceEngine engine { clock };
    juce::AudioBuffer<float> frame { 2, 4 };
};

TEST_F (MEngineTest, PublishMakesTheAccumulatedRecordTheNewestAndStampsIt)
{
    EXPECT_EQ (readPlain().sequence, 0u);

    processOneFrame();
    clock.advance (0.02);
    engine.publish (0.02);

    EXPECT_EQ (readPlain(), ChecksumRecord::make (1));
    EXPECT_EQ (engine.getPublishCount(), 1);
    EXPECT_DOUBLE_EQ (engine.getPublishTime(), 1000.02);
    // The elapsed seconds come from the argument of publish(), not from the clock, which is why
    // the tests set both.
    EXPECT_DOUBLE_EQ (engine.response.advancedSeconds, 0.02);
}

TEST_F (MEngineTest, TheDataCallbackGetsTheCurrentRecordOnEveryPublish)
{
    std::vector<std::pair<std::uint64_t, double>> calls;
    engine.setDataCallback ([&calls] (const ChecksumRecord& r, double t) { calls.emplace_back (r.sequence, t); });

    processOneFrame();
    engine.publish (0.02);
    clock.advance (0.1);
    engine.publish (0.1); // no new frame: the callback still fires, with the same record

    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].first, 1u);
    EXPECT_EQ (calls[1].first, 1u);
    EXPECT_DOUBLE_EQ (calls[1].second, 1000.1);

    // An empty callback must be accepted, and the old one must not fire again, so the count stays
    // at two.
    engine.setDataCallback ({});
    EXPECT_NO_THROW (engine.publish (0.02));
    EXPECT_EQ (calls.size(), 2u);
}

TEST_F (MEngineTest, APinnedRecordIsNeverOverwritten)
{
    processOneFrame();
    engine.publish (0.02);

    engine.readNewest ([this] (const ChecksumRecord& pinned, double)
    {
        const auto pinnedSlot = engine.getNewestSlot();

        // Six publishes are more than the three slots left free, so the ring has to come round and
        // step over the pinned slot.
        for (int i = 0; i < 6; ++i)
        {
            processOneFrame();
            engine.publish (0.02);
            EXPECT_NE (engine.getNewestSlot(), pinnedSlot);
        }

        EXPECT_EQ (pinned, ChecksumRecord::make (1));
        // One reader inside its callback shows as state 1; the state returns to 0 when the
        // callback ends.
        EXPECT_EQ (engine.getSlotState (pinnedSlot), 1);
    });

    EXPECT_EQ (readPlain().sequence, 7u);
}

TEST_F (MEngineTest, WithEveryOtherSlotPinnedAPublishIsSkippedAndItsTimeCarriedOver)
{
    // Pin the newest slot, publish, pin the new newest, ... until all four slots are pinned.
    engine.readNewest ([this] (const ChecksumRecord&, double)
    {
        processOneFrame();
        engine.publish (0.01);
        engine.readNewest ([this] (const ChecksumRecord&, double)
        {
            processOneFrame();
            engine.publish (0.01);
            engine.readNewest ([this] (const ChecksumRecord&, double)
            {
                processOneFrame();
                engine.publish (0.01);
                engine.readNewest ([this] (const ChecksumRecord&, double)
                {
                    // Three publishes have advanced the response so far, and all four slots are
                    // now held by the nested reads.
                    const auto count = engine.getPublishCount();
                    processOneFrame();
                    engine.publish (0.05); // no free slot
                    engine.publish (0.07);
                    EXPECT_EQ (engine.getPublishCount(), count);
                    EXPECT_EQ (engine.response.advances, 3);
                });
            });
        });
    });

    // With the pins gone, a single advance covers the skipped time as well: 0.05 + 0.07 + 0.01 =
    // 0.13 s.
    engine.publish (0.01);
    EXPECT_EQ (engine.response.advances, 4);
    EXPECT_NEAR (engine.response.advancedSeconds, 0.03 + 0.05 + 0.07 + 0.01, 1.0e-12);
    // The fourth frame was processed while no slot was free; it stayed in the accumulated record
    // and goes out with this publish.
    EXPECT_EQ (readPlain().sequence, 4u);

    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (engine.getSlotState (k), 0);
}

TEST_F (MEngineTest, ARingResetWhileAReaderHoldsASlotLeavesNoSlotStuck)
{
    processOneFrame();
    engine.publish (0.02);

    engine.readNewest ([this] (const ChecksumRecord& pinned, double)
    {
        // An owner prepares the pipeline while this reader is in the middle of its copy.
        engine.resetResultRing();
        EXPECT_EQ (pinned, ChecksumRecord::make (1));
        EXPECT_EQ (engine.getPublishCount(), 0);
    });

    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (engine.getSlotState (k), 0) << "slot " << k;

    // Every slot keeps taking part: publish eight times, reading each record back.
    for (std::uint64_t n = 2; n < 10; ++n)
    {
        processOneFrame();
        engine.publish (0.02);
        EXPECT_EQ (readPlain().sequence, n);
    }
}

TEST (MEngineRingThreaded, ARingResetWithEveryOtherSlotPinnedWaitsForOneAndPublishesTheResetRecord)
{
    qs::platform::ManualEngineClock clock { 1000.0 };
    SequenceEngine engine (clock);
    juce::AudioBuffer<float> frame (2, 4);
    // Far from the starting 1000.0, so a publish time equal to it can only come from the reset.
    constexpr double resetTime = 2000.0;
    std::promise<void> allPinned;

    // A reader thread pins every slot (the newest, then each newly published one) and lets go only
    // once the reset has begun; a fourth frame meanwhile leaves a record no slot holds yet.
    std::thread reader ([&]
    {
        // A lambda cannot name itself, so it receives itself as a parameter. Depths 0 to 3 each
        // pin the newest slot, and the first three also publish a new one for the next depth to
        // pin.
        const auto pinAndPublish = [&] (auto& self, int depth) -> void
        {
            engine.readNewest ([&] (const ChecksumRecord&, double)
            {
                engine.processFrame (frame, 1);

                if (depth == 3)
                {
                    // Signalled after the fourth processFrame(), so the reset on the main thread
                    // never overlaps with frame processing.
                    allPinned.set_value();

                    // Relies on the reset stamping its time before it waits for a slot; if the
                    // stamp came last, the two threads would wait for each other forever.
                    while (engine.getPublishTime() != resetTime)
                        std::this_thread::yield();

                    return;
                }

                engine.publish (0.01);
                self (self, depth + 1);
            });
        };

        pinAndPublish (pinAndPublish, 0);
    });

    allPinned.get_future().wait();
    clock.set (resetTime);
    engine.resetResultRing();
    reader.join();

    ChecksumRecord newest;
    engine.readForCallingThread (newest);
    // Record 3 was the last one published; 4 existed only as the accumulated record, so seeing it
    // proves the reset wrote a slot.
    EXPECT_EQ (newest, ChecksumRecord::make (4)) << "the reset must publish the records' reset state";
    EXPECT_EQ (engine.getPublishCount(), 0);

    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (engine.getSlotState (k), 0) << "slot " << k;
}

TEST (ReaderThreadSlots, RegisterOnceUnregisterAndRelease)
{
    qs::platform::ManualEngineClock clock;
    SequenceEngine engine (clock);
    const auto& slots = engine.getReaderThreadSlots();
    const auto me = qs::platform::currentThreadId();

    EXPECT_TRUE (engine.registerReaderThread());
    // Registering twice succeeds but takes no second slot, as the 0 (free) in slot 1 shows.
    EXPECT_TRUE (engine.registerReaderThread());
    EXPECT_EQ (slots.indexOf (me), 0);
    EXPECT_EQ (slots.idAt (1), 0u);

    std::uint32_t other = 0;
    // Starts as true so that the false checked below must come from the call itself.
    bool thirdRegistered = true;

    std::thread ([&] {
        other = qs::platform::currentThreadId();
        engine.registerReaderThread();
        // Runs inside the second thread, which is still alive, so the system cannot give both
        // threads the same id.
        std::thread ([&] { thirdRegistered = engine.registerReaderThread(); }).join();
    }).join();

    EXPECT_EQ (slots.idAt (1), other);
    EXPECT_FALSE (thirdRegistered);

    engine.unregisterReaderThread();
    EXPECT_EQ (slots.idAt (0), 0u);

    // A thread that re-registers while its old slot sits behind a free one keeps one slot only.
    engine.releaseThreadSlot (other);
    EXPECT_EQ (slots.indexOf (other), -1);
    engine.releaseThreadSlot (12345); // unknown ids change nothing
    EXPECT_TRUE (engine.registerReaderThread());
    EXPECT_EQ (slots.indexOf (me), 0);
}

TEST (MEngineReaders, ARegisteredReaderBlendsTowardsTheNewestRecordAndNeverMovesBack)
{
    qs::platform::ManualEngineClock clock { 1000.0 };
    ValueEngine engine (clock);
    juce::AudioBuffer<float> frame (2, 4);
    frame.clear();
    frame.setSample (0, 3, 10.0f);

    ASSERT_TRUE (engine.registerReaderThread());
    ValueRecord out;
    engine.readForCallingThread (out); // shows the record published at 1000.0
    EXPECT_EQ (out.value, 0.0f);

    clock.set (1000.01);
    engine.processFrame (frame, 4);
    engine.publish (0.01); // 10.0 at 1000.01

    clock.set (1000.016); // render time 1000.005: half way from 1000.0 to 1000.01
    engine.readForCallingThread (out);
    EXPECT_FLOAT_EQ (out.value, 5.0f);

    engine.readForCallingThread (out); // same instant again: holds, never moves back
    EXPECT_FLOAT_EQ (out.value, 5.0f);

    // The render time is now 1000.039, past the newest stamp, so the value is exactly 10 and not a
    // blend.
    clock.set (1000.05);
    engine.readForCallingThread (out);
    EXPECT_EQ (out.value, 10.0f);
    EXPECT_EQ (engine.getSeenCountForCallingThread(), 1);

    // Another thread, not registered, sees the record as published.
    ValueRecord plain;
    std::thread ([&] { engine.readForCallingThread (plain); }).join();
    EXPECT_EQ (plain.value, 10.0f);
}

TEST (MEngineReaders, AfterARingResetARegisteredReaderRestartsFromTheNewestRecord)
{
    qs::platform::ManualEngineClock clock { 1000.0 };
    ValueEngine engine (clock);
    juce::AudioBuffer<float> frame (2, 4);
    frame.clear();
    ASSERT_TRUE (engine.registerReaderThread());

    frame.setSample (0, 3, 10.0f);
    engine.processFrame (frame, 4);
    engine.publish (0.02);
    clock.advance (1.0);
    ValueRecord out;
    engine.readForCallingThread (out);
    ASSERT_EQ (out.value, 10.0f);

    // Prepare: the kind's records go back to their reset value, the ring restarts from it.
    engine.postRequests (ValueEngine::resetRequest);
    engine.servicePendingRequests();
    engine.resetResultRing();
    EXPECT_EQ (engine.getSeenCountForCallingThread(), -1) << "the reader has not read since the reset";

    frame.setSample (0, 3, 8.0f);
    clock.advance (0.01);
    engine.processFrame (frame, 4);
    engine.publish (0.01);

    engine.readForCallingThread (out); // no glide down from 10: the reader restarts at the newest record
    EXPECT_EQ (out.value, 8.0f);
    EXPECT_EQ (engine.getSeenCountForCallingThread(), 1);

    frame.setSample (0, 3, 4.0f);
    clock.advance (0.01);
    engine.processFrame (frame, 4);
    engine.publish (0.01);
    // The publishes are stamped 1001.01 and 1001.02. The clock now reads 1001.026 and the render
    // time trails it by 0.011, giving 1001.015 and (8 + 4) / 2 = 6.
    clock.advance (0.011 - 0.005); // render time half way between the two publishes
    engine.readForCallingThread (out);
    EXPECT_FLOAT_EQ (out.value, 6.0f);
}

TEST (MEngineReaders, AKindResetShowsAtOnceForRegisteredReaders)
{
    qs::platform::ManualEngineClock clock { 1000.0 };
    ValueEngine engine (clock);
    juce::AudioBuffer<float> frame (2, 4);
    frame.clear();
    frame.setSample (0, 3, 10.0f);
    ASSERT_TRUE (engine.registerReaderThread());

    engine.processFrame (frame, 4);
    engine.publish (0.02);
    clock.advance (1.0);
    ValueRecord out;
    engine.readForCallingThread (out);
    ASSERT_EQ (out.value, 10.0f);

    engine.postRequests (ValueEngine::resetRequest);
    // The clock has not moved since the last read, so the render time lies before this publish; a
    // blending reader would still show 10.
    engine.publish (0.02);
    engine.readForCallingThread (out); // no blending down from 10: the reader restarts
    EXPECT_EQ (out.value, 0.0f);
}

TEST (MEngineRequests, RequestsPostedElsewhereRunOnTheWorkerBeforeItsNextStep)
{
    qs::platform::ManualEngineClock clock;
    ValueEngine engine (clock);

    std::thread ([&] {
        engine.postRequests (2);
        engine.postRequests (4);
    }).join();

    // Posting only stores the bits; nothing is handled until the publish, which receives both
    // posts merged as 2 | 4 = 6.
    EXPECT_EQ (engine.handledBits.load(), 0u);
    engine.publish (0.02);
    EXPECT_EQ (engine.handledBits.load(), 6u);
    EXPECT_EQ (engine.handledOnThread, juce::Thread::getCurrentThreadId());

    // Cleared so that a second delivery of the same bits would show up.
    engine.handledBits = 0;
    engine.publish (0.02); // taken once only
    EXPECT_EQ (engine.handledBits.load(), 0u);
}

} // namespace
