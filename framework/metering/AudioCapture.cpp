#include "framework/metering/AudioCapture.h"

#include "framework/metering/OverlapFrameProvider.h"

#include <algorithm>

namespace juce::qs::dsp_meter
{

AudioCapture::AudioCapture() : fifo (1) {}

void AudioCapture::prepare (int size, int channels, int blockSize)
{
    size = std::max (1, size);
    channels = std::max (0, channels);

    fifo.setTotalSize (size); // also resets both positions
    pieceLength = blockSize > 0 ? std::min (blockSize, std::max (1, size - 1)) : std::max (1, size - 1);
    ring.setSize (channels, size, false, true, false);
    ring.clear();

    // Taking the write pointers once marks the buffer as holding data for good: after this, neither
    // thread touches the buffer object itself, only the samples (the flags are not thread-safe).
    ringChannels = ring.getArrayOfWritePointers();
    overflowPending.store (false, std::memory_order_release);
}

void AudioCapture::startFromEmpty() noexcept
{
    fifo.finishedRead (fifo.getNumReady());
    overflowPending.store (false, std::memory_order_release);
}

bool AudioCapture::restartAfterOverflow (int hopLength) noexcept
{
    // While the flag is up the audio thread stores nothing, so everything left is from before the hole.
    if (! overflowPending.load (std::memory_order_acquire) || fifo.getNumReady() >= std::max (1, hopLength))
        return false;

    fifo.finishedRead (fifo.getNumReady());
    overflowPending.store (false, std::memory_order_release);
    return true;
}

void AudioCapture::push (const juce::AudioBuffer<float>& block) noexcept
{
    const auto numSamples = block.getNumSamples();

    if (numSamples <= 0 || overflowPending.load (std::memory_order_acquire))
        return;

    // A block larger than the pieces is taken piece by piece while they fit: as many whole pieces as
    // there is room for. One of up to a piece fits whole or not at all.
    const auto freeSpace = fifo.getFreeSpace();
    const auto fits = freeSpace >= numSamples;
    const auto numToStore = fits ? numSamples : numSamples > pieceLength ? freeSpace / pieceLength * pieceLength : 0;

    if (numToStore > 0)
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToWrite (numToStore, start1, size1, start2, size2);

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
        }

        // Commit before signalling, so that a worker woken by the signal finds the samples.
        fifo.finishedWrite (size1 + size2);
    }

    // The rest is a hole: nothing more until the worker has taken what came before it. Raised after
    // the commit, so that the worker's restart cannot come between the samples and the hole.
    if (! fits)
        overflowPending.store (true, std::memory_order_release);

    signalDataReady();
}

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
