// A pipeline that is registered with the worker starts from empty: nothing of the audio it held from
// before (in its capture, its frames, its engine's windows) enters what it measures afterwards.

#include "framework/metering/MPipeline_LUFS.h"
#include "framework/metering/MWorkerThread.h"
#include "tests/framework/metering/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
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

    /** Pushes `audio` in blocks; after each, the worker's side takes every record (by hand, to see
        the hops of the shown grid) and publishes. */
    Measured measure (const juce::AudioBuffer<float>& audio)
    {
        Measured m;

        for (int start = 0; start + pipelineRestartBlockSize <= audio.getNumSamples(); start += pipelineRestartBlockSize)
        {
            pipeline.capture().push (juce::AudioBuffer<float> (const_cast<float* const*> (audio.getArrayOfReadPointers()), 2, start, pipelineRestartBlockSize));

            for (LufsHop r; pipeline.capture().pop (r);)
            {
                pipeline.engine().processHop (r);

                if (r.kind == LufsHop::Kind::shown)
                    m.windows.emplace_back (pipeline.engine().getCurrentRecord().momentary, pipeline.engine().getCurrentRecord().shortTerm);
            }

            clock.advance (pipelineRestartBlockSize / pipelineRestartRate);
            pipeline.publish (pipelineRestartBlockSize / pipelineRestartRate);
        }

        pipeline.readForCallingThread (m.last);
        return m;
    }

    qs::platform::ManualEngineClock clock { 1000.0 };
    LufsPipeline pipeline { clock };
    MWorkerThread<2> worker { clock };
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

TEST (PipelineRestart, AMeasurementPausedOrEndedKeepsItsFullTimeWhenItsPipelineLeavesAndJoinsAgain)
{
    // 0.25 s in blocks of 1024: 11 blocks timed, the last hop in progress when the user stops.
    const auto timedMs = 11 * pipelineRestartBlockSize * 1000.0 / pipelineRestartRate;

    for (const auto stop : { lufs::LufsPlayState::PAUSED, lufs::LufsPlayState::STOPPED })
    {
        SCOPED_TRACE (stop == lufs::LufsPlayState::PAUSED ? "paused" : "ended");
        LufsRig rig;
        rig.measure (restartTone (0.25, 0.5));
        rig.pipeline.engine().setRequestedPlayState (stop);

        // Nobody watches it for a while, then a screen shows it again, twice.
        for (int i = 0; i < 2; ++i)
        {
            rig.worker.removePipeline (&rig.pipeline);
            rig.worker.addPipeline (&rig.pipeline);
        }

        const auto after = rig.measure (restartTone (0.3, 0.5));
        EXPECT_NEAR (after.last.measuredTime, timedMs, 0.01);
    }
}

//==================================================================================================
// A loudness pipeline that starts again in the middle of a steady tone reads the tone's true peak:
// nothing of the audio before the restart, and no ringing of the oversampling filter from silence
// that never was, enters a reading.

/** A loudness pipeline fed with one endless -12 dBFS 997 Hz tone (true peak -12 dBTP) in blocks of
    one size, the worker's side run by the test after every block, every true-peak reading kept. The
    tone fades in over its first 10 ms: it starts from the silence before the prepare without a
    step, which would really overshoot. */
struct TruePeakRestartRig
{
    static constexpr double amplitude = 0.25118864315095796; // -12 dBFS
    static constexpr double fadeInSeconds = 0.01;

    TruePeakRestartRig (double sampleRate, int blockSize) : rate (sampleRate), block (2, blockSize)
    {
        pipeline.prepare (rate, blockSize, 2);
        worker.addPipeline (&pipeline);
    }

    /** The tone's next `seconds` pass by unmeasured: the pipeline is not fed. */
    void skip (double seconds) { position += static_cast<std::int64_t> (seconds * rate); }

    /** The same, the audio thread telling the capture of each block it does not push. */
    void skipBlocks (double seconds)
    {
        if (toneStart < 0)
            toneStart = position;

        for (auto left = static_cast<std::int64_t> (seconds * rate); left > 0; left -= block.getNumSamples())
            pipeline.lufsAudioCapture().skipBlock();

        skip (seconds);
    }

    /** The audio thread pushes the tone's next `seconds`; after each block the worker takes every
        waiting hop and publishes, and every true peak it shows is kept. Returns the highest true peak
        of the frames of these seconds. */
    double play (double seconds)
    {
        auto highestFrame = -200.0;

        for (auto left = static_cast<std::int64_t> (seconds * rate); left > 0;)
        {
            const auto n = static_cast<int> (std::min<std::int64_t> (left, block.getNumSamples()));
            juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), 2, n);

            if (toneStart < 0)
                toneStart = position;

            for (int i = 0; i < n; ++i)
            {
                const auto fade = std::min (1.0, static_cast<double> (position + i - toneStart) / (fadeInSeconds * rate));
                const auto gain = 0.5 - 0.5 * std::cos (sig::twoPi * 0.5 * fade);
                const auto v = static_cast<float> (gain * amplitude * std::sin (sig::twoPi * 997.0 * static_cast<double> (position + i) / rate));
                part.getWritePointer (0)[i] = v;
                part.getWritePointer (1)[i] = -v;
            }

