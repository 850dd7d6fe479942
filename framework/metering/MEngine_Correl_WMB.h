#pragma once

#include "framework/metering/MData_Correl_WMB.h"
#include "framework/metering/MFrameEngine.h"
#include "framework/metering/MResponse_Correl_WMB.h"

#include <vector>

namespace juce::qs::dsp_meter
{

/** The correlation meter's engine: the normalised correlation of channels 0 and 1 over the whole band
    and in N logarithmically spaced bands (second-order band-passes of 0 dB peak gain, centres from the
    lowest to the highest frequency).

    Each product and power is smoothed with the time constant; a band's value is P / sqrt (A × B) of
    its smoothed cross product P and powers A and B (0 where that is 0, so silence on either channel
    reads 0), recomputed once per update period (100 ms of audio).
    - Wide band: runs over every sample of each frame (the whole 300 ms window), so a sample enters it
      once per frame that holds it; the value reflects the window up to its newest sample. Running the
      smoother over a window is linear in the samples, so a frame that follows the previous one by its
      hop is computed from the previous frame's weighted sum: the new hop enters, the hop that left the
      window leaves (two hops of work in place of a whole window, which is eighteen hops).
    - Bands: run over the frame's new hop, so each sample passes through the band filters once.

    prepare allocates (owner with the worker out); process allocates nothing, works in single precision
    and flushes denormals. While a NaN sample or a sample beyond ±FrameMeasures::sampleLimit
    (+120 dBFS) is in the window, the frames are taken sanitised (NaN as silence, larger samples and
    infinities at that limit), so that no filter state, product or sum overflows or turns NaN however
    wild the input; a state that is not finite all the same starts again from zero. */
class MEngine_Correl_WMB final : public MFrameEngine<2, MData_Correl_WMB>
{
public:
    static constexpr float defaultLowestFrequency = 25.0f;
    static constexpr float defaultHighestFrequency = 20000.0f;
    static constexpr int defaultBandCount = 10;
    static constexpr float defaultTimeConstantMs = 150.0f;

    explicit MEngine_Correl_WMB (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock());

    /** Any thread. */
    Response* getResponse() override { return &response; }

    /** Owner with the worker out: the settings the next prepare uses. Frequencies in Hz (the lowest at
        least 1 Hz, the highest not below it), a band count of 0 or more, the time constant in ms (0 or
        less: no smoothing). */
    void setBandLayout (float lowestHz, float highestHz, int bandCount, float timeConstantMs) noexcept;

    /** Owner with the worker out: designs the bands for `sampleRate` and clears all state and values
        (frame length and channel count are not used). Allocates. */
    void prepare (double sampleRate, int frameLength, int channels) override;

    /** Worker: frame channels 0 and 1 (a frame with fewer reads as silence: every value 0). */
    void process (juce::AudioBuffer<float>& frame, int numNew) override;

    /** The worker's side: the frames restart from silence (a restart, or a hole after the capture
        overflowed): the band filters, the smoothed products and the wide band's window start from
        zero as after prepare, so that nothing of the audio before reaches a value after. */
    void restartFrames() override;

    /** Worker, from publish: a copy of the accumulated record. After a prepare that changed the band
        count, the first publish into each ring slot resizes it; after that nothing allocates. */
    void getData (MData_Correl_WMB& out, double dt) override;

    /** The engine's own response (its state is the worker's). */
    MResponse_Correl_WMB& getCorrelationResponse() noexcept { return response; }

    // Inspection (owner with the worker out, or the worker).
    int getBandCount() const noexcept { return bandCount; }
    float getTimeConstantMs() const noexcept { return timeConstantMs; }
    double getSampleRate() const noexcept { return sampleRate; }
    float getSmoothingCoefficient() const noexcept { return smoothing; }
    int getUpdatePeriod() const noexcept { return updatePeriod; }
    float getBandCentreHz (int band) const noexcept { return centres[static_cast<size_t> (band)]; }
    float getBandLowerEdgeHz (int band) const noexcept { return lowerEdges[static_cast<size_t> (band)]; }
    float getBandUpperEdgeHz (int band) const noexcept { return upperEdges[static_cast<size_t> (band)]; }

    /** Whether band `band` measures at the prepared rate. A band whose centre is so small a fraction
        of the rate that its band-pass cannot be built in single precision (the lowest bands from
        several hundred kHz on) passes nothing and reads 0. */
    bool canMeasureBand (int band) const noexcept { return b0[static_cast<size_t> (band)] != 0.0f; }

private:
    /** Band layout and filter design; clears every band's state. */
    void designBands();

    /** Whether the single-precision coefficients of a band-pass designed for `w0` (radians per
        sample) still make it: stable, within 1 dB of its 0 dB gain at `w0`. */
    static bool realisesBandPass (float b0, float a1, float a2, double w0) noexcept;

    /** Sanitises the frame (in place) while a NaN sample or a sample beyond the limit is in the window. */
    void sanitiseOutsiders (juce::AudioBuffer<float>& frame, int hop) noexcept;

    void processWideBand (const float* left, const float* right, int numSamples, int numNew) noexcept;
    void processBands (const float* left, const float* right, int numSamples) noexcept;

    /** P / sqrt (A × B) within -1..+1; 0 where the powers vanish or the state is not finite. */
    static float correlationOf (float p, float a, float b) noexcept;

    /** Clears a band's (or, for -1, the wide band's) state when it is no longer finite. */
    void recoverFromNonFiniteState() noexcept;

    MResponse_Correl_WMB response;

    // Settings (owner, read by prepare).
    float lowestHz = defaultLowestFrequency, highestHz = defaultHighestFrequency;
    int bandCount = defaultBandCount;
    float timeConstantMs = defaultTimeConstantMs;

    // Prepared (owner with the worker out), then read by the worker.
    double sampleRate = -1.0;
    float smoothing = 0.0f;
    int updatePeriod = 1;
    std::vector<float> centres, lowerEdges, upperEdges;
    std::vector<float> b0, b2, a1, a2; // per band; b1 = 0

    // Worker state. Every band starts together and shares the period, so one counter serves them all.
    std::vector<float> leftS1, leftS2, rightS1, rightS2; // transposed direct form II states per band
    std::vector<float> bandP, bandA, bandB;              // smoothed L×R, L², R² per band
    int bandCounter = 0;
    int wideCounter = 0;
    float wideP = 0.0f, wideA = 0.0f, wideB = 0.0f;

    /** The wide band's weighted sums over the last frame, Σ c^(N-1-j) v_j for its samples j = 0..N-1
        (c = 1 - smoothing), and over the first `wideHop` samples of that frame, which the next frame
        no longer holds. wideHop 0: no frame to follow (after prepare or a non-finite state). */
    struct WideSums
    {
        double p = 0.0, a = 0.0, b = 0.0;
    };
    WideSums wideWindow, wideHead;
    int wideHop = 0, wideLength = 0;

    int outsiderSamples = 0; // audio to come (samples) while the frames still hold a sample beyond the limit
};

} // namespace juce::qs::dsp_meter
