/*
 * Sizes the correlation meter's capture, frame provider and engine for one stream format; the
 * setters store their value and rerun prepare with the remembered format, so a change restarts the
 * results too.
 */
#include "framework/metering/MPipeline_Correl_WMB.h"

#include <algorithm>
#include <cmath>

namespace juce::qs::dsp_meter
{

MPipeline_Correl_WMB::MPipeline_Correl_WMB (const ::qs::platform::EngineClock& clock) : correlationEngine (clock) {}

void MPipeline_Correl_WMB::prepare (double sampleRate, int blockSize, int channels)
{
    preparedSampleRate = sampleRate;
    preparedBlockSize = blockSize;
    // Kept as passed because the setters feed it back into prepare; the widened count would give a
    // one-channel input a two-channel capture.
    captureChannels = channels;
    preparedChannels = std::max (channels, 2);

    correlationEngine.setBandLayout (lowestHz, highestHz, bandCount, timeConstantMs);

    // Whole samples: 800 at 48 kHz, 735 at 44.1 kHz.
    const auto hop = static_cast<int> (std::nearbyint (sampleRate * hopMs / 1000.0));
    provider.prepare (sampleRate, hop, preparedChannels);

    const auto kindSize = 4 * std::max (blockSize, provider.getHopLength());
    audioCapture.prepare (std::max (kindSize, captureSizeFor (blockSize, provider.getFrameLength())), channels, std::max (1, blockSize));

    correlationEngine.prepare (sampleRate, 0, 0);
    correlationEngine.resetResultRing();
}

void MPipeline_Correl_WMB::setTimeConstant (float ms)
{
    timeConstantMs = ms;

    if (isPrepared())
        prepare (preparedSampleRate, preparedBlockSize, captureChannels);
}

void MPipeline_Correl_WMB::setBandCount (int n)
{
    // A negative count becomes 0; before the first prepare it is only stored.
    bandCount = std::max (0, n);

    if (isPrepared())
        prepare (preparedSampleRate, preparedBlockSize, captureChannels);
}

} // namespace juce::qs::dsp_meter
