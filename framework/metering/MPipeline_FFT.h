#pragma once

#include "framework/metering/AudioCapture.h"
#include "framework/metering/MData_FFT.h"
#include "framework/metering/MEngine_FFT.h"
#include "framework/metering/MFramePipeline.h"
#include "framework/metering/OverlapFrameProvider.h"

#include <algorithm>

namespace juce::qs::dsp_meter
{

/** The spectrum meter's pipeline: a raw capture, frames of 2^12 = 4096 samples that overlap by half
    (a hop of 2048), and MEngine_FFT. See MPipeline for the threads, MFramePipeline for a late worker. */
template <int NumChannels>
class MPipeline_FFT final : public MFramePipeline<NumChannels, MData_FFT>
{
public:
    static constexpr int fftOrder = 12;
    static constexpr int overlapExponent = 1;

    explicit MPipeline_FFT (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : spectrumEngine (clock)
    {
    }

    /** Owner thread, worker switched off. Allocates. */
    void prepare (double sampleRate, int blockSize, int channels) override
    {
        preparedSampleRate = sampleRate;
        preparedBlockSize = blockSize;
        preparedChannels = channels;

        const auto frameLength = 1 << fftOrder;
        provider.prepare (sampleRate, frameLength, channels);
        const auto hop = std::max (0, provider.getHopLength());
        const auto kindSize = std::max (blockSize, hop) * (1 << overlapExponent);
        audioCapture.prepare (std::max (kindSize, captureSizeFor (blockSize, provider.getFrameLength())), channels, std::max (1, blockSize));
        spectrumEngine.prepare (sampleRate, frameLength, channels);
        spectrumEngine.resetResultRing();
    }

    AudioCapture& capture() noexcept override { return audioCapture; }
    OverlapFrameProvider& frameProvider() noexcept override { return provider; }
    MEngine_FFT<NumChannels>& engine() noexcept override { return spectrumEngine; }

    /** The values of the last prepare (-1 before the first). */
    double getPreparedSampleRate() const noexcept { return preparedSampleRate; }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }
    int getPreparedChannels() const noexcept { return preparedChannels; }

private:
    AudioCapture audioCapture;
    OverlapFrameProvider provider { -1.0, -1.0, overlapExponent };
    MEngine_FFT<NumChannels> spectrumEngine;
    double preparedSampleRate = -1.0; // owner thread
    int preparedBlockSize = -1, preparedChannels = -1;
};

} // namespace juce::qs::dsp_meter
