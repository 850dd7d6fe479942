#pragma once

#include "framework/metering/AudioCapture.h"
#include "framework/metering/MData_Correl_WMB.h"
#include "framework/metering/MEngine_Correl_WMB.h"
#include "framework/metering/MFramePipeline.h"
#include "framework/metering/OverlapFrameProvider.h"

namespace juce::qs::dsp_meter
{

/** The correlation meter's pipeline: a raw capture, 300 ms frames every 1000/60 ms of two channels
    (a one-channel input leaves channel 1 silent, so every value reads 0), and MEngine_Correl_WMB with
    bands from 25 Hz to 20 kHz.

    Threads as MPipeline; the setters belong with prepare: the owner's thread, with the worker switched
    off or the pipeline not registered (the owners call them right after construction). */
class MPipeline_Correl_WMB final : public MFramePipeline<2, MData_Correl_WMB>
{
public:
    static constexpr double windowMs = 300.0;
    static constexpr double hopMs = 1000.0 / 60.0;

    explicit MPipeline_Correl_WMB (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock());

    /** Owner thread, worker switched off. Allocates. */
    void prepare (double sampleRate, int blockSize, int channels) override;

    /** Owner thread, worker out: the smoothing time constant (ms); re-prepares a prepared pipeline. */
    void setTimeConstant (float ms);

    /** Owner thread, worker out: the number of bands; re-prepares a prepared pipeline (its records
        then hold that many bands at once). */
    void setBandCount (int n);

    float getTimeConstant() const noexcept { return timeConstantMs; }
    int getBandCount() const noexcept { return bandCount; }

    /** Whether prepare has run with a usable rate, block size and channel count. */
    bool isPrepared() const noexcept { return preparedSampleRate > 0.0 && preparedBlockSize > 0 && preparedChannels > 0; }

    AudioCapture& capture() noexcept override { return audioCapture; }
    OverlapFrameProvider& frameProvider() noexcept override { return provider; }
    MEngine_Correl_WMB& engine() noexcept override { return correlationEngine; }

private:
    AudioCapture audioCapture;
    OverlapFrameProvider provider { windowMs, hopMs, -1 };
    MEngine_Correl_WMB correlationEngine;

    // Owner thread.
    double preparedSampleRate = -1.0;
    int preparedBlockSize = -1;
    int preparedChannels = -1; // at least 2 once prepared: the frames always carry both channels
    int captureChannels = -1;  // as the owner passed them
    float lowestHz = MEngine_Correl_WMB::defaultLowestFrequency;
    float highestHz = MEngine_Correl_WMB::defaultHighestFrequency;
    int bandCount = MEngine_Correl_WMB::defaultBandCount;
    float timeConstantMs = MEngine_Correl_WMB::defaultTimeConstantMs;
};

} // namespace juce::qs::dsp_meter
