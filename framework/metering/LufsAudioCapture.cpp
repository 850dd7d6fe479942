#include "framework/metering/LufsAudioCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace juce::qs::dsp_meter
{

LufsAudioCapture::LufsAudioCapture() = default;
LufsAudioCapture::~LufsAudioCapture() = default;

void LufsAudioCapture::prepare (double sampleRate, int size, int channels)
{
    AudioCapture::prepare (sampleRate, size, channels);

    oversampler.reset();
    oversamplerChannels = std::max (0, channels);
    oversamplerBlockSize = std::max (1, size);

    // Oversample towards 192 kHz: the ratio is the largest power of two not above 192 kHz / rate.
    const auto factor = sampleRate > 0.0 ? static_cast<int> (std::nearbyint (192000.0 / sampleRate)) : 0;

    if (factor >= 2 && oversamplerChannels > 0)
    {
        const auto stages = static_cast<size_t> (std::floor (std::log2 (static_cast<double> (factor))));
        oversampler = std::make_unique<juce::dsp::Oversampling<float>> (static_cast<size_t> (oversamplerChannels), stages,
                                                                        juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                                        false, true);
        oversampler->initProcessing (static_cast<size_t> (oversamplerBlockSize));
    }

    weightingFilters.resize (static_cast<size_t> (std::max (0, channels)));

    for (auto& f : weightingFilters)
        f.prepare (sampleRate);
}

int LufsAudioCapture::getOversamplingFactor() const noexcept
{
    return oversampler != nullptr ? static_cast<int> (oversampler->getOversamplingFactor()) : 1;
}

void LufsAudioCapture::push (const juce::AudioBuffer<float>& block) noexcept
{
    takeRestartRequest();
    measureTruePeak (block);
    AudioCapture::push (block);
}

void LufsAudioCapture::restartStoredState() noexcept
{
    // The filters' memory and the peak are of audio the pipeline no longer measures.
    for (auto& f : weightingFilters)
        f.reset();

    if (oversampler != nullptr)
        oversampler->reset();

    truePeakMax.store (truePeakFloorDb, std::memory_order_release);
}

namespace
{

/** True when none of the samples is NaN or infinite (an exponent of all ones); branch-free, so the
    compiler can vectorise it. */
bool allFinite (const float* samples, int n) noexcept
{
    std::uint32_t nonFinite = 0;

    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        nonFinite |= static_cast<std::uint32_t> ((bits & 0x7f800000u) == 0x7f800000u);
    }

    return nonFinite == 0;
}

/** The lowest and highest sample seen so far. */
struct Extremes
{
    float lowest = 0.0f, highest = 0.0f;

    void include (const float* samples, int n) noexcept
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (samples, n);
        lowest = std::min (lowest, range.getStart());
        highest = std::max (highest, range.getEnd());
    }

    /** The same, skipping NaN and infinite samples. */
    void includeFinite (const float* samples, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            if (std::isfinite (samples[i]))
            {
                lowest = std::min (lowest, samples[i]);
                highest = std::max (highest, samples[i]);
            }
        }
    }
};

} // namespace

void LufsAudioCapture::measureTruePeak (const juce::AudioBuffer<float>& block) noexcept
{
    const auto channels = std::min (block.getNumChannels(), oversamplerChannels);
    const auto numSamples = block.getNumSamples();

    if (channels <= 0 || numSamples <= 0)
        return;

    if (block.hasBeenCleared())
    {
        // Silence: nothing to measure; start the interpolation filters from rest again.
        if (oversampler != nullptr)
            oversampler->reset();

        return;
    }

    Extremes extremes;

    // The oversampler is sized for blocks of the prepared size; longer blocks go in pieces.
    const auto pieceSize = oversampler != nullptr ? oversamplerBlockSize : numSamples;

    for (int start = 0; start < numSamples; start += pieceSize)
    {
        const auto length = std::min (pieceSize, numSamples - start);
        auto finite = true;

        for (int c = 0; c < channels && finite; ++c)
            finite = allFinite (block.getReadPointer (c) + start, length);

        if (! finite)
        {
            // NaN or infinity would stay in the interpolation filters for good: measure this piece's
            // finite samples as they are and restart the filters from rest.
            for (int c = 0; c < channels; ++c)
                extremes.includeFinite (block.getReadPointer (c) + start, length);

            if (oversampler != nullptr)
                oversampler->reset();

            continue;
        }

        if (oversampler == nullptr)
        {
            for (int c = 0; c < channels; ++c)
                extremes.include (block.getReadPointer (c) + start, length);

            continue;
        }

        const juce::dsp::AudioBlock<const float> input (block.getArrayOfReadPointers(), static_cast<size_t> (channels),
                                                        static_cast<size_t> (start), static_cast<size_t> (length));
        const auto upsampled = oversampler->processSamplesUp (input);

        for (size_t c = 0; c < upsampled.getNumChannels(); ++c)
            extremes.include (upsampled.getChannelPointer (c), static_cast<int> (upsampled.getNumSamples()));
    }

    const auto peak = std::max (std::abs (static_cast<double> (extremes.lowest)), std::abs (static_cast<double> (extremes.highest)));
    raiseTruePeak (20.0 * std::log10 (std::max (peak, 1.0e-6)));
}

void LufsAudioCapture::raiseTruePeak (double levelDb) noexcept
{
    // A compare-and-swap loop rather than load-then-store: the worker may take the maximum in between,
    // and this block's peak must then land in the fresh maximum instead of being lost.
    auto current = truePeakMax.load (std::memory_order_relaxed);

    while (levelDb > current && ! truePeakMax.compare_exchange_weak (current, levelDb, std::memory_order_acq_rel, std::memory_order_relaxed))
    {
    }
}

void LufsAudioCapture::processStored (int channel, float* samples, int numSamples) noexcept
{
    if (channel < static_cast<int> (weightingFilters.size()))
        weightingFilters[static_cast<size_t> (channel)].process (samples, numSamples);
}

} // namespace juce::qs::dsp_meter
