#pragma once

#include "framework/metering/HopCapture.h"
#include "framework/metering/HopGeometry.h"
#include "framework/metering/KWeightingFilter.h"

#include <array>
#include <cstdint>

namespace juce::qs::dsp_meter
{

/** What the level-like kinds (levels, VU and dBFS needles, Dorrough, K-meter) need of one hop of
    audio, per channel: the peak and the sum of squares, and for the K-meter also the sum of squares
    of the K-weighted audio.

    A gap record stands for hops the worker had no room for: the highest peak and the highest hop
    energy of them, how many of them peaked above full scale, and how many samples they held. */
struct LevelHop
{
    static constexpr int maxChannels = 2;

    std::array<float, maxChannels> peak {};            // largest magnitude (NaN samples do not count)
    std::array<double, maxChannels> energy {};         // sum of squares (NaN samples do not count; infinities carry through)
    std::array<double, maxChannels> weightedEnergy {}; // of the K-weighted audio (weighting captures only)
    std::array<std::uint32_t, maxChannels> overHops {}; // gap: hops lost whose peak was above full scale
    std::int64_t numSamples = 0;                         // samples per hop (of a gap: of the hops lost)
    std::int64_t lostSamples = 0;                        // gap: samples lost
    std::uint32_t generation = 0;                        // see HopCapture
    std::uint8_t numChannels = 0;                        // channels measured; the others are absent
    bool gap = false;

    /** Makes this the gap record that stands for `lost`. */
    void beginGap (const LevelHop& lost) noexcept;

    /** Adds the lost record `lost` to this gap record. */
    void addToGap (const LevelHop& lost) noexcept;
};

/** The hop capture of the level-like kinds: cuts the stream into hops of `hopMs` and hands over one
    LevelHop per hop (see HopCapture for the hand-over and its gap records). With weighting, each
    channel is also K-weighted here, continuously from block to block, so that the K-meter can show
    either RMS from hops at hand (KWeightingFilter; at rates too low for K-weighting the weighted
    energy is 0).

    Contract: prepare() allocates (the FIFO); push() is noexcept, allocation-free and lock-free and
    accepts any block size (1 to far beyond the prepared maximum, re-blocked internally), any channel
    count (channels beyond two are not measured, channels the block lacks count as silence) and a
    block marked silent. A rate that is not positive and finite measures nothing. */
class LevelHopCapture final : public HopCapture<LevelHop>
{
public:
    /** Records the FIFO holds at least: four seconds of hops and two blocks of the prepared maximum size
        (counted up to maxSizedBlock), whatever the rate. */
    static constexpr double heldSeconds = 4.0;
    static constexpr int maxSizedBlock = 16384;

    /** `hopMs` is the kind's hop; `weighting` makes it weigh every channel too (the K-meter). */
    LevelHopCapture (double hopMs, bool weighting);

    /** Owner thread (worker out of the pipeline, no push running): sizes the FIFO and starts the hops
        afresh (filters from rest). Allocates. */
    void prepare (double sampleRate, int maxBlockSize, int channels);

    /** Audio thread: measures the block and hands over a record for every hop it completes. */
    void push (const juce::AudioBuffer<float>& block) noexcept override;

    /** Audio thread (or a snapshot): samples a push can take before a record would not fit. */
    int getFreeSpace() const noexcept override;

    /** Any thread, between prepares: samples per hop as prepared (-1 when unusable). */
    int getHopLength() const noexcept { return hopLength; }

    /** Any thread, between prepares: channels measured as prepared (0 to 2). */
    int getNumChannels() const noexcept { return numChannels; }

private:
    static constexpr int chunkLength = 256; // samples weighted per step; sizes the scratch buffer

    void restartHop() noexcept;
    void measure (const float* const* channels, int numGiven, int numSamples) noexcept;

    const double hopMilliseconds;
    const bool weighs;

    // Owner (prepare), then the audio thread.
    int hopLength = -1, numChannels = 0;
    std::array<KWeightingFilter, LevelHop::maxChannels> filters;

    // Audio thread: the hop in progress.
    LevelHop hop;
    int filled = 0;
    std::array<std::array<float, chunkLength>, LevelHop::maxChannels> scratch {}; // the weighted audio of a step
};

} // namespace juce::qs::dsp_meter
