#pragma once

#include "framework/metering/AudioCapture.h"
#include "framework/metering/MData_KMTR.h"
#include "framework/metering/MEngine_KMTR.h"
#include "framework/metering/MPipeline.h"
#include "framework/metering/OverlapFrameProvider.h"

#include <algorithm>

namespace juce::qs::dsp_meter
{

/** The K-meter's pipeline: a K-meter capture, 600 ms frames every 1000/60 ms and MEngine_KMTR. Threads
    as MPipeline; the owner's K-meter settings are on engine(). */
template <int NumChannels, int RecordChannels>
class MPipeline_KMTR final : public MPipeline<NumChannels, MData_KMTR<RecordChannels>>
{
public:
    static constexpr double windowMs = 600.0;
    static constexpr double hopMs = 1000.0 / 60.0;

    explicit MPipeline_KMTR (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : kmtrEngine (clock)
    {
    }

    /** Owner thread, worker switched off: frames, engine (records to the floor), ring, then the
        capture (room for four hops or two blocks on top of a frame, whichever is larger). Allocates. */
    void prepare (double sampleRate, int blockSize, int channels) override
    {
        provider.prepare (sampleRate, blockSize, channels);
        kmtrEngine.prepare (sampleRate, provider.getFrameLength(), channels);
        kmtrEngine.resetResultRing();

        const auto hop = std::max (1, provider.getHopLength());
        kmtrCapture.prepare (sampleRate, std::max (4 * hop, captureSizeFor (blockSize, provider.getFrameLength())), channels);
    }

    AudioCapture& capture() noexcept override { return kmtrCapture; }
    OverlapFrameProvider& frameProvider() noexcept override { return provider; }
    MEngine_KMTR<NumChannels, RecordChannels>& engine() noexcept override { return kmtrEngine; }

private:
    KmtrAudioCapture kmtrCapture;
    OverlapFrameProvider provider { windowMs, hopMs, -1 };
    MEngine_KMTR<NumChannels, RecordChannels> kmtrEngine;
};

} // namespace juce::qs::dsp_meter
