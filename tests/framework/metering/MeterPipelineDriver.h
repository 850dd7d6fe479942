#pragma once

#include "platform/EngineClock.h"
#include "tests/framework/metering/TestSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace qs::test
{

/** Runs a pipeline as the audio thread and the worker would, on one thread: pushes audio in blocks of
    odd, changing sizes (or sizes of the caller's choice) into the capture, moves the clock on by each
    block's duration, lets the worker process every ready frame and publishes once per block (with
    that block's duration as elapsed). With `clockRate` below 1 the audio comes faster than real time
    (an offline render): the clock and the elapsed time are the block's duration times the rate. */
template <typename Pipeline>
class MeterPipelineDriver
{
public:
    /** Block sizes cycled through by default: odd, prime-ish, below and above a hop. */
    static constexpr std::array<int, 7> defaultBlockSizes { 441, 1013, 67, 2053, 1, 733, 4099 };
    static constexpr int maxBlockSize = 4099;

    MeterPipelineDriver (Pipeline& p, qs::platform::ManualEngineClock& c, double rate, int channels)
        : MeterPipelineDriver (p, c, rate, channels, { defaultBlockSizes.begin(), defaultBlockSizes.end() })
    {
    }

    /** The same with blocks cycling through `sizes` (each at least 1); the pipeline is prepared for
        the largest. */
    MeterPipelineDriver (Pipeline& p, qs::platform::ManualEngineClock& c, double rate, int channels, std::vector<int> sizes)
        : pipeline (p), clock (c), sampleRate (rate), numChannels (channels), blockSizes (std::move (sizes)),
          block (channels, *std::max_element (blockSizes.begin(), blockSizes.end()))
    {
        pipeline.prepare (sampleRate, block.getNumSamples(), numChannels);
    }

    /** Pushes `numSamples` produced by `fill (block, firstSample)` (which writes block.getNumSamples()
        samples of every channel), calling `afterPublish` after every publish. */
    void run (std::int64_t numSamples, const std::function<void (juce::AudioBuffer<float>&, std::int64_t)>& fill,
              const std::function<void()>& afterPublish = {})
    {
        for (std::int64_t done = 0; done < numSamples;)
        {
            const auto n = static_cast<int> (std::min<std::int64_t> (blockSizes[sizeIndex++ % blockSizes.size()], numSamples - done));
            block.setSize (numChannels, n, false, false, true);
            fill (block, position);
            pipeline.capture().push (block);
            position += n;
            done += n;

            const auto elapsed = clockRate * n / sampleRate;
            clock.advance (elapsed);

            while (pipeline.frameReady())
                pipeline.processFrame();

            pipeline.publish (elapsed);

            if (afterPublish)
                afterPublish();
        }
    }

    /** Pushes `seconds` of silence. */
    void silence (double seconds, const std::function<void()>& afterPublish = {})
    {
        run (samplesFor (seconds), [] (juce::AudioBuffer<float>& b, std::int64_t) { b.clear(); }, afterPublish);
    }

    /** One publish pass without audio, `seconds` after the previous one. */
    void idlePublish (double seconds)
    {
        clock.advance (seconds);
        pipeline.publish (seconds);
    }

    std::int64_t samplesFor (double seconds) const { return static_cast<std::int64_t> (std::llround (seconds * sampleRate)); }

    typename Pipeline::Engine::Record read()
    {
        typename Pipeline::Engine::Record r;
        pipeline.readForCallingThread (r);
        return r;
    }

    Pipeline& pipeline;
    qs::platform::ManualEngineClock& clock;
    const double sampleRate;
    const int numChannels;
    std::int64_t position = 0; // samples pushed so far
    double clockRate = 1.0;    // seconds of clock per second of audio pushed

private:
    const std::vector<int> blockSizes;
    juce::AudioBuffer<float> block;
    size_t sizeIndex = 0;
};

/** A sine tone whose level steps through segments (dBFS as peak amplitude, seconds), the same on every
    channel; continuous phase across segments. */
struct ToneSequence
{
    double frequencyHz = 1000.0;
    std::vector<std::pair<double, double>> segments; // (dBFS, seconds)
    double phaseRadians = 0.0;
    double fadeInSeconds = 0.0; // raised-cosine fade-in at the start (no step for true-peak tests)

    double totalSeconds() const
    {
        auto t = 0.0;
        for (const auto& s : segments)
            t += s.second;
        return t;
    }

    /** The amplitude at sample `n` (0 past the end). */
    double amplitudeAt (std::int64_t n, double sampleRate) const
    {
        auto start = 0.0;

        for (const auto& [db, seconds] : segments)
        {
            if (static_cast<double> (n) < std::llround ((start + seconds) * sampleRate))
                return std::pow (10.0, db / 20.0);

            start += seconds;
        }

        return 0.0;
    }

    /** Fills `block` with samples from `first` on. */
    void fill (juce::AudioBuffer<float>& block, std::int64_t first, double sampleRate) const
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto n = first + i;
            const auto t = static_cast<double> (n) / sampleRate;
            const auto fade = t < fadeInSeconds ? 0.5 - 0.5 * std::cos (signals::twoPi * 0.5 * t / fadeInSeconds) : 1.0;
            const auto v = static_cast<float> (fade * amplitudeAt (n, sampleRate)
                                               * std::sin (signals::twoPi * frequencyHz * t + phaseRadians));

            for (int c = 0; c < block.getNumChannels(); ++c)
                block.setSample (c, i, v);
        }
    }
};

} // namespace qs::test
