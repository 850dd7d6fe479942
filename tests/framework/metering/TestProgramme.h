#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

/** Synthetic programme-like material for loudness tests and benchmarks. Deterministic per seed. */
namespace qs::test::signals
{

/** Stereo material of `seconds`, made of segments of 1.5 to 8 s, each one of:
    - band-limited noise (a resonant band-pass on independent noise per channel, partly shared so the
      channels correlate) at -40 to -14 dB RMS;
    - a mix of three tones from 40 Hz to 14 kHz whose level glides between two values from -40 to
      -8 dBFS (for each tone's peak);
    - near-silence (noise at -75 to -60 dB), which the gates must drop;
    - a burst of 0.1 to 0.6 s of a tone near a quarter of the sample rate at up to +1 dBFS peak,
      whose peaks fall between the samples.
    Segments join without clicks on a short cross-fade. */
inline juce::AudioBuffer<float> programme (double sampleRate, double seconds, std::uint32_t seed)
{
    const auto total = static_cast<int> (std::llround (seconds * sampleRate));
    juce::AudioBuffer<float> out (2, total);
    out.clear();

    std::mt19937 rng (seed);
    std::normal_distribution<double> gauss (0.0, 1.0);
    const auto uniform = [&rng] (double lo, double hi) { return std::uniform_real_distribution<double> (lo, hi) (rng); };
    const auto dbToGain = [] (double db) { return std::pow (10.0, db / 20.0); };
    const auto fade = static_cast<int> (0.01 * sampleRate);

    for (int start = 0; start < total;)
    {
        const auto kind = std::uniform_int_distribution<int> (0, 9) (rng);
        const auto length = std::min (total - start, static_cast<int> ((kind == 7 ? uniform (0.1, 0.6) : uniform (1.5, 8.0)) * sampleRate));

        // Per-segment parameters.
        const auto noiseDb = kind < 4 ? uniform (-40.0, -14.0) : uniform (-75.0, -60.0);
        const auto centre = std::exp (uniform (std::log (80.0), std::log (9000.0)));
        const auto q = uniform (0.5, 3.0);
        const auto share = uniform (0.0, 0.8);
        double freqs[3], amps[3], phases[3];

        for (int k = 0; k < 3; ++k)
        {
            freqs[k] = std::exp (uniform (std::log (40.0), std::log (14000.0)));
            amps[k] = uniform (0.2, 1.0);
            phases[k] = uniform (0.0, 6.283185307179586);
        }

        const auto fromDb = uniform (-40.0, -8.0), toDb = uniform (-40.0, -8.0);
        const auto burstFreq = sampleRate * uniform (0.22, 0.249);
        const auto burstDb = uniform (-6.0, 1.0);

        // Band-pass (constant peak gain) for the noise, one state per channel.
        const auto w0 = 6.283185307179586 * centre / sampleRate;
        const auto alpha = std::sin (w0) / (2.0 * q);
        const auto a0 = 1.0 + alpha;
        const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w0) / a0, a2 = (1.0 - alpha) / a0;
        double x1[2] {}, x2[2] {}, y1[2] {}, y2[2] {};
        // White noise through the band-pass keeps the share of its power that falls into the band's
        // noise bandwidth (about pi/2 × centre / Q); scale it back to the wanted RMS.
        const auto bandShare = std::min (1.0, 1.5707963 * centre / q / (sampleRate / 2.0));
        const auto noiseGain = dbToGain (noiseDb) / std::sqrt (bandShare);

        for (int i = 0; i < length; ++i)
        {
            const auto n = start + i;
            const auto t = n / sampleRate;
            const auto envelope = std::min ({ 1.0, (i + 1.0) / fade, (length - i) / static_cast<double> (fade) });
            const auto shared = gauss (rng);
            double v[2];

            for (int c = 0; c < 2; ++c)
            {
                if (kind < 4 || kind >= 8)
                {
                    const auto x = share * shared + (1.0 - share) * gauss (rng);
                    const auto y = b0 * x + b2 * x2[c] - a1 * y1[c] - a2 * y2[c];
                    x2[c] = x1[c];
                    x1[c] = x;
                    y2[c] = y1[c];
                    y1[c] = y;
                    v[c] = noiseGain * y;
                }
                else if (kind < 7)
                {
                    const auto level = dbToGain (fromDb + (toDb - fromDb) * i / length) / 2.0;
                    auto s = 0.0;

                    for (int k = 0; k < 3; ++k)
                        s += amps[k] * std::sin (6.283185307179586 * freqs[k] * t + phases[k] + c * 0.3 * k);

                    v[c] = level * s;
                }
                else
                {
                    v[c] = dbToGain (burstDb) * std::sin (6.283185307179586 * burstFreq * t + c * 0.7);
                }
            }

            out.setSample (0, n, static_cast<float> (envelope * v[0]));
            out.setSample (1, n, static_cast<float> (envelope * v[1]));
        }

        start += length;
    }

    return out;
}

} // namespace qs::test::signals
