#include "framework/metering/LufsAudioCapture.h"

#include <algorithm>
#include <cmath>

namespace juce::qs::dsp_meter
{

LufsAudioCapture::LufsAudioCapture() = default;
LufsAudioCapture::~LufsAudioCapture() = default;

void LufsAudioCapture::prepare (double sampleRate, int size, int channels)
{
    AudioCapture::prepare (sampleRate, size, channels);

    // Rates that round to less than half of the 192 kHz class (up to 128 kHz) are oversampled; the
    // samples of faster rates are close enough to the waveform.
    const auto oversample = std::isfinite (sampleRate) && sampleRate > 0.0 && std::nearbyint (192000.0 / sampleRate) >= 2.0;
    // The audio starts here, from silence: nothing before it counts.
    truePeak.prepare (std::max (0, channels), oversample);
    truePeakMax.store (truePeakFloorDb, std::memory_order_release);
    givenAudio = false;

    weightingFilters.resize (static_cast<size_t> (std::max (0, channels)));

    for (auto& f : weightingFilters)
        f.prepare (sampleRate);
}

void LufsAudioCapture::push (const juce::AudioBuffer<float>& block) noexcept
{
    takeRestartRequest();
    measureTruePeak (block);
    AudioCapture::push (block);
}

void LufsAudioCapture::skipBlock() noexcept
{
    truePeak.forgetHistory();
}

void LufsAudioCapture::restartStoredState() noexcept
{
    // The filters' memory and the peak are of audio the pipeline no longer measures.
    for (auto& f : weightingFilters)
        f.reset();

    // Straight after a prepare the interpolator still holds the silence before the audio. Once audio
    // was given, the host may have gone on without pushing (a pipeline left and registered again),
    // so the next block is not taken to follow it.
    if (givenAudio)
        truePeak.forgetHistory();

    truePeakMax.store (truePeakFloorDb, std::memory_order_release);
}

void LufsAudioCapture::measureTruePeak (const juce::AudioBuffer<float>& block) noexcept
{
    const auto channels = std::min (block.getNumChannels(), truePeak.getNumChannels());
    const auto numSamples = block.getNumSamples();

    if (channels <= 0 || numSamples <= 0)
        return;

    givenAudio = true;
    const auto silent = block.hasBeenCleared();
    auto peak = 0.0f;

    for (int c = 0; c < channels; ++c)
        peak = std::max (peak, silent ? truePeak.feedSilence (c, numSamples) : truePeak.process (c, block.getReadPointer (c), numSamples));

    // Silence after silence leaves the maximum alone (its level would be the floor anyway).
    if (peak > 0.0f)
        raiseTruePeak (20.0 * std::log10 (std::max (static_cast<double> (peak), 1.0e-6)));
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
