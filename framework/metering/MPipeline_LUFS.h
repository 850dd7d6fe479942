#pragma once

#include "framework/metering/LufsAudioCapture.h"
#include "framework/metering/MEngine_LUFS.h"
#include "framework/metering/MPipeline.h"
#include "framework/metering/OverlapFrameProvider.h"

#include <algorithm>

namespace juce::qs::dsp_meter
{

/** The loudness pipeline: a loudness capture (K-weighting, true peak), 400 ms frames every 100 ms and
    the loudness engine. Threads as MPipeline; the owner's loudness controls are on engine(). */
template <int NumChannels>
class MPipeline_LUFS final : public MPipeline<NumChannels, MData_LUFS>
{
public:
    static constexpr double windowMs = 400.0;
    static constexpr double hopMs = 100.0;

    explicit MPipeline_LUFS (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : lufsEngine (clock)
    {
        lufsEngine.setTruePeakSource (&lufsCapture);
    }

    /** Owner thread, worker switched off: frames, engine (records back to their initial values, the
        measured time from 0), ring, then the capture (room for four hops or two blocks on top of a
        frame, whichever is larger). Allocates. */
    void prepare (double sampleRate, int blockSize, int channels) override
    {
        provider.prepare (sampleRate, blockSize, channels);
        lufsEngine.prepare (sampleRate, provider.getFrameLength(), channels);
        lufsEngine.resetResultRing();

        const auto hop = std::max (1, provider.getHopLength());
        lufsCapture.prepare (sampleRate, std::max (4 * hop, captureSizeFor (blockSize, provider.getFrameLength())), channels);
    }

    AudioCapture& capture() noexcept override { return lufsCapture; }
    OverlapFrameProvider& frameProvider() noexcept override { return provider; }
    MEngine_LUFS<NumChannels>& engine() noexcept override { return lufsEngine; }
    const MEngine_LUFS<NumChannels>& engine() const noexcept { return lufsEngine; }

    /** The capture with its true-peak maximum (audio thread: push only). */
    LufsAudioCapture& lufsAudioCapture() noexcept { return lufsCapture; }

private:
    LufsAudioCapture lufsCapture;
    OverlapFrameProvider provider { OverlapFrameProvider::milliseconds (windowMs, hopMs) };
    MEngine_LUFS<NumChannels> lufsEngine;
};

} // namespace juce::qs::dsp_meter
