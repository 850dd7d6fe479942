#include "framework/metering/MPipeline_LEVEL.h"
#include "framework/metering/MWorkerThread.h"
#include "tests/framework/metering/TestSignals.h"
#include "tests/framework/metering/WorkerTestDoubles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace juce::qs::dsp_meter;
namespace sig = qs::test::signals;

constexpr double levelMeterRenderRate = 48000.0;
constexpr int levelMeterRenderSeconds = 12;

/** Twelve seconds of stereo noise whose level steps every 0.37 s, with one short peak per channel
    late in the programme (when a capture that drops audio has long been overrun). */
juce::AudioBuffer<float> levelRenderProgramme()
{
    const auto length = static_cast<int> (levelMeterRenderRate) * levelMeterRenderSeconds;
    const auto noise = sig::noise (length, 1.0, 2024);
    juce::AudioBuffer<float> buffer (2, length);

    for (int i = 0; i < length; ++i)
    {
        const auto segment = static_cast<int> (i / (0.37 * levelMeterRenderRate));
        const auto gain = 0.05f + 0.08f * static_cast<float> (segment % 5);
        const auto n = static_cast<size_t> (i);
        buffer.setSample (0, i, gain * noise[n]);
        buffer.setSample (1, i, gain * noise[(n + 777) % noise.size()]);
    }

    for (int i = 0; i < 10; ++i)
    {
        buffer.setSample (0, static_cast<int> (9.5 * levelMeterRenderRate) + i, 0.95f);
        buffer.setSample (1, static_cast<int> (10.2 * levelMeterRenderRate) + i, -0.98f);
    }

    return buffer;
}

struct RenderResult
{
    MData_LEVEL published;     // the newest record after the render
    MData_LEVEL lastFrame;     // the engine's record of the last hop
    int recordsLeftInCapture;
};

/** Renders the programme through a level pipeline prepared for `blockSize` and a real worker thread,
    in blocks of `blockSize`. The worker passes once every `blocksPerPass` blocks and never otherwise
    (its waits are released by the test), and the clock advances `secondsPerBlock` per block: real
    time for playback, next to nothing for a render as fast as the CPU goes. */
RenderResult render (const juce::AudioBuffer<float>& audio, int blockSize, int blocksPerPass, double secondsPerBlock)
{
    qs::platform::ManualEngineClock clock;
    qs::test::StepWait steps;
    MPipeline_LEVEL<2> pipeline (clock);
    MWorkerThread<2> worker (clock, &steps);

    pipeline.prepare (levelMeterRenderRate, blockSize, 2);
    worker.setEnabled (true);
    worker.addPipeline (&pipeline);
    auto waits = 1;
    EXPECT_EQ (steps.awaitWait (waits), 20);

    for (int start = 0, block = 1; start < audio.getNumSamples(); start += blockSize, ++block)
    {
        const auto n = std::min (blockSize, audio.getNumSamples() - start);
        const juce::AudioBuffer<float> view (const_cast<float* const*> (audio.getArrayOfReadPointers()), 2, start, n);
        pipeline.capture().push (view);
        clock.advance (secondsPerBlock);

        if (block % blocksPerPass == 0 || start + n == audio.getNumSamples())
        {
            steps.releaseOne();
            EXPECT_NE (steps.awaitWait (++waits), -2);
        }
    }

    // The worker is parked in its wait now; what it wrote is visible through the wait's lock.
    RenderResult result;
    pipeline.readForCallingThread (result.published);
    result.lastFrame = pipeline.engine().getCurrentRecord();
    result.recordsLeftInCapture = pipeline.hopsWaiting();
    return result;
}

