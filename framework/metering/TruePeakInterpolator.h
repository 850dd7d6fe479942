#pragma once

#include <array>
#include <vector>

namespace juce::qs::dsp_meter
{

/** The peak of the waveform between the samples: 4x oversampling through the 48-tap, 4-phase FIR
    interpolation filter of ITU-R BS.1770 (Annex 2), run as four 12-tap phases on the input rate, and
    the largest magnitude of the input samples and of the interpolated points.

    The filter has linear phase, so a signal is reconstructed with the same shape at every frequency
    (a filter with uneven phase smears a transient and overshoots on material near Nyquist). Its
    phases sit between the input samples, 1/8, 3/8, 5/8 and 7/8 of a sample on, so the input samples
    are measured as well: the true peak never reads below the sample peak.

    Every channel keeps the last 11 samples it was given, so blocks of any size join seamlessly;
    there is no feedback, so whatever a channel was given leaves it 11 samples later. NaN samples are
    measured and filtered as silence, samples beyond +120 dBFS (FrameMeasures::sampleLimit),
    infinities included, as that limit.

    A prepare is the start of the audio: before it is silence, so a peak in the first samples is
    measured in full, the ringing of a signal that starts with a step included. Metering that
    resumes within audio that went on unmeasured (forgetHistory) knows nothing of the audio before:
    filtering a step from silence that never was would read up to 1 dB above the signal's true
    peak. So after forgetHistory a channel measures only its samples until its filter holds 12 given
    ones (11 before the newest); from then on every point counts. Zeros it is given (feedSilence
    included) are audio like any other.

    Contract: prepare() allocates (the channel histories); process(), feedSilence() and
    forgetHistory() are noexcept, allocate nothing and accept any number of samples. One thread uses
    an interpolator at a time. */
class TruePeakInterpolator
{
public:
    static constexpr int factor = 4;        // interpolated points per input sample
    static constexpr int tapsPerPhase = 12; // 48 taps over 4 phases

    /** Sizes the histories for `numChannels` channels (0 or more); each starts from silence. Without
        `shouldInterpolate` only the input samples are measured (for rates high enough that the
        samples are close enough to the waveform). Allocates. */
    void prepare (int numChannels, bool shouldInterpolate = true);

    /** Forgets every channel's history (the audio before the next sample went by unmeasured): the
        points between samples count again once each channel's filter holds given samples only. */
    void forgetHistory() noexcept;

    /** Channels prepared. */
    int getNumChannels() const noexcept { return static_cast<int> (histories.size()); }

    /** Points measured per input sample: `factor`, or 1 when not interpolating. */
    int getOversamplingFactor() const noexcept { return interpolating ? factor : 1; }

    /** Feeds `numSamples` samples of channel `channel` and returns the largest magnitude among them
        and among the points interpolated up to the last of them (0 for none). A channel outside the
        prepared ones returns 0 and changes nothing. */
    float process (int channel, const float* samples, int numSamples) noexcept;

    /** The same for `numSamples` zeros: only the first 11 can still meet earlier samples, so at most
        those are filtered (nothing when not interpolating). */
    float feedSilence (int channel, int numSamples) noexcept;

    /** The filter's coefficients: phase p, tap k weighs the input sample k samples before the newest. */
    static const std::array<std::array<float, tapsPerPhase>, factor>& coefficients() noexcept;

private:
    static constexpr int historyLength = tapsPerPhase - 1;
    static constexpr int chunkLength = 256; // input samples filtered per step; sizes the work arrays

    /** One channel's newest samples and how many of them are known: all of them after a prepare
        (silence), none after forgetHistory, whose zeros stand for nothing until samples are given. */
    struct History
    {
        std::array<float, historyLength> samples {};
        int given = historyLength; // 0..historyLength
    };

    /** Filters `numSamples` (at most chunkLength) samples that are already in `work` after the
        history, returns the largest magnitude of the points whose taps all hold known samples and
        keeps the newest samples as the history. */
    float filterChunk (History& history, int numSamples) noexcept;

    std::vector<History> histories; // audio thread while running
    bool interpolating = true;
    std::array<float, historyLength + chunkLength> work {}; // the history, then the chunk
    std::array<std::array<float, chunkLength>, factor> phaseOut {}; // each phase's points of the chunk
};

} // namespace juce::qs::dsp_meter
