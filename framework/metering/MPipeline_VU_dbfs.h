#pragma once

#include "framework/metering/AudioCapture.h"
#include "framework/metering/MData_VU_dbfs.h"
#include "framework/metering/MEngine_VU_dbfs.h"
#include "framework/metering/MPipeline.h"
#include "framework/metering/OverlapFrameProvider.h"

#include <algorithm>

namespace juce::qs::dsp_meter
{

/** The VU and dBFS needle meters' pipeline: a plain capture, 300 ms frames every 1000/60 ms, and
    MEngine_VU_dbfs. See MPipeline for the threads. */
template <int NumChannels, int NumDataChannels>
class MPipeline_VU_dbfs final : public MPipeline<NumChannels, MData_VU_dbfs<NumDataChannels>>
{
public:
    static constexpr double windowMs = 300.0;
    static constexpr double hopMs = 1000.0 / 60.0;

    explicit MPipeline_VU_dbfs (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : needleEngine (clock)
    {
    }

    /** Owner thread, worker switched off. Allocates. */
    void prepare (double sampleRate, int blockSize, int channels) override
    {
        provider.prepare (sampleRate, blockSize, channels);
        const auto hop = std::max (0, provider.getHopLength());
        audioCapture.prepare (sampleRate, std::max (4 * hop, captureSizeFor (blockSize, provider.getFrameLength())), channels);
        needleEngine.prepare (0.0, 0, 0);
        needleEngine.resetResultRing();
    }

    AudioCapture& capture() noexcept override { return audioCapture; }
    OverlapFrameProvider& frameProvider() noexcept override { return provider; }
    MEngine_VU_dbfs<NumChannels, NumDataChannels>& engine() noexcept override { return needleEngine; }

private:
    AudioCapture audioCapture;
    OverlapFrameProvider provider { windowMs, hopMs, -1 };
    MEngine_VU_dbfs<NumChannels, NumDataChannels> needleEngine;
};

} // namespace juce::qs::dsp_meter
