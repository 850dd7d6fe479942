#include "framework/metering/MWorkerThread.h"
#include "tests/framework/metering/WorkerTestDoubles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace
{

using juce::qs::dsp_meter::MWorkerThread;
using juce::qs::dsp_meter::MWorkerWait;
using juce::qs::dsp_meter::SemaphoreWorkerWait;
using qs::test::CountingPipeline;
using qs::test::StepWait;

/** A worker on a manual clock whose every wait the test releases: each "pass" below is exactly one
    iteration of the worker's loop, and no test waits for wall-clock time. */
class MWorkerThreadThreaded : public ::testing::Test
{
protected:
    /** Releases the worker's current wait and returns the time-out of the wait after the next pass. */
    int nextPass()
    {
        steps.releaseOne();
        return steps.awaitWait (++waits);
    }

    /** The time-out of the worker's first wait. */
    int firstWait() { return steps.awaitWait (++waits); }

    qs::platform::ManualEngineClock clock { 1000.0 };
    StepWait steps;
    CountingPipeline a, b;
    MWorkerThread<2> worker { clock, &steps }; // declared last: stopped before the rest goes
    int waits = 0;
};

TEST_F (MWorkerThreadThreaded, PassesEvery20msWhileWokenAndEvery100msFourSecondsAfterTheLastWake)
{
    EXPECT_EQ (worker.getThreadName(), "Qs Meter Worker");
    worker.setEnabled (true);
    worker.addPipeline (&a); // starts the thread

    EXPECT_EQ (firstWait(), 20);
    EXPECT_EQ (a.publishes.load(), 1);

    clock.advance (0.02);
    EXPECT_EQ (nextPass(), 20);
    clock.advance (3.9);
    EXPECT_EQ (nextPass(), 20); // 3.92 s since the last wake
    clock.advance (0.1);
    EXPECT_EQ (nextPass(), 100); // 4.02 s
    clock.advance (0.1);
    EXPECT_EQ (nextPass(), 100);

    a.callback(); // the audio thread pushes a block
    EXPECT_GE (steps.signalCount(), 1);
    clock.advance (0.005);
    EXPECT_EQ (nextPass(), 20); // back to the audio rhythm at once

    const auto elapsed = a.elapsed();
    ASSERT_EQ (elapsed.size(), 6u);
    const double expected[] = { 0.01, 0.02, 3.9, 0.1, 0.1, 0.005 };
    for (size_t i = 0; i < elapsed.size(); ++i)
        EXPECT_NEAR (elapsed[i], expected[i], 1.0e-9) << i;
}

TEST_F (MWorkerThreadThreaded, APassProcessesEveryHopThatIsWaitingAndPublishesOnce)
{
    worker.setEnabled (true);
    worker.addPipeline (&a);
    firstWait();

    a.framesAvailable = 7;
    nextPass();
    EXPECT_EQ (a.framesProcessed.load(), 7);
    EXPECT_EQ (a.publishes.load(), 2);

    // A writer that outruns the worker cannot keep it from publishing: a pass takes only the hops
    // that were waiting when it reached the pipeline.
    b.endlessFrames = true;
    b.endlessReported = 3;
    worker.addPipeline (&b);
    nextPass();
    EXPECT_EQ (b.framesProcessed.load(), 3);
    EXPECT_EQ (b.publishes.load(), 1);
}

TEST_F (MWorkerThreadThreaded, WithoutPipelinesOrSwitchedOffItWaitsUntilWoken)
{
    worker.setEnabled (true);
    EXPECT_TRUE (worker.wake()); // starts the thread with nothing to do
    EXPECT_EQ (firstWait(), MWorkerWait::noTimeout);

    worker.addPipeline (&a); // signals the waiting worker
    EXPECT_GE (steps.signalCount(), 1);
    clock.advance (5.0);
    EXPECT_EQ (nextPass(), 20);
    ASSERT_EQ (a.elapsed().size(), 1u);
    EXPECT_NEAR (a.elapsed()[0], 0.01, 1.0e-9); // about 10 ms after an idle wait, however long it was

    worker.setEnabled (false);
    EXPECT_FALSE (worker.wake());
    EXPECT_EQ (nextPass(), MWorkerWait::noTimeout);
    EXPECT_EQ (a.publishes.load(), 1);

    worker.setEnabled (true);
    EXPECT_TRUE (worker.wake());
    clock.advance (7.0);
    EXPECT_EQ (nextPass(), 20);
    EXPECT_NEAR (a.elapsed().back(), 0.01, 1.0e-9);
}

TEST_F (MWorkerThreadThreaded, AddsAndRemovesPipelinesWhileRunning)
{
    worker.setEnabled (true);
    worker.addPipeline (&a);
    firstWait();

    worker.addPipeline (&b);
    worker.addPipeline (&b); // registered once
    worker.addPipeline (nullptr);
    EXPECT_EQ (worker.getNumPipelines(), 2);
    EXPECT_EQ (b.startsFromEmpty.load(), 1) << "a pipeline starts from empty when it is registered, once";
    EXPECT_TRUE (b.isRegistered());
    EXPECT_TRUE (b.callback.hasTarget());

    nextPass();
    EXPECT_EQ (a.publishes.load(), 2);
    EXPECT_EQ (b.publishes.load(), 1);

    worker.removePipeline (&a);
    nextPass();
    EXPECT_EQ (a.publishes.load(), 2);
    EXPECT_EQ (b.publishes.load(), 2);
    EXPECT_TRUE (a.isRegistered()); // removal keeps the flag and the callback
    EXPECT_TRUE (a.callback.hasTarget());

    worker.removeAllPipelines();
    EXPECT_FALSE (b.isRegistered());
    EXPECT_FALSE (b.callback.hasTarget());
    EXPECT_EQ (worker.getNumPipelines(), 0);
    EXPECT_EQ (nextPass(), MWorkerWait::noTimeout);
    EXPECT_EQ (b.publishes.load(), 2);

    worker.addPipeline (&a);
    EXPECT_EQ (a.startsFromEmpty.load(), 2) << "and again whenever it is registered again";
    nextPass();
    EXPECT_EQ (a.publishes.load(), 3);
}

TEST_F (MWorkerThreadThreaded, StopsWithinItsTimeOutWhateverItWaitsFor)
{
    worker.setEnabled (true);
    worker.addPipeline (&a);
    EXPECT_EQ (firstWait(), 20);
    EXPECT_TRUE (worker.stop());
    EXPECT_FALSE (worker.isThreadRunning());

    MWorkerThread<2> idle (clock, &steps);
    idle.setEnabled (true);
    idle.wake();
    EXPECT_EQ (steps.awaitWait (waits + 1), MWorkerWait::noTimeout);
    EXPECT_TRUE (idle.stop());
    EXPECT_FALSE (idle.isThreadRunning());
}

TEST (MWorkerThreadStressThreaded, SwitchingOffAndRemovingWaitUntilThePassHasLeftThePipelines)
{
    CountingPipeline p, q;
    p.endlessFrames = q.endlessFrames = true;
    p.endlessReported = q.endlessReported = 2;
    p.spinPerFrame = q.spinPerFrame = 20;

    MWorkerThread<2> worker;
    worker.setEnabled (true);
    worker.addPipeline (&p);

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        while (! stop.load())
        {
            p.callback(); // as a push would
            std::this_thread::yield();
        }
    });

    for (int i = 0; i < 300; ++i)
    {
        // What a processor's prepareToPlay does around preparing its pipelines.
        worker.setEnabled (false);
        p.prepareAsOwner();
        worker.setEnabled (true);
        worker.wake();

        // What the mask update does while the worker runs.
        worker.addPipeline (&q);
        worker.removePipeline (&q);
        q.prepareAsOwner();
    }

    // The worker gets its turn whenever the scheduler gives it one: wait for a pass to have run, so
    // that the run shows the worker working, however loaded the machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60); // bounds a failing run only
    while (p.publishes.load() == 0 && std::chrono::steady_clock::now() < deadline)
    {
        worker.wake();
        std::this_thread::yield();
    }

    stop = true;
    audio.join();
    EXPECT_TRUE (worker.stop());

    EXPECT_EQ (p.overlaps.load(), 0);
    EXPECT_EQ (q.overlaps.load(), 0);
    EXPECT_GT (p.publishes.load(), 0);
}

TEST (SemaphoreWorkerWaitThreaded, SignalsWakeTheWaiterAndCoalesce)
{
    SemaphoreWorkerWait wait;

    // Signals given while nobody waits count as one.
    wait.signal();
    wait.signal();
    wait.signal();
    EXPECT_TRUE (wait.wait (MWorkerWait::noTimeout));
    EXPECT_FALSE (wait.wait (0));

    // A waiter blocked without time-out is woken by a signal from another thread.
    auto waiter = std::async (std::launch::async, [&] { return wait.wait (MWorkerWait::noTimeout); });
    wait.signal();
    ASSERT_EQ (waiter.wait_for (std::chrono::seconds (20)), std::future_status::ready); // bounds a failing run only
    EXPECT_TRUE (waiter.get());
    EXPECT_FALSE (wait.wait (0));
}

} // namespace
