#pragma once

#include "framework/metering/AudioCapture.h"
#include "framework/metering/MPipeline.h"
#include "framework/metering/OverlapFrameProvider.h"

#include <algorithm>

namespace juce::qs::dsp_meter
{

/** The pipeline of the kinds that measure plain audio over 300 ms frames every 1000/60 ms (level,
    VU and dBFS needles, Dorrough): a plain capture, the frame provider and the kind's engine. See
    MPipeline for the threads. */
template <int NumChannels, typename EngineType>
class MPipeline_Plain final : public MPipeline<NumChannels, typename EngineType::Record>
{
public:
    static constexpr double windowMs = 300.0;
    static constexpr double hopMs = 1000.0 / 60.0;

    explicit MPipeline_Plain (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : kindEngine (clock)
    {
    }

    /** Owner thread, worker switched off. Allocates. */
    void prepare (double sampleRate, int blockSize, int channels) override
    {
        provider.prepare (sampleRate, blockSize, channels);
        const auto hop = std::max (0, provider.getHopLength());
        audioCapture.prepare (sampleRate, std::max (4 * hop, captureSizeFor (blockSize, provider.getFrameLength())), channels);
        kindEngine.prepare (0.0, 0, channels);
        kindEngine.resetResultRing();
    }

    AudioCapture& capture() noexcept override { return audioCapture; }
    OverlapFrameProvider& frameProvider() noexcept override { return provider; }
    EngineType& engine() noexcept override { return kindEngine; }

private:
    AudioCapture audioCapture;
    OverlapFrameProvider provider { windowMs, hopMs, -1 };
    EngineType kindEngine;
};

} // namespace juce::qs::dsp_meter
