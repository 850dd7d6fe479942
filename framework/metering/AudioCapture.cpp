#include "framework/metering/AudioCapture.h"

#include "framework/metering/OverlapFrameProvider.h"

#include <algorithm>

namespace juce::qs::dsp_meter
{

AudioCapture::AudioCapture() : fifo (1) {}

void AudioCapture::prepare (double, int size, int channels)
{
    size = std::max (1, size);
    channels = std::max (0, channels);

    fifo.setTotalSize (size); // also resets both positions
    ring.setSize (channels, size, false, true, false);
    ring.clear();

    // Taking the write pointers once marks the buffer as holding data for good: after this, neither
    // thread touches the buffer object itself, only the samples (the flags are not thread-safe).
    ringChannels = ring.getArrayOfWritePointers();
    restartRequested.store (false, std::memory_order_release);
}

void AudioCapture::startFromEmpty() noexcept
{
    // Asked first: a push that starts from now on restarts its state before it stores anything.
    restartRequested.store (true, std::memory_order_release);
    fifo.finishedRead (fifo.getNumReady());
}

void AudioCapture::takeRestartRequest() noexcept
{
    // A plain load first: nearly every push finds no request, and then costs no atomic write.
    if (restartRequested.load (std::memory_order_acquire) && restartRequested.exchange (false, std::memory_order_acq_rel))
        restartStoredState();
}

void AudioCapture::push (const juce::AudioBuffer<float>& block) noexcept
{
    takeRestartRequest();

    const auto numSamples = block.getNumSamples();

    if (numSamples <= 0)
        return;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite (numSamples, start1, size1, start2, size2);

    if (size1 + size2 <= 0)
        return;

    const auto ringChannelCount = ring.getNumChannels();
    const auto copied = std::min (ringChannelCount, block.getNumChannels());
    const auto silent = block.hasBeenCleared();

    for (int c = 0; c < ringChannelCount; ++c)
    {
        auto* dest = ringChannels[c];

        if (c < copied && ! silent)
        {
            const auto* src = block.getReadPointer (c);
            juce::FloatVectorOperations::copy (dest + start1, src, size1);
            juce::FloatVectorOperations::copy (dest + start2, src + size1, size2);
        }
        else
        {
            juce::FloatVectorOperations::clear (dest + start1, size1);
            juce::FloatVectorOperations::clear (dest + start2, size2);
        }

        processStored (c, dest + start1, size1);

        if (size2 > 0)
            processStored (c, dest + start2, size2);
    }

    // Commit before signalling, so that a worker woken by the signal finds the samples.
    fifo.finishedWrite (size1 + size2);
    callback();
}

void AudioCapture::processStored (int, float*, int) noexcept {}

bool pullFramesFromCapture (AudioCapture& capture, FrameProvider& provider) noexcept
{
    const auto hop = provider.getHopLength();

    if (hop <= 0 || capture.getNumReady() < hop)
        return false;

    auto& fifo = capture.getFifo();
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead (hop, start1, size1, start2, size2);
    provider.addSamples (capture.getRing(), start1, size1, start2, size2);
    fifo.finishedRead (size1 + size2);
    return true;
}

int captureSizeFor (int maxBlockSize, int frameLength) noexcept
{
    // + 1: the FIFO keeps one slot free to tell full from empty.
    return 2 * std::max (1, maxBlockSize) + std::max (0, frameLength) + 1;
}

} // namespace juce::qs::dsp_meter
