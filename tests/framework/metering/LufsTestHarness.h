#pragma once

#include "framework/metering/MPipeline_LUFS.h"
#include "tests/framework/metering/MeterPipelineDriver.h"

#include <memory>
#include <utility>
#include <vector>

namespace qs::test
{

/** A loudness pipeline on a manual clock with its driver. */
struct LufsHarness
{
    using Pipeline = juce::qs::dsp_meter::MPipeline_LUFS<2>;
    using PlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

    explicit LufsHarness (double sampleRate = 48000.0, int channels = 2) : driver (pipeline, clock, sampleRate, channels) {}

    auto& engine() { return pipeline.engine(); }

    /** Pushes a tone sequence (dBFS, seconds) on every channel, starting now. */
    void tones (std::vector<std::pair<double, double>> segments, double frequencyHz = 1000.0, double phase = 0.0,
                double fadeInSeconds = 0.0, const std::function<void()>& afterPublish = {})
    {
        ToneSequence t { frequencyHz, std::move (segments), phase, fadeInSeconds };
        const auto rate = driver.sampleRate;
        const auto start = driver.position; // the sequence starts with this call
        driver.run (driver.samplesFor (t.totalSeconds()),
                    [&t, rate, start] (juce::AudioBuffer<float>& b, std::int64_t first) { t.fill (b, first - start, rate); },
                    afterPublish);
    }

    /** Sets the requested play state and publishes once so that the worker applies it. */
    void requestPlayState (PlayState s, double seconds = 0.01)
    {
        engine().setRequestedPlayState (s);
        driver.idlePublish (seconds);
    }

    juce::qs::dsp_meter::MData_LUFS read() { return driver.read(); }

    qs::platform::ManualEngineClock clock { 1000.0 };
    Pipeline pipeline { clock };
    MeterPipelineDriver<Pipeline> driver;
};

} // namespace qs::test
