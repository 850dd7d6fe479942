#pragma once

#include "framework/metering/AudioCapture.h"
#include "tests/framework/metering/TestSignals.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace qs::test
{

/** Takes every sample waiting in `capture`, channel by channel (as the worker would, bypassing framing). */
inline std::vector<std::vector<float>> drainCapture (juce::qs::dsp_meter::AudioCapture& capture)
{
    auto& fifo = capture.getFifo();
    const auto& ring = capture.getRing();
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);

    std::vector<std::vector<float>> out (static_cast<size_t> (ring.getNumChannels()));

    for (int c = 0; c < ring.getNumChannels(); ++c)
    {
        const auto* src = ring.getReadPointer (c);
        auto& dest = out[static_cast<size_t> (c)];
        dest.assign (src + start1, src + start1 + size1);
        dest.insert (dest.end(), src + start2, src + start2 + size2);
    }

    fifo.finishedRead (size1 + size2);
    return out;
}

/** A stereo (or n-channel) block of the test ramp starting at absolute sample `first`. */
inline juce::AudioBuffer<float> rampBlock (std::int64_t first, int numSamples, int channels = 2)
{
    juce::AudioBuffer<float> block (channels, numSamples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (c, i, signals::rampValue (first + i, c));

    return block;
}

/** Data-ready target that counts signals and remembers what the capture held at the last one. */
class CountingTarget final : public juce::qs::dsp_meter::DataReadyTarget
{
public:
    explicit CountingTarget (const juce::qs::dsp_meter::AudioCapture* observed = nullptr) : capture (observed) {}

    void dataReady() noexcept override
    {
        if (capture != nullptr)
            readyAtLastSignal = capture->getNumReady();

        signals.fetch_add (1, std::memory_order_relaxed);
    }

    int count() const noexcept { return signals.load (std::memory_order_relaxed); }

    int readyAtLastSignal = -1;

private:
    const juce::qs::dsp_meter::AudioCapture* capture;
    std::atomic<int> signals { 0 };
};

} // namespace qs::test
