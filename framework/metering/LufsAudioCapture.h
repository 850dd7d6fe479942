#pragma once

#include "framework/metering/AudioCapture.h"
#include "framework/metering/KWeightingFilter.h"
#include "framework/metering/TruePeakInterpolator.h"

#include <atomic>
#include <vector>

namespace juce::qs::dsp_meter
{

/** The loudness pipeline's capture. Besides storing the audio it
    - measures the true peak of the input, keeping the maximum in dBTP until the engine takes it:
      4x oversampled through the linear-phase 48-tap interpolator (TruePeakInterpolator) at every
      rate below the 192 kHz class (up to 128 kHz), the samples themselves above it. A prepare is
      the start of the audio, with silence before it: a peak in the first samples is measured in
      full. Where the metering resumes within audio that went on unmeasured (a block the owner
      skipped, or a restart with startFromEmpty after audio was given) nothing of the audio
      before counts, and the points between samples count only once the interpolator's filter
      holds the new audio, so that a meter that starts again in the middle of a signal never reads
      the ringing of a step from silence that never was;
    - K-weights every stored sample, so the ring holds K-weighted audio (silence below about 3.4 kHz,
      where K-weighting cannot be built: the loudness then reads its floor).

    prepare() allocates; push() is noexcept, allocation-free and lock-free, like the plain capture's. */
class LufsAudioCapture final : public AudioCapture
{
public:
    /** The floor of the true-peak maximum (a peak of 1e-6 or less), dBTP. */
    static constexpr double truePeakFloorDb = -120.0;

    LufsAudioCapture();
    ~LufsAudioCapture() override;

    /** Owner thread (worker out of the pipeline): prepares the ring, the true-peak interpolator (from
        silence, the maximum at its floor) and one weighting filter per channel for `sampleRate` (any
        value; a rate that is not positive and finite measures the samples only). Allocates. */
    void prepare (double sampleRate, int size, int channels) override;

    /** Audio thread: raises the true-peak maximum with the block's true peak, then stores the block
        K-weighted. A block marked silent counts as zeros (the waveform may still peak on its way down
        from the previous block); NaN and infinite samples are measured and stored as silence, so they
        cannot poison the filters. */
    void push (const juce::AudioBuffer<float>& block) noexcept override;

    /** Audio thread: the host processed a block that is not pushed here (nobody wants loudness now):
        the next block pushed is not joined to the audio before. Allocation-free. */
    void skipBlock() noexcept;

    /** Any thread: the highest true peak (dBTP) since the maximum was last exchanged. */
    double getTruePeakMax() const noexcept { return truePeakMax.load (std::memory_order_acquire); }

    /** Any thread (the engine once per frame, owners to reset it): returns the maximum and replaces it
        with `newValue`. */
    double exchangeTruePeakMax (double newValue = truePeakFloorDb) noexcept
    {
        return truePeakMax.exchange (newValue, std::memory_order_acq_rel);
    }

    /** The oversampling ratio in use: 4, or 1 when the samples themselves are measured. */
    int getOversamplingFactor() const noexcept { return truePeak.getOversamplingFactor(); }

private:
    void processStored (int channel, float* samples, int numSamples) noexcept override;
    void restartStoredState() noexcept override;
    void raiseTruePeak (double levelDb) noexcept;
    void measureTruePeak (const juce::AudioBuffer<float>& block) noexcept;

    TruePeakInterpolator truePeak;                               // audio thread while running
    std::vector<KWeightingFilter> weightingFilters;              // audio thread while running
    std::atomic<double> truePeakMax { truePeakFloorDb };         // raised by the audio thread, taken by the worker
    bool givenAudio = false; // since the prepare; audio thread while running
};

} // namespace juce::qs::dsp_meter
