#pragma once

#include "framework/metering/HopGeometry.h"
#include "framework/metering/LevelHopCapture.h"
#include "framework/metering/MData_KMTR.h"
#include "framework/metering/MEngine_KMTR.h"
#include "framework/metering/MHopPipeline.h"

namespace juce::qs::dsp_meter
{

/** The K-meter's pipeline: a level hop capture that also K-weights (hops of 1000/60 ms), RMS over
    600 ms, and MEngine_KMTR. Threads as MPipeline; the owner's K-meter settings are on engine(). */
template <int NumChannels, int RecordChannels>
class MPipeline_KMTR final : public MHopPipeline<NumChannels, MData_KMTR<RecordChannels>, LevelHop>
{
public:
    static constexpr double windowMs = 600.0;
    static constexpr double hopMs = 1000.0 / 60.0;

    explicit MPipeline_KMTR (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : kmtrEngine (clock)
    {
    }

    /** Owner thread, worker switched off: capture (filters from rest), engine (records to the floor),
        ring. Allocates. */
    void prepare (double sampleRate, int blockSize, int channels) override
    {
        kmtrCapture.prepare (sampleRate, blockSize, channels);
        kmtrEngine.prepare (HopGeometry::of (sampleRate, windowMs, hopMs));
        kmtrEngine.resetResultRing();
    }

    LevelHopCapture& capture() noexcept override { return kmtrCapture; }
    MEngine_KMTR<NumChannels, RecordChannels>& engine() noexcept override { return kmtrEngine; }

private:
    LevelHopCapture kmtrCapture { hopMs, true };
    MEngine_KMTR<NumChannels, RecordChannels> kmtrEngine;
};

} // namespace juce::qs::dsp_meter
