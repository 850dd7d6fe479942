#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace juce::qs::dsp_meter
{

/** Peak, energy and RMS of a run of samples, and their conversion to dB within the needle meters'
    range. Allocation-free; any thread. */
struct FrameMeasures
{
    /** The magnitude range the needle meters show: -180 to +180 dB. */
    static constexpr float minimumMagnitude = 9.999993e-10f;
    static constexpr float maximumMagnitude = 1.0000008e9f;

    /** Largest magnitude of `n` samples (0 for none); NaN samples drop out of the comparison. */
    static float peak (const float* samples, int n) noexcept
    {
        auto result = 0.0f;

        for (int i = 0; i < n; ++i)
            result = std::max (result, std::abs (samples[i]));

        return result;
    }

    /** Sum of squares of `n` samples (0 for none): eight single-precision partial sums keep the loop
        vectorisable, and they are added up in double precision. NaN and infinities carry through. */
    static double energy (const float* samples, int n) noexcept
    {
        float partial[8] = {};
        int i = 0;

        for (; i + 8 <= n; i += 8)
            for (int k = 0; k < 8; ++k)
                partial[k] += samples[i + k] * samples[i + k];

        auto sum = 0.0;

        for (; i < n; ++i)
            sum += static_cast<double> (samples[i]) * samples[i];

        for (const auto p : partial)
            sum += p;

        return sum;
    }

    /** Root mean square of `n` samples (0 for none). Eight partial sums keep the loop vectorisable. */
    static float rms (const float* samples, int n) noexcept
    {
        if (n <= 0)
            return 0.0f;

        float partial[8] = {};
        int i = 0;

        for (; i + 8 <= n; i += 8)
            for (int k = 0; k < 8; ++k)
                partial[k] += samples[i + k] * samples[i + k];

        auto sum = 0.0;

        for (; i < n; ++i)
            sum += static_cast<double> (samples[i]) * samples[i];

        for (const auto p : partial)
            sum += p;

        return static_cast<float> (std::sqrt (sum / n));
    }

    /** Channel `channel` of a frame as the needle meters read it: the RMS over the whole frame and
        the peak of its newest `numNew` samples, both in dB. A channel that the frame lacks (a
        one-channel layout) and a frame marked silent read as silence. */
    struct ChannelLevels
    {
        float rmsDb, peakDb;
    };

    static ChannelLevels measureChannel (const juce::AudioBuffer<float>& frame, int channel, int numNew) noexcept
    {
        const auto length = frame.getNumSamples();
        numNew = std::clamp (numNew, 0, length);
        auto rmsValue = 0.0f, peakValue = 0.0f;

        if (channel < frame.getNumChannels() && ! frame.hasBeenCleared())
        {
            const auto* samples = frame.getReadPointer (channel);
            rmsValue = rms (samples, length);
            peakValue = peak (samples + (length - numNew), numNew);
        }

        return { toDb (rmsValue), toDb (peakValue) };
    }

    /** 20 × log10 of `magnitude` kept within the range above; NaN reads as silence. */
    static float toDb (float magnitude) noexcept
    {
        const auto m = magnitude >= minimumMagnitude ? std::min (magnitude, maximumMagnitude) : minimumMagnitude;
        return 20.0f * std::log10 (m);
    }
};

} // namespace juce::qs::dsp_meter