            pipeline.capture().push (part);
            position += n;
            left -= n;

            for (auto hops = pipeline.hopsWaiting(); hops > 0 && pipeline.frameReady(); --hops)
            {
                pipeline.processFrame();
                highestFrame = std::max (highestFrame, pipeline.engine().getCurrentRecord().truePeak);
            }

            clock.advance (n / rate);
            pipeline.publish (n / rate);

            MData_LUFS shown;
            pipeline.readForCallingThread (shown);
            highestShown = std::max ({ highestShown, shown.truePeak, static_cast<double> (shown.truePeakMax) });
        }

        frameTruePeak = std::max (frameTruePeak, highestFrame);
        return highestFrame;
    }

    double rate;
    juce::AudioBuffer<float> block;
    std::int64_t position = 0;
    std::int64_t toneStart = -1; // where the tone starts fading in: the first sample played or skipped
    double frameTruePeak = -200.0; // the highest true peak of a frame (the engine's raw value) since the rig was made
    double highestShown = -200.0;  // the highest true peak or maximum a reader saw
    qs::platform::ManualEngineClock clock { 1000.0 };
    LufsPipeline pipeline { clock };
    MWorkerThread<2> worker { clock };
};

class PipelineRestartTruePeak : public ::testing::TestWithParam<std::tuple<double, int>>
{
};

TEST_P (PipelineRestartTruePeak, NeverReadsAboveTheTonesTruePeak)
{
    const auto [rate, blockSize] = GetParam();

    struct Restart
    {
        const char* what;
        std::function<double (TruePeakRestartRig&)> run; // from the rig's position; the highest frame after the restart
    };

    const Restart restarts[] {
        { "a gap", [] (TruePeakRestartRig& rig)
          {
              rig.play (0.3);
              rig.worker.removePipeline (&rig.pipeline); // routed elsewhere: the audio thread stops feeding it
              rig.skip (0.75);
              rig.worker.addPipeline (&rig.pipeline);
              return rig.play (0.3);
          } },
        { "blocks skipped", [] (TruePeakRestartRig& rig)
          {
              // The owner skips the blocks nobody wants measured; the pipeline stays registered.
              rig.play (0.3);
              rig.skipBlocks (0.75);
              return rig.play (0.3);
          } },
        { "blocks skipped straight after the prepare", [] (TruePeakRestartRig& rig)
          {
              // Nothing was pushed since the prepare, but the audio went on.
              rig.skipBlocks (0.75);
              return rig.play (0.3);
          } },
    };

    // The tone restarts at eight points of its cycle, at the crests too, where a filter that starts
    // from silence overshoots most.
    constexpr int phases = 8;
    const auto samplesPerCycle = rate / 997.0;

    for (const auto& restart : restarts)
    {
        for (int p = 0; p < phases; ++p)
        {
            TruePeakRestartRig rig (rate, blockSize);
            rig.skip (p * samplesPerCycle / phases / rate);
            const auto afterRestart = restart.run (rig);

            EXPECT_LE (rig.highestShown, -11.95) << restart.what << ", phase " << p;
            EXPECT_LE (rig.frameTruePeak, -11.95) << restart.what << ", phase " << p;
            EXPECT_GE (afterRestart, -12.1) << restart.what << ", phase " << p; // and it does read the tone
        }
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, PipelineRestartTruePeak,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 96000.0, 192000.0), ::testing::Values (1, 7, 441, 16384)),
                          [] (const auto& info)
                          {
                              return std::to_string (static_cast<int> (std::get<0> (info.param))) + "Hz_" + std::to_string (std::get<1> (info.param));
                          });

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

// A host's new block size while nobody watches a paused measurement (its pipeline out of the worker,
// records of the audio after the pause still waiting): what the prepare hands out holds the time of
// the hop in progress too, as every publish does.
TEST (PipelineRestart, APausedMeasurementThatNobodyWatchesKeepsItsFullTimeAcrossANewBlockSize)
{
    const auto timedMs = 11 * pipelineRestartBlockSize * 1000.0 / pipelineRestartRate;
    LufsRig rig;
    rig.measure (restartTone (0.25, 0.5));
    rig.pipeline.engine().setRequestedPlayState (lufs::LufsPlayState::PAUSED);

    const auto paused = restartTone (0.25, 0.5);

    for (int start = 0; start + pipelineRestartBlockSize <= paused.getNumSamples(); start += pipelineRestartBlockSize)
        rig.pipeline.capture().push (juce::AudioBuffer<float> (const_cast<float* const*> (paused.getArrayOfReadPointers()), 2, start, pipelineRestartBlockSize));

    rig.worker.removePipeline (&rig.pipeline);
    rig.pipeline.prepare (pipelineRestartRate, 800, 2);

    MData_LUFS out;
    rig.pipeline.engine().readNewest ([&out] (const MData_LUFS& newest, double) { out = newest; });
    EXPECT_NEAR (out.measuredTime, timedMs, 0.01);

    rig.worker.addPipeline (&rig.pipeline);
    EXPECT_NEAR (rig.measure (restartTone (0.1, 0.5)).last.measuredTime, timedMs, 0.01);
}
