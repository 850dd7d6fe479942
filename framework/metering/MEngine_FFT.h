#pragma once

#include "framework/metering/FrameMeasures.h"
#include "framework/metering/MData_FFT.h"
#include "framework/metering/MFrameEngine.h"
#include "framework/metering/MResponse_FFT.h"
#include "framework/metering/SpectrumBandAnalyser.h"

namespace juce::qs::dsp_meter
{

/** The spectrum meter's engine: each frame (4096 samples, half overlapping) becomes 30 band levels in
    dB full scale (SpectrumBandAnalyser). Its records always hold 30 bands, so publishing and reading
    copy them without allocating. */
template <int NumChannels>
class MEngine_FFT final : public MFrameEngine<NumChannels, MData_FFT>
{
    using Base = MFrameEngine<NumChannels, MData_FFT>;

public:
    explicit MEngine_FFT (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : Base (MData_FFT::atFloor(), clock)
    {
    }

    /** Any thread. */
    typename Base::Response* getResponse() override { return &response; }

    /** Owner with the worker out of the pipeline: builds the FFT, window and band tables for frames of
        `frameLength` samples (raised to a power of two) and sets every band to -180 dB. Allocates. */
    void prepare (double sampleRate, int frameLength, int channels) override
    {
        analyser.prepare (sampleRate, frameLength, channels);
        this->currentRecord = MData_FFT::atFloor();
        this->accumulatedRecord = MData_FFT::atFloor();
        this->restartReaders();
    }

    /** Worker: the new frame's band levels into the current record (`numNew` is not used: every frame
        is analysed whole). A frame with a NaN sample or a sample beyond ±FrameMeasures::sampleLimit
        (+120 dBFS) is sanitised in place (NaN as silence, larger samples and infinities at that
        limit), so that no sum of the transform overflows or turns the whole frame NaN. */
    void process (juce::AudioBuffer<float>& frame, int) override
    {
        for (int c = 0; c < frame.getNumChannels(); ++c)
            if (! FrameMeasures::withinLimit (frame.getReadPointer (c), frame.getNumSamples()))
                FrameMeasures::sanitise (frame.getWritePointer (c), frame.getNumSamples());

        auto& bands = this->currentRecord.bands;
        analyser.process (frame, bands.data(), static_cast<int> (bands.size()));
    }

    /** Worker, from publish: a copy of the accumulated record (same size: no allocation). */
    void getData (MData_FFT& out, double) override { out = this->accumulatedRecord; }

    /** The engine's own response: any thread may set its fall rate. */
    MResponse_FFT<NumChannels>& getSpectrumResponse() noexcept { return response; }

    /** Worker (or owner with the worker out): the analyser's tables, for inspection. */
    const SpectrumBandAnalyser& getAnalyser() const noexcept { return analyser; }

private:
    MResponse_FFT<NumChannels> response;
    SpectrumBandAnalyser analyser;
};

} // namespace juce::qs::dsp_meter
