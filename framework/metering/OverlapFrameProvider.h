#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace juce::qs::dsp_meter
{

/** Cuts the audio that a capture hands over, one hop at a time, into analysis frames for an engine.
    Everything but construction runs on the worker (prepare with the worker out of the pipeline). */
class FrameProvider
{
public:
    virtual ~FrameProvider() = default;

    /** Sizes the frames for `sampleRate` (Hz); `frameLength` (samples) is used by power-of-two
        providers. Allocates. */
    virtual void prepare (double sampleRate, int frameLength, int channels) = 0;

    /** Samples per hop (the new samples of each frame); -1 until prepared. */
    virtual int getHopLength() const noexcept = 0;

    /** Samples per frame (the analysis window). */
    virtual int getFrameLength() const noexcept = 0;

    /** The newest complete frame, oldest sample first, channels × frame length. An engine may change it
        in place: the next hop rewrites all of it. */
    virtual juce::AudioBuffer<float>& getOutputBuffer() noexcept = 0;

    /** Takes one hop from a capture ring: `size1` samples from `start1`, then `size2` from `start2`
        (zeros for a source marked silent; channels the source lacks are silent). Allocation-free. */
    virtual void addSamples (const juce::AudioBuffer<float>& source, int start1, int size1, int start2, int size2) noexcept = 0;

    /** Forgets the audio taken so far: the frames restart from silence, as after prepare.
        Allocation-free. */
    virtual void reset() noexcept = 0;
};

/** Overlapping analysis frames: after every hop the output buffer holds the newest window of audio,
    oldest sample first, with the newest hop at its end.

    Two modes:
    - milliseconds (overlap setting < 0): window and hop are given in ms and rounded to samples at
      prepare (halves to even), e.g. 300 ms / 1000/60 ms gives 14400 / 800 samples at 48 kHz; at
      least one sample each, however low the rate;
    - power of two (overlap setting = exponent e >= 0): the frame length comes from prepare and the hop
      is frame length / 2^e.

    The provider keeps the newest frame length of audio in a circular history, so exactly one frame
    completes per hop at every sample rate, also where the window is not a whole number of hops. */
class OverlapFrameProvider final : public FrameProvider
{
public:
    /** `windowMs` and `hopMs` are used in milliseconds mode (overlapSetting < 0); in power-of-two mode
        pass -1.0 for both. */
    OverlapFrameProvider (double windowMs, double hopMs, int overlapSetting);

    /** A provider in milliseconds mode. */
    static OverlapFrameProvider milliseconds (double windowMs, double hopMs) { return { windowMs, hopMs, -1 }; }

    /** A provider in power-of-two mode with 2^exponent frames in flight. */
    static OverlapFrameProvider powerOfTwo (int exponent) { return { -1.0, -1.0, exponent }; }

    void prepare (double sampleRate, int frameLength, int channels) override;
    int getHopLength() const noexcept override { return hopLength; }
    int getFrameLength() const noexcept override { return frameLength; }
    juce::AudioBuffer<float>& getOutputBuffer() noexcept override { return output; }
    void addSamples (const juce::AudioBuffer<float>& source, int start1, int size1, int start2, int size2) noexcept override;
    void reset() noexcept override;

    /** Frames in flight: frame length / hop length (integer division); 0 until prepared. */
    int getNumFrames() const noexcept { return hopLength > 0 ? frameLength / hopLength : 0; }

    /** log2 of the number of frames (rounded), or the power-of-two setting. */
    int getOverlapExponent() const noexcept { return overlapExponent; }

    /** Window and hop as prepared, in ms. */
    double getActualWindowMs() const noexcept { return actualWindowMs; }
    double getActualHopMs() const noexcept { return actualHopMs; }

    int getNumChannels() const noexcept { return numChannels; }

private:
    /** Writes `numSamples` from `source` (zeros for nullptr) into the history from `position` on. */
    void writeToHistory (int channel, int position, const float* source, int numSamples) noexcept;

    double requestedWindowMs, requestedHopMs;
    int overlapSetting;

    double actualWindowMs = -1.0, actualHopMs = -1.0;
    int overlapExponent = 0, numChannels = 0, frameLength = 0, hopLength = -1;

    juce::AudioBuffer<float> history; // the newest frame length of audio per channel, circular
    int historyWritePosition = 0;     // index of the oldest sample, where the next one goes
    juce::AudioBuffer<float> output;
};

} // namespace juce::qs::dsp_meter
