#pragma once

#include "tests/framework/metering/TestSignals.h"

#include <cmath>
#include <cstdint>
#include <vector>

/** The K-meter's live test signals: a 1 kHz sine and pink noise, both at -20 dBFS (the sine's peak,
    the noise's RMS), deterministic. */
namespace qs::test::kmeter
{

enum class Signal
{
    sine1k,
    pinkNoise
};

inline const char* nameOf (Signal s) { return s == Signal::sine1k ? "1 kHz sine" : "pink noise"; }

/** Pink noise of `rmsDbfs` RMS: seeded white noise through a fixed three-pole pink filter (-3 dB per
    octave within 1 % over the audio band), scaled to the RMS over the whole stretch. */
inline std::vector<float> pinkNoise (int numSamples, double rmsDbfs, std::uint32_t seed = 2026)
{
    const auto white = signals::noise (numSamples, 1.0, seed);
    std::vector<float> pink (white.size());
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, energy = 0.0;

    for (size_t i = 0; i < white.size(); ++i)
    {
        const auto w = static_cast<double> (white[i]);
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        const auto p = b0 + b1 + b2 + w * 0.1848;
        pink[i] = static_cast<float> (p);
        energy += p * p;
    }

    const auto gain = std::pow (10.0, rmsDbfs / 20.0) / std::sqrt (energy / std::max (1, numSamples));

    for (auto& s : pink)
        s = static_cast<float> (s * gain);

    return pink;
}

/** `numSamples` of the signal at -20 dBFS. */
inline std::vector<float> minus20Dbfs (Signal s, int numSamples, double sampleRate)
{
    return s == Signal::sine1k ? signals::sine (1000.0, sampleRate, numSamples, 0.1) : pinkNoise (numSamples, -20.0);
}

} // namespace qs::test::kmeter