TEST (LevelMeterRenderThreaded, ARenderIn8192SampleBlocksAsFastAsTheCpuGoesMeasuresLikePlayback)
{
    const auto audio = levelRenderProgramme();

    const auto playback = render (audio, 64, 1, 64 / levelMeterRenderRate);
    const auto fastRender = render (audio, 8192, 1, 0.0005);
    const auto laggingRender = render (audio, 8192, 2, 0.0005); // the worker one block behind

    // Both short peaks were measured ...
    EXPECT_NEAR (playback.published.max[0], 20.0 * std::log10 (0.95), 1.0e-4);
    EXPECT_NEAR (playback.published.max[1], 20.0 * std::log10 (0.98), 1.0e-4);

    for (const auto* r : { &fastRender, &laggingRender })
    {
        // ... in every render, and every sample went through the hops in the same order.
        EXPECT_EQ (r->published.max, playback.published.max);
        EXPECT_EQ (r->published.clip, playback.published.clip);
        EXPECT_EQ (r->lastFrame, playback.lastFrame);
        EXPECT_EQ (r->recordsLeftInCapture, playback.recordsLeftInCapture);
    }
}

/** Pushes `audio` in `blockSize` blocks through `worker.pushWithoutLoss`, back to back. */
void pushWithoutLoss (MWorkerThread<2>& worker, MPipeline_LEVEL<2>& pipeline, const juce::AudioBuffer<float>& audio, int blockSize)
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto n = std::min (blockSize, audio.getNumSamples() - start);
        worker.pushWithoutLoss (pipeline, juce::AudioBuffer<float> (const_cast<float* const*> (audio.getArrayOfReadPointers()), 2, start, n));
    }
}

TEST (LevelMeterRenderThreaded, AnOfflineRenderThatOutrunsARealWorkerWaitsForItAndMeasuresLikePlayback)
{
    const auto audio = levelRenderProgramme();
    const auto playback = render (audio, 64, 1, 64 / levelMeterRenderRate);

    // A real worker on its own waits; the render pushes as fast as it can, in blocks larger than a
    // frame, and waits only where a capture is full.
    qs::platform::ManualEngineClock clock;
    MPipeline_LEVEL<2> pipeline (clock);
    MWorkerThread<2> worker (clock);
    pipeline.prepare (levelMeterRenderRate, 16384, 2);
    worker.setEnabled (true);
    worker.addPipeline (&pipeline);

    pushWithoutLoss (worker, pipeline, audio, 16384);

    // The worker takes every record, then a whole pass publishes after the last of them.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return pipeline.hopsWaiting() == 0; }));
    const auto passes = worker.getPassesCompleted();
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return worker.getPassesCompleted() >= passes + 2; }));

    MData_LEVEL published;
    pipeline.readForCallingThread (published);
    EXPECT_EQ (published.max, playback.published.max);
    EXPECT_EQ (published.clip, playback.published.clip);
    EXPECT_EQ (pipeline.hopsWaiting(), playback.recordsLeftInCapture);
    EXPECT_TRUE (worker.stop());
    EXPECT_EQ (pipeline.engine().getCurrentRecord(), playback.lastFrame);
}

TEST (LevelMeterRenderThreaded, AnOfflinePushThatNoPassWillEmptyDropsWhatDoesNotFitAndReturns)
{
    const auto audio = levelRenderProgramme();

    struct Case
    {
        const char* name;
        bool registered, enabled;
    };

    for (const auto& c : { Case { "not registered", false, true }, Case { "switched off", true, false } })
    {
        qs::platform::ManualEngineClock clock;
        MPipeline_LEVEL<2> pipeline (clock);
        MWorkerThread<2> worker (clock);
        pipeline.prepare (levelMeterRenderRate, 1024, 2);
        worker.setEnabled (true);
        worker.wake();

        if (c.registered)
            worker.addPipeline (&pipeline);

        worker.setEnabled (c.enabled);

        // Far more than the capture holds, in one block: the rest goes as in real time (a gap record).
        pushWithoutLoss (worker, pipeline, audio, audio.getNumSamples());
        EXPECT_EQ (pipeline.capture().getNumReady(), pipeline.capture().getCapacity()) << c.name;
    }
}

} // namespace
