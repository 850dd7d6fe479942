// A pipeline that is registered with the worker starts from empty: nothing of the audio it held from
// before (in its capture, its frames, its engine's windows) enters what it measures afterwards.

#include "framework/metering/MPipeline_LUFS.h"
#include "framework/metering/MWorkerThread.h"
#include "tests/framework/metering/PipelineDriver.h"
#include "tests/framework/metering/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using namespace juce::qs::dsp_meter;
namespace sig = qs::test::signals;

constexpr double pipelineRestartRate = 48000.0;
constexpr int pipelineRestartBlockSize = 1024;
using LufsPipeline = MPipeline_LUFS<2>;

/** `seconds` of a 997 Hz tone at `amplitude` on both channels. */
juce::AudioBuffer<float> restartTone (double seconds, double amplitude)
{
    return sig::toBuffer (sig::sine (997.0, pipelineRestartRate, static_cast<int> (seconds * pipelineRestartRate), amplitude), 2);
}

/** What a loudness pipeline measured of the audio it received after a (re-)registration. */
struct Measured
{
    std::vector<std::pair<float, float>> windows; // momentary and short-term after each hop
    MData_LUFS last;
};

/** The worker's owner registers the pipeline and the test runs the worker's side itself (the worker is
    switched off, so it never runs a pass). */
struct LufsRig
{
    LufsRig()
    {
        pipeline.prepare (pipelineRestartRate, pipelineRestartBlockSize, 2);
        worker.addPipeline (&pipeline);
        pipeline.engine().setRequestedPlayState (lufs::LufsPlayState::PLAYING);
    }

    Measured measure (const juce::AudioBuffer<float>& audio)
    {
        Measured m;
        driver.afterEachHop = [&]
        {
            const auto& current = pipeline.engine().getCurrentRecord();
            m.windows.emplace_back (current.momentary, current.shortTerm);
        };
        driver.feed (audio);
        driver.afterEachHop = {};
        pipeline.readForCallingThread (m.last);
        return m;
    }

    qs::platform::ManualEngineClock clock { 1000.0 };
    LufsPipeline pipeline { clock };
    MWorkerThread<2> worker { clock };
    qs::test::PipelineDriver<LufsPipeline> driver { pipeline, clock, pipelineRestartRate };
};

/** A measurement that runs through a switch away from this pipeline and back: loud audio, removal,
    optionally louder audio that the audio thread still pushed before it learnt of the switch, then
    registration again and the audio after the switch. */
Measured measureAcrossASwitch (bool audioArrivesWhileRemoved)
{
    LufsRig rig;
    rig.measure (restartTone (4.0, 0.5));
    rig.worker.removePipeline (&rig.pipeline);

    if (audioArrivesWhileRemoved)
    {
        const auto late = restartTone (0.3, 0.9);

        for (int start = 0; start + pipelineRestartBlockSize <= late.getNumSamples(); start += pipelineRestartBlockSize)
            rig.pipeline.capture().push (juce::AudioBuffer<float> (const_cast<float* const*> (late.getArrayOfReadPointers()), 2, start, pipelineRestartBlockSize));
    }

    rig.worker.addPipeline (&rig.pipeline);
    return rig.measure (restartTone (4.0, 0.03));
}

TEST (PipelineRestart, ALoudnessPipelineRegisteredAgainMeasuresOnlyTheAudioThatFollows)
{
    const auto withLateAudio = measureAcrossASwitch (true);
    const auto without = measureAcrossASwitch (false);

    // The audio left in the capture from before the switch is not measured ...
    EXPECT_EQ (withLateAudio.last.integrated, without.last.integrated);
    EXPECT_EQ (withLateAudio.last.momentaryMax, without.last.momentaryMax);
    EXPECT_EQ (withLateAudio.last.truePeakMax, without.last.truePeakMax);
    EXPECT_NEAR (withLateAudio.last.truePeakMax, -6.02f, 0.1f);

    // ... and the windows after the switch fill from silence, as those of a pipeline that never
    // measured anything before.
    LufsRig fresh;
    const auto reference = fresh.measure (restartTone (4.0, 0.03));
    ASSERT_EQ (withLateAudio.windows.size(), reference.windows.size());
    EXPECT_EQ (withLateAudio.windows, reference.windows);
    EXPECT_EQ (without.windows, reference.windows);

    // The measurement itself went on: the loud audio before the switch is in the integrated value.
    EXPECT_GT (without.last.integrated, reference.last.integrated + 10.0f);
}

TEST (PipelineRestartThreaded, RegisteringWhileTheAudioThreadPushesIsRaceFree)
{
    LufsPipeline pipeline;
    MWorkerThread<2> worker;
    pipeline.prepare (pipelineRestartRate, 64, 2);
    worker.setEnabled (true);

    const auto block = restartTone (64 / pipelineRestartRate, 0.5);
    std::atomic<bool> stop { false };

    std::thread audio ([&]
    {
        while (! stop.load())
            pipeline.capture().push (block);
    });

    // What the mask update does while the audio thread keeps pushing and the worker runs.
    for (int i = 0; i < 300; ++i)
    {
        worker.addPipeline (&pipeline);
        std::this_thread::yield();
        worker.removePipeline (&pipeline);
    }

    stop = true;
    audio.join();
    EXPECT_TRUE (worker.stop());
    EXPECT_EQ (worker.getNumPipelines(), 0);
}

} // namespace
