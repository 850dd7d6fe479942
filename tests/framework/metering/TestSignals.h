#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

/** Small signal generators shared by the metering tests. All deterministic. */
namespace qs::test::signals
{

constexpr double twoPi = 6.283185307179586476925286766559;

/** `numSamples` of a sine of `amplitude` at `frequencyHz`, starting at phase 0. */
inline std::vector<float> sine (double frequencyHz, double sampleRate, int numSamples, double amplitude = 1.0)
{
    std::vector<float> out (static_cast<size_t> (numSamples));

    for (int i = 0; i < numSamples; ++i)
        out[static_cast<size_t> (i)] = static_cast<float> (amplitude * std::sin (twoPi * frequencyHz * i / sampleRate));

    return out;
}

/** Uniform noise in [-amplitude, amplitude] from a fixed seed. */
inline std::vector<float> noise (int numSamples, double amplitude, std::uint32_t seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (static_cast<float> (-amplitude), static_cast<float> (amplitude));
    std::vector<float> out (static_cast<size_t> (numSamples));

    for (auto& s : out)
        s = dist (rng);

    return out;
}

/** Pink noise (power falling 3 dB per octave) from a fixed seed: white noise through Paul Kellet's
    economy filter, scaled so that the samples stay within about ±`amplitude`. */
inline std::vector<float> pinkNoise (int numSamples, double amplitude, std::uint32_t seed)
{
    const auto white = noise (numSamples, 1.0, seed);
    std::vector<float> out (static_cast<size_t> (numSamples));
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;

    for (size_t i = 0; i < out.size(); ++i)
    {
        const double w = white[i];
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        out[i] = static_cast<float> (amplitude * (b0 + b1 + b2 + w * 0.1848) / 3.5);
    }

    return out;
}

/** A buffer with `mono` on each of its `channels` channels. */
inline juce::AudioBuffer<float> toBuffer (const std::vector<float>& mono, int channels)
{
    juce::AudioBuffer<float> buffer (channels, static_cast<int> (mono.size()));

    for (int c = 0; c < channels; ++c)
        buffer.copyFrom (c, 0, mono.data(), static_cast<int> (mono.size()));

    return buffer;
}

/** Sample n of channel c of the test ramp: unique per sample and channel, exact in float. */
inline float rampValue (std::int64_t n, int channel) noexcept
{
    return static_cast<float> ((n % 1000000) + 1 + 2000000 * channel);
}

/** Amplitude of the `frequencyHz` component of `x` over [start, start + length), by projection on a
    sine and a cosine (exact over whole periods). */
inline double toneAmplitude (const float* x, int start, int length, double frequencyHz, double sampleRate)
{
    double s = 0.0, c = 0.0;

    for (int i = start; i < start + length; ++i)
    {
        const auto phase = twoPi * frequencyHz * i / sampleRate;
        s += x[i] * std::sin (phase);
        c += x[i] * std::cos (phase);
    }

    return 2.0 * std::sqrt (s * s + c * c) / length;
}

} // namespace qs::test::signals
