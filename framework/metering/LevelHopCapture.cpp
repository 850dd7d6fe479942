/*
 * Cuts a stream of blocks into hops of equal length and emits one record of peaks and energies per
 * completed hop. prepare() fixes the hop length, channel count and FIFO size; until it has run
 * with a usable rate, push() measures nothing. A hop in progress carries over from push to push,
 * so blocks and hops need not line up. The gap functions fold several lost records into one.
 */
#include "framework/metering/LevelHopCapture.h"

#include "framework/metering/FrameMeasures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace juce::qs::dsp_meter
{

// Copying the lost record keeps its generation, channel count, peaks and energies; the weighted
// energy is dropped, and addToGap() does not gather it either.
void LevelHop::beginGap (const LevelHop& lost) noexcept
{
    *this = lost;
    gap = true;
    weightedEnergy = {};
    lostSamples = lost.numSamples;

    for (size_t c = 0; c < overHops.size(); ++c)
        overHops[c] = lost.peak[c] > 1.0f ? 1u : 0u;
}

void LevelHop::addToGap (const LevelHop& lost) noexcept
{
    for (size_t c = 0; c < peak.size(); ++c)
    {
        // Peak and energy keep the highest single hop, not a total, so numSamples stays the length
        // of one hop while lostSamples grows.
        peak[c] = std::max (peak[c], lost.peak[c]);
        energy[c] = std::max (energy[c], lost.energy[c]);
        overHops[c] += lost.peak[c] > 1.0f ? 1u : 0u;
    }

    lostSamples += lost.numSamples;
    numChannels = std::max (numChannels, lost.numChannels);
}

LevelHopCapture::LevelHopCapture (double hopMs, bool weighting) : hopMilliseconds (hopMs), weighs (weighting) {}

void LevelHopCapture::prepare (double sampleRate, int maxBlockSize, int channels)
{
    // The window does not matter here: the engines sum the hops of theirs.
    hopLength = HopGeometry::of (sampleRate, hopMilliseconds, hopMilliseconds).hopLength;
    numChannels = std::clamp (channels, 0, LevelHop::maxChannels);

    auto capacity = 1;

    if (hopLength > 0)
    {
        const auto samples = heldSeconds * sampleRate + 2.0 * std::clamp (maxBlockSize, 1, maxSizedBlock);
        // At 48 kHz with hops of 800 samples and blocks of 512: 192000 + 1024 = 193024 samples,
        // 241.28 hops, rounded up to 242, plus 2 gives 244 records.
        capacity = static_cast<int> (std::min (std::ceil (samples / hopLength) + 2.0, static_cast<double> (1 << 20)));
    }

    prepareFifo (capacity);

    for (auto& f : filters)
    {
        f.prepare (sampleRate);
        // KWeightingFilter::prepare() sets coefficients only, so the old state has to be cleared
        // separately.
        f.reset();
    }

    restartHop();
}

void LevelHopCapture::restartHop() noexcept
{
    hop = {};
    hop.numChannels = static_cast<std::uint8_t> (numChannels);
    filled = 0;
}

// With no free record, 800-sample hops and 300 samples filled, 499 still fit: the 500th would
// complete a hop.
int LevelHopCapture::getFreeSpace() const noexcept
{
    if (hopLength <= 0)
        return std::numeric_limits<int>::max();

    // The samples up to the one that would complete a record with no room left.
    const auto samples = (static_cast<std::int64_t> (getFreeRecords()) + 1) * hopLength - filled - 1;
    return static_cast<int> (std::clamp<std::int64_t> (samples, 0, std::numeric_limits<int>::max()));
}

void LevelHopCapture::push (const juce::AudioBuffer<float>& block) noexcept
{
    if (takeRestart())
    {
        // What the capture kept belongs to audio the pipeline no longer measures.
        for (auto& f : filters)
            f.reset();

        restartHop();
    }

    if (hopLength > 0 && block.getNumSamples() > 0)
    {
        const auto given = block.hasBeenCleared() ? 0 : std::min (block.getNumChannels(), numChannels);
        measure (block.getArrayOfReadPointers(), given, block.getNumSamples());
    }

    signalIfPushed();
}

void LevelHopCapture::measure (const float* const* channels, int numGiven, int numSamples) noexcept
{
    for (int offset = 0; offset < numSamples;)
    {
        // Never zero, since a full hop is restarted at once. With 700 of 800 filled, a weighted
        // block of 512 runs as steps of 100, 256 and 156.
        auto n = std::min (numSamples - offset, hopLength - filled);

        if (weighs)
            n = std::min (n, chunkLength);

        for (int c = 0; c < numChannels; ++c)
        {
            const auto index = static_cast<size_t> (c);

            if (c < numGiven)
            {
                const auto* src = channels[c] + offset;
                hop.peak[index] = std::max (hop.peak[index], FrameMeasures::peak (src, n));
                hop.energy[index] += FrameMeasures::energy (src, n);
            }

            // Silence goes through the filter too: its ringing is part of the weighted audio.
            if (weighs)
            {
                auto* dest = scratch[index].data();

                if (c < numGiven)
                    std::copy_n (channels[c] + offset, n, dest);
                else
                    std::fill_n (dest, n, 0.0f);
            }
        }

        if (weighs)
        {
            if (numChannels == 2)
                KWeightingFilter::processPair (filters[0], scratch[0].data(), filters[1], scratch[1].data(), n);
            else if (numChannels == 1)
                filters[0].process (scratch[0].data(), n);

            for (int c = 0; c < numChannels; ++c)
                hop.weightedEnergy[static_cast<size_t> (c)] += FrameMeasures::energy (scratch[static_cast<size_t> (c)].data(), n);
        }

        offset += n;
        filled += n;

        if (filled == hopLength)
        {
            // Set only on completion; until then `filled` alone tells how far the hop has come.
            hop.numSamples = hopLength;
            emit (hop);
            restartHop();
        }
    }
}

} // namespace juce::qs::dsp_meter
