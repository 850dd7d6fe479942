#pragma once

#include "framework/metering/AudioCapture.h"
#include "framework/metering/MData_LEVEL.h"
#include "framework/metering/MEngine_LEVEL.h"
#include "framework/metering/MPipeline.h"
#include "framework/metering/OverlapFrameProvider.h"

#include <algorithm>

namespace juce::qs::dsp_meter
{

/** The level meter's pipeline: a plain capture, 300 ms frames every 1000/60 ms (of which the engine
    looks at the new hop only), and MEngine_LEVEL. See MPipeline for the threads. */
template <int NumChannels>
class MPipeline_LEVEL final : public MPipeline<NumChannels, MData_LEVEL>
{
public:
    static constexpr double windowMs = 300.0;
    static constexpr double hopMs = 1000.0 / 60.0;

    explicit MPipeline_LEVEL (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : levelEngine (clock)
    {
    }

    /** Owner thread, worker switched off. Allocates. */
    void prepare (double sampleRate, int blockSize, int channels) override
    {
        provider.prepare (sampleRate, blockSize, channels);
        const auto hop = std::max (0, provider.getHopLength());
        audioCapture.prepare (sampleRate, std::max (4 * hop, captureSizeFor (blockSize, provider.getFrameLength())), channels);
        levelEngine.prepare (0.0, 0, channels);
        levelEngine.resetResultRing();
    }

    AudioCapture& capture() noexcept override { return audioCapture; }
    OverlapFrameProvider& frameProvider() noexcept override { return provider; }
    MEngine_LEVEL<NumChannels>& engine() noexcept override { return levelEngine; }

private:
    AudioCapture audioCapture;
    OverlapFrameProvider provider { windowMs, hopMs, -1 };
    MEngine_LEVEL<NumChannels> levelEngine;
};

} // namespace juce::qs::dsp_meter
