#pragma once

#include "framework/metering/HopCapture.h"
#include "framework/metering/KWeightingFilter.h"
#include "framework/metering/LufsMeasurementControl.h"
#include "framework/metering/TruePeakInterpolator.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace juce::qs::dsp_meter
{

/** What the loudness engine needs of 100 ms of audio, per record:
    - shown: a hop of the shown grid, which runs over every sample the capture is given: the
      K-weighted energy per channel and the true peak (momentary, short-term and true peak follow the
      audio in every play state);
    - measured: a hop of the measured grid, which runs over the samples of the blocks given while the
      measurement is READY or PLAYING only (as if the other blocks were cut out), from the first
      sample of its reset count on: the same figures, the reset count, and the samples of it taken
      while PLAYING (the measured time);
    - restart: the measured grid starts again here (a new reset count, or the capture restarted), so
      the hop in progress before it is gone;
    - gap: records the worker had no room for: the true peak of the audio lost (and of its measured
      samples), how many samples were lost, and whether measured hops went (the measured windows
      then restart too).
    Records of the measured grid carry the grid's serial after them, so that the worker knows whether
    the hop in progress (LufsAudioCapture::getTimedInProgress) follows the last record it took. */
struct LufsHop
{
    static constexpr int maxChannels = 2;

    enum class Kind : std::uint8_t
    {
        shown,
        measured,
        restart,
        gap
    };

    std::array<double, maxChannels> energy {}; // K-weighted sum of squares (finite: see KWeightingFilter::process)
    float truePeak = 0.0f;                      // linear; a gap's: the highest of the audio lost
    float measuredTruePeak = 0.0f;              // gap: the highest of the measured audio lost (of its reset count)
    std::int64_t numSamples = 0;                // the hop's samples; a gap's samples lost
    std::int64_t timedSamples = 0;              // measured: samples taken while PLAYING
    std::uint32_t resetCount = 0;               // measured, restart, gap with measuredLost: the measurement's
    std::uint32_t serialAfter = 0;              // measured, restart, gap with measuredLost: the grid's serial after it
    std::uint32_t generation = 0;               // see HopCapture
    std::uint8_t numChannels = 0;
    Kind kind = Kind::shown;
    bool measuredLost = false;                  // gap: measured or restart records were lost

    /** Makes this the gap record that stands for `lost`. */
    void beginGap (const LufsHop& lost) noexcept;

    /** Adds the lost record `lost` to this gap record. */
    void addToGap (const LufsHop& lost) noexcept;
};

/** The loudness pipeline's capture. On the audio thread it
    - measures the true peak of the input: 4x oversampled through the linear-phase 48-tap
      interpolator (TruePeakInterpolator) at every rate below the 192 kHz class (up to 128 kHz), the
      samples themselves above it. A prepare at another rate is the start of the audio, with silence
      before it: a peak in the first samples is measured in full. Where the metering resumes within audio that went
      on unmeasured (a block the owner skipped, or a restart after audio was given) nothing of the
      audio before counts, and the points between samples count only once the interpolator's filter
      holds the new audio, so that a meter that starts again in the middle of a signal never reads
      the ringing of a step from silence that never was;
    - K-weights every channel, continuously from block to block (silence below about 3.4 kHz, where
      K-weighting cannot be built: the loudness then reads its floor);
    - reads the measurement's control word at every block and cuts the stream into the shown and the
      measured grid of 100 ms hops (where the measured audio resumes after a cut, a reset or a
      pause, the true peak of the measurement takes its first samples without the points between
      them, which reach back into audio it does not measure), handing over one LufsHop per hop completed (see HopCapture for the
      hand-over and the gap records), and keeps the PLAYING samples of the measured hop in progress
      where the worker sees them at its publish (getTimedInProgress), so that the measured time is
      the audio's to the block at any render speed.

    A prepare at the rate and channel count prepared before keeps the weighting, the true peak's
    interpolation and both grids' hops in progress: a host's new block size does not interrupt the
    loudness, and a tone that goes on reads as it did. Another rate or channel count starts them afresh,
    the true peak from silence.

    prepare() allocates; push() is noexcept, allocation-free and lock-free and takes any block size
    (re-blocked internally), any channel count (channels beyond two are not measured, channels the block
    lacks count as silence), a block marked silent, NaN samples (measured and weighted as silence)
    and samples beyond +120 dBFS up to the float maximum and infinities (weighted, and their true
    peak measured, at +120 dBFS). */
class LufsAudioCapture final : public HopCapture<LufsHop>
{
public:
    static constexpr double hopMs = 100.0;

    /** Records the FIFO holds at least: four seconds of hops of both grids and two blocks of the
        prepared maximum size (counted up to maxSizedBlock), whatever the rate. */
    static constexpr double heldSeconds = 4.0;
    static constexpr int maxSizedBlock = 16384;

    LufsAudioCapture();
    ~LufsAudioCapture() override;

    /** Owner thread, before any push: the control whose word decides what each block is to the
        measurement; without one every block is measured as READY. Must outlive the pushes. */
    void setControl (const LufsMeasurementControl* controlToRead) noexcept { control = controlToRead; }

    /** Owner thread (worker out of the pipeline, no push running, the waiting records drained): sizes
        the FIFO for `maxBlockSize`. At the rate and channel count prepared before, the weighting, the
        true peak's interpolation and the hops in progress go on; otherwise the weighting filters start
        from rest, the true peak from silence and both grids afresh (any rate is accepted; one that is
        not positive and finite measures nothing). Allocates. */
    void prepare (double sampleRate, int maxBlockSize, int channels);

    /** Owner: whether a prepare for `sampleRate` and `channels` continues the stream prepared before
        (then the hops in progress go on). */
    bool continuesStream (double sampleRate, int channels) const noexcept
    {
        return prepared && sampleRate == preparedRate && std::max (0, channels) == truePeak.getNumChannels();
    }

    /** Owner, before a prepare (no push running): the audio after it does not follow the audio before
        (a render after playback), so the prepare starts afresh whatever the rate. */
    void endStream() noexcept { prepared = false; }

    /** Audio thread: measures the block as the control's word says and hands over the records of the
        hops it completes. */
    void push (const juce::AudioBuffer<float>& block) noexcept override;

    /** Audio thread: the host processed a block that is not pushed here (nobody wants loudness now, or
        the host bypasses the plug-in): the next block pushed is not joined to the audio before in the
        true peak. Allocation-free. */
    void skipBlock() noexcept;

    /** Audio thread (or a snapshot): samples a push can take before a record would not fit. */
    int getFreeSpace() const noexcept override;

    /** Any thread (the worker at its publish): the measured grid's serial (upper 32 bits) and the
        samples taken while PLAYING of its hop in progress (lower 32 bits). */
    std::uint64_t getTimedInProgress() const noexcept { return timedInProgress.load (std::memory_order_acquire); }

    /** The worker's side, at a restart (the audio thread not pushing): getTimedInProgress, leaving no
        samples in progress behind, so that they are taken once however often the pipeline registers. */
    std::uint64_t takeTimedInProgress() noexcept
    {
        constexpr std::uint64_t serialPart = 0xffffffff00000000ull;
        auto value = timedInProgress.load (std::memory_order_acquire);

        while (! timedInProgress.compare_exchange_weak (value, value & serialPart, std::memory_order_acq_rel, std::memory_order_acquire))
        {
        }

        return value;
    }

    /** The true peak (linear) of the measured hop in progress, with the reset count it belongs to. */
    struct MeasuredPeak
    {
        float peak = 0.0f;
        std::uint32_t resetCount = 0;
    };

    /** Owner, in a prepare at another rate (no push running), which ends the hops in progress: the
        measured hop's true peak is returned, for the measurement's maximum, which must not lose it,
        and both hops' are cleared. */
    MeasuredPeak takePeaksInProgress() noexcept;

    /** Any thread, between prepares: samples per hop as prepared (-1 when unusable). */
    int getHopLength() const noexcept { return hopLength; }

    /** Any thread, between prepares: channels weighted as prepared (0 to 2). */
    int getNumChannels() const noexcept { return numChannels; }

    /** Any thread, between prepares: the oversampling ratio in use: 4, or 1 when the samples
        themselves are measured. */
    int getOversamplingFactor() const noexcept { return truePeak.getOversamplingFactor(); }

private:
    static constexpr int chunkLength = 256; // samples weighted per step; sizes the scratch buffer

    void clearHops() noexcept;
    void restartMeasuredGrid() noexcept;
    void measure (const juce::AudioBuffer<float>& block, bool measured, bool timed) noexcept;
    void storeTimedInProgress() noexcept;

    const LufsMeasurementControl* control = nullptr;

    // Owner (prepare), then the audio thread.
    double preparedRate = 0.0;
    int hopLength = -1, numChannels = 0;
    bool prepared = false;
    TruePeakInterpolator truePeak;
    std::array<KWeightingFilter, LufsHop::maxChannels> filters;

    // The samples after a cut in the measured audio whose points between samples reach back across it.
    static constexpr int unjoinedSamples = TruePeakInterpolator::tapsPerPhase - 1;

    // Audio thread: the hops in progress and the measurement they belong to.
    LufsHop shownHop, measuredHop;
    std::uint32_t resetCount = 0, serial = 0;
    int measuredRun = 0; // measured samples since the last cut (counted up to unjoinedSamples)
    bool givenAudio = false; // since the prepare
    std::array<std::array<float, chunkLength>, LufsHop::maxChannels> scratch {}; // the weighted audio of a step

    std::atomic<std::uint64_t> timedInProgress { 0 }; // written by the audio thread, read by the worker
};

} // namespace juce::qs::dsp_meter
