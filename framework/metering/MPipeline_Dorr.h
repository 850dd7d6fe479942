#pragma once

#include "framework/metering/AudioCapture.h"
#include "framework/metering/MData_Dorr.h"
#include "framework/metering/MEngine_Dorr.h"
#include "framework/metering/MPipeline.h"
#include "framework/metering/OverlapFrameProvider.h"

#include <algorithm>

namespace juce::qs::dsp_meter
{

/** The Dorrough meter's pipeline: a plain capture, 300 ms frames every 1000/60 ms, and
    MEngine_Dorr. See MPipeline for the threads. */
template <int NumChannels, int NumDataChannels>
class MPipeline_Dorr final : public MPipeline<NumChannels, MData_Dorr<NumDataChannels>>
{
public:
    static constexpr double windowMs = 300.0;
    static constexpr double hopMs = 1000.0 / 60.0;

    explicit MPipeline_Dorr (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : dorrEngine (clock)
    {
    }

    /** Owner thread, worker switched off. Allocates. */
    void prepare (double sampleRate, int blockSize, int channels) override
    {
        provider.prepare (sampleRate, blockSize, channels);
        const auto hop = std::max (0, provider.getHopLength());
        audioCapture.prepare (sampleRate, std::max (4 * hop, captureSizeFor (blockSize, provider.getFrameLength())), channels);
        dorrEngine.prepare (0.0, 0, 0);
        dorrEngine.resetResultRing();
    }

    AudioCapture& capture() noexcept override { return audioCapture; }
    OverlapFrameProvider& frameProvider() noexcept override { return provider; }
    MEngine_Dorr<NumChannels, NumDataChannels>& engine() noexcept override { return dorrEngine; }

private:
    AudioCapture audioCapture;
    OverlapFrameProvider provider { windowMs, hopMs, -1 };
    MEngine_Dorr<NumChannels, NumDataChannels> dorrEngine;
};

} // namespace juce::qs::dsp_meter
