#pragma once

#include "framework/metering/HopGeometry.h"
#include "framework/metering/LevelHopCapture.h"
#include "framework/metering/MHopPipeline.h"

namespace juce::qs::dsp_meter
{

/** The pipeline of the kinds that measure plain audio per hop of 1000/60 ms, with RMS windows of
    300 ms (level, VU and dBFS needles, Dorrough): a level hop capture and the kind's engine. See
    MPipeline for the threads. */
template <int NumChannels, typename EngineType>
class MPipeline_Plain final : public MHopPipeline<NumChannels, typename EngineType::Record, LevelHop>
{
public:
    static constexpr double windowMs = 300.0;
    static constexpr double hopMs = 1000.0 / 60.0;

    explicit MPipeline_Plain (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : kindEngine (clock)
    {
    }

    /** Owner thread, worker switched off: the kind's records go back to their reset values. Allocates. */
    void prepare (double sampleRate, int blockSize, int channels) override
    {
        hopCapture.prepare (sampleRate, blockSize, channels);
        kindEngine.prepare (HopGeometry::of (sampleRate, windowMs, hopMs));
        kindEngine.resetResultRing();
    }

    LevelHopCapture& capture() noexcept override { return hopCapture; }
    EngineType& engine() noexcept override { return kindEngine; }

private:
    LevelHopCapture hopCapture { hopMs, false };
    EngineType kindEngine;
};

} // namespace juce::qs::dsp_meter
