#include "framework/metering/OverlapFrameProvider.h"

#include <algorithm>
#include <cmath>

namespace juce::qs::dsp_meter
{

namespace
{

/** The longest frame a provider makes (samples): far beyond any real window at any real rate. */
constexpr double maxLength = 1 << 30;

/** Nearest integer, halves to even (the default floating-point rounding mode). */
int roundHalfEven (double v) noexcept { return static_cast<int> (std::nearbyint (v)); }

} // namespace

OverlapFrameProvider::OverlapFrameProvider (double windowMs, double hopMs, int setting)
    : requestedWindowMs (windowMs), requestedHopMs (hopMs), overlapSetting (setting)
{
}

void OverlapFrameProvider::prepare (double sampleRate, int requestedFrameLength, int channels)
{
    numChannels = std::max (0, channels);
    frameLength = 0;
    hopLength = -1;

    if (sampleRate > 0.0 && std::isfinite (sampleRate))
    {
        if (overlapSetting < 0)
        {
            actualWindowMs = requestedWindowMs;
            actualHopMs = requestedHopMs;
            const auto window = requestedWindowMs * sampleRate / 1000.0;
            const auto hop = requestedHopMs * sampleRate / 1000.0;

            // However low the rate, a window and a hop hold at least one sample each, so that the meters
            // keep measuring (coarsely); lengths no buffer can hold leave the provider unusable.
            if (window > 0.0 && hop > 0.0 && window < maxLength && hop < maxLength)
            {
                frameLength = std::max (1, roundHalfEven (window));
                hopLength = std::max (1, roundHalfEven (hop));
            }

            if (frameLength > 0 && hopLength > 0)
                overlapExponent = static_cast<int> (std::nearbyint (std::log2 (static_cast<float> (frameLength) / static_cast<float> (hopLength))));
        }
        else
        {
            overlapExponent = overlapSetting;
            frameLength = requestedFrameLength;
            hopLength = overlapExponent < 31 ? frameLength >> overlapExponent : 0;
            actualWindowMs = frameLength * 1000.0 / sampleRate;
            actualHopMs = hopLength * 1000.0 / sampleRate;
        }
    }

    if (frameLength <= 0 || hopLength <= 0)
    {
        // Not usable: no frame is ever emitted.
        frameLength = 0;
        hopLength = -1;
    }

    // A hop longer than the window would hand engines more new samples than the frame holds.
    hopLength = std::min (hopLength, frameLength);

    history.setSize (numChannels, frameLength, false, true, false);
    history.clear();
    historyWritePosition = 0;

    output.setSize (numChannels, frameLength, false, true, false);
    output.clear();
}

void OverlapFrameProvider::reset() noexcept
{
    history.clear();
    historyWritePosition = 0;
    output.clear();
}

void OverlapFrameProvider::writeToHistory (int channel, int position, const float* source, int numSamples) noexcept
{
    auto* dest = history.getWritePointer (channel);

    while (numSamples > 0)
    {
        const auto chunk = std::min (numSamples, frameLength - position);

        if (source != nullptr)
        {
            juce::FloatVectorOperations::copy (dest + position, source, chunk);
            source += chunk;
        }
        else
        {
            juce::FloatVectorOperations::clear (dest + position, chunk);
        }

        numSamples -= chunk;
        position = (position + chunk) % frameLength;
    }
}

void OverlapFrameProvider::addSamples (const juce::AudioBuffer<float>& source, int start1, int size1, int start2, int size2) noexcept
{
    if (frameLength <= 0)
        return;

    // One hop never exceeds the frame; should more arrive, only the newest frame length matters.
    const auto excess = std::max (0, size1 + size2 - frameLength);
    const auto excess1 = std::min (excess, size1);
    start1 += excess1;
    size1 -= excess1;
    start2 += excess - excess1;
    size2 -= excess - excess1;

    const auto copied = source.hasBeenCleared() ? 0 : std::min (numChannels, source.getNumChannels());
    const auto secondPart = (historyWritePosition + size1) % frameLength;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* src = c < copied ? source.getReadPointer (c) : nullptr;
        writeToHistory (c, historyWritePosition, src != nullptr ? src + start1 : nullptr, size1);
        writeToHistory (c, secondPart, src != nullptr ? src + start2 : nullptr, size2);
    }

    historyWritePosition = (secondPart + size2) % frameLength;

    // The oldest sample of the window sits at the write position.
    const auto tail = frameLength - historyWritePosition;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* src = history.getReadPointer (c);
        auto* dest = output.getWritePointer (c);
        juce::FloatVectorOperations::copy (dest, src + historyWritePosition, tail);
        juce::FloatVectorOperations::copy (dest + tail, src, historyWritePosition);
    }
}

} // namespace juce::qs::dsp_meter
