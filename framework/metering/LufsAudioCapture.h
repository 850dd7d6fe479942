#pragma once

#include "framework/metering/AudioCapture.h"
#include "framework/metering/KWeightingFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

namespace juce::qs::dsp_meter
{

/** The loudness pipeline's capture. Besides storing the audio it
    - measures the true peak of the input on audio oversampled to the 192 kHz class (4x at 44.1 and
      48 kHz, 2x at 88.2 and 96 kHz, none from 176.4 kHz on; JUCE's polyphase IIR half-band stages,
      which read programme material within a few hundredths of a dB of a 48-tap FIR interpolator at
      a third of the cost of JUCE's equiripple FIR stages),
      keeping the maximum in dBTP until the engine takes it;
    - K-weights every stored sample, so the ring holds K-weighted audio.

    prepare() allocates; push() is noexcept, allocation-free and lock-free, like the plain capture's. */
class LufsAudioCapture final : public AudioCapture
{
public:
    /** The floor of the true-peak maximum (a peak of 1e-6 or less), dBTP. */
    static constexpr double truePeakFloorDb = -120.0;

    LufsAudioCapture();
    ~LufsAudioCapture() override;

    /** Owner thread (worker out of the pipeline): prepares the ring, the oversampler (for blocks of up
        to `size` samples) and one weighting filter per channel for `sampleRate`. Allocates. */
    void prepare (double sampleRate, int size, int channels) override;

    /** Audio thread: raises the true-peak maximum with the block's oversampled peak, then stores the
        block K-weighted. A block marked silent adds no peak; NaN and infinite samples are measured and
        stored as silence, so they cannot poison the filters. */
    void push (const juce::AudioBuffer<float>& block) noexcept override;

    /** Any thread: the highest true peak (dBTP) since the maximum was last exchanged. */
    double getTruePeakMax() const noexcept { return truePeakMax.load (std::memory_order_acquire); }

    /** Any thread (the engine once per frame, owners to reset it): returns the maximum and replaces it
        with `newValue`. */
    double exchangeTruePeakMax (double newValue = truePeakFloorDb) noexcept
    {
        return truePeakMax.exchange (newValue, std::memory_order_acq_rel);
    }

    /** The oversampling ratio in use: 4, 2, or 1 without an oversampler. */
    int getOversamplingFactor() const noexcept;

private:
    void processStored (int channel, float* samples, int numSamples) noexcept override;
    void restartStoredState() noexcept override;
    void raiseTruePeak (double levelDb) noexcept;
    void measureTruePeak (const juce::AudioBuffer<float>& block) noexcept;

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler; // audio thread while running; rebuilt at prepare
    int oversamplerChannels = 0, oversamplerBlockSize = 0;
    std::vector<KWeightingFilter> weightingFilters;              // audio thread while running
    std::atomic<double> truePeakMax { truePeakFloorDb };         // raised by the audio thread, taken by the worker
};

} // namespace juce::qs::dsp_meter
