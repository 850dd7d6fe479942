#pragma once

#include <cstdint>
#include <vector>

namespace juce::qs::dsp_meter::lufs
{

/** Gated integrated loudness over a histogram of block loudness values.

    Each added block power z (mean square, channel-weighted) is turned into its loudness
    L = 10 log10 z - 0.691 LUFS and counted under the key round(10 L), so the histogram has a bin per
    tenth of a LU. Blocks above the absolute gate (-70 LUFS) also enter a plain power sum, from which
    the relative gate follows (10 LU below their mean). The result is the mean power of the blocks at or
    above the relative gate and above the absolute gate, in LUFS, or -120 while there is none.

    The histogram is a flat array of counts over keys from the floor (-1000, -100 LUFS) up; it is
    pre-sized to +6 LUFS and grows upwards when a louder block arrives (allocating, on the worker,
    only for programme above +6 LUFS). Keys are clamped to +200 LUFS so that absurd input cannot make
    it grow without bound.

    Not thread-safe: one worker adds, and resets run on that worker too. */
class IntegrLufsContainer
{
public:
    static constexpr int histogramFloorKey = -1000;  // -100 LUFS: blocks at or below are not counted
    static constexpr int initialTopKey = 60;         // +6 LUFS: pre-sized top of the histogram
    static constexpr int maximumKey = 2000;          // +200 LUFS: louder keys are clamped to this
    static constexpr int absoluteGateKey = -700;     // -70 LUFS
    static constexpr double powerFloor = 1.1724653e-12; // 10 log10 (floor) - 0.691 = -120 LUFS
    static constexpr double silenceLufs = -120.0;

    IntegrLufsContainer();
    virtual ~IntegrLufsContainer() = default;

    IntegrLufsContainer (const IntegrLufsContainer&) = default;
    IntegrLufsContainer& operator= (const IntegrLufsContainer&) = default;

    /** Adds one block of power `z` and returns result(). */
    virtual double add (float z);

    /** The gated integrated loudness of the blocks added so far (LUFS, -120 when no block passes both
        gates). */
    virtual double result() const;

    /** Empties the histogram and the sums; the gates return to the absolute gate. Keeps the memory. */
    void reset() noexcept;

    /** The loudness (LUFS) of a block of power `z`, with the power floor applied. */
    static double loudnessOf (double z) noexcept;

    /** round(10 L) for a loudness L, clamped to [floor - 1, maximumKey] (non-finite L gives floor - 1). */
    static int keyOf (double lufs) noexcept;

    /** The power of the blocks whose key is `key` (the inverse of keyOf, as mean square). */
    static float powerOfKey (int key) noexcept;

    int getRelativeGateKey() const noexcept { return relativeGateKey; }
    int getHighestKey() const noexcept { return highestKey; }
    int getBlockCount() const noexcept { return blockCount; }
    int getCount (int key) const noexcept;
    int getTopKey() const noexcept { return histogramFloorKey + static_cast<int> (counts.size()) - 1; }

protected:
    /** Counts `z` into the sums and the histogram; `relativeGateOffsetLu` is how far below the gated
        mean the relative gate lies (10 LU for integrated loudness, 20 LU for the loudness range).
        Returns the block's key. */
    int count (float z, double relativeGateOffsetLu);

    std::vector<int> counts;            // counts[key - floor]
    std::vector<float> keyPowers;       // keyPowers[key - floor] = powerOfKey (key), same size
    int highestKey = histogramFloorKey; // highest key seen above the absolute gate
    double powerSum = 0.0;              // sum of the powers above the absolute gate
    int blockCount = 0;                 // blocks above the absolute gate
    int relativeGateKey = absoluteGateKey;

private:
    void growTo (int key);
};

/** The loudness range (EBU Tech 3342) over short-term powers: the same histogram with a relative gate
    20 LU below the gated mean; the result is the spread between the 10th and the 95th percentile of
    the gated values, in LU, or -1 while the relative gate lies at or above every key seen. */
class LoudRangeContainer final : public IntegrLufsContainer
{
public:
    /** Adds one short-term power and returns result(). */
    double add (float z) override;

    /** The loudness range of the values added so far (LU, -1 without enough material). */
    double result() const override;
};

} // namespace juce::qs::dsp_meter::lufs
