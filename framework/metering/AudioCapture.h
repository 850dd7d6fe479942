#pragma once

#include "framework/metering/DataReadyCallback.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace juce::qs::dsp_meter
{

class FrameProvider;

/** The audio thread's end of a meter pipeline: a single-producer single-consumer ring of the pushed
    audio. The audio thread pushes each processed block; the worker takes the samples out one hop at a
    time with pullFramesFromCapture().

    Contract: prepare() allocates and runs while the worker is out of the owning pipeline; push() is
    noexcept, allocates nothing, takes no lock and accepts any block size and channel count. A block
    that does not fit is cut: its first samples are stored, the rest is dropped, so pipelines size the
    ring with captureSizeFor(). */
class AudioCapture
{
public:
    AudioCapture();
    virtual ~AudioCapture() = default;

    AudioCapture (const AudioCapture&) = delete;
    AudioCapture& operator= (const AudioCapture&) = delete;

    /** Owner thread (worker out of the pipeline): empties the FIFO and makes room for `size` - 1
        samples of `channels` channels, all silent. The plain capture ignores `sampleRate`. Allocates. */
    virtual void prepare (double sampleRate, int size, int channels);

    /** Audio thread: copies what fits of `block` into the ring (zeros for a block marked silent; ring
        channels the block lacks receive silence), commits it and then signals the data-ready callback.
        A push that stores nothing signals nothing. */
    virtual void push (const juce::AudioBuffer<float>& block) noexcept;

    /** The callback that push signals; the worker installs its wake here. Any thread (see
        DataReadyCallback for the rules). */
    DataReadyCallback& dataReadyCallback() noexcept { return callback; }

    /** The worker's side (the worker, or the owner while no pass uses the capture): drops every
        committed sample and asks the audio thread to restart, at its next push, what it keeps of
        earlier blocks (a derived capture's filters and peaks). Lock-free; the audio thread may be
        pushing meanwhile, and a block it commits during the call is dropped or kept whole. */
    void startFromEmpty() noexcept;

    /** Worker (or any thread for a snapshot): samples committed and not yet taken. */
    int getNumReady() const noexcept { return fifo.getNumReady(); }

    /** Audio thread (or any thread for a snapshot): samples a push can store now. */
    int getFreeSpace() const noexcept { return fifo.getFreeSpace(); }

    /** Samples the ring can hold at once (the prepared size - 1). */
    int getCapacity() const noexcept { return fifo.getTotalSize() - 1; }

    /** Channels of the ring. */
    int getNumChannels() const noexcept { return ring.getNumChannels(); }

    /** Worker: the ring and its FIFO positions, for pullFramesFromCapture(). */
    const juce::AudioBuffer<float>& getRing() const noexcept { return ring; }
    juce::AbstractFifo& getFifo() noexcept { return fifo; }

protected:
    /** Audio thread: called for each channel and each contiguous part right after the part was stored,
        so that a derived capture can process the stored samples in place (allocation-free). */
    virtual void processStored (int channel, float* samples, int numSamples) noexcept;

    /** Audio thread, at the first push after startFromEmpty: a derived capture restarts what it keeps
        of earlier blocks. Allocation-free. */
    virtual void restartStoredState() noexcept {}

    /** Audio thread: runs restartStoredState once if startFromEmpty asked for it. push calls it first;
        a derived push that looks at the block before calling the base's push calls it itself. */
    void takeRestartRequest() noexcept;

private:
    juce::AbstractFifo fifo;          // positions: valid end written by the audio thread, valid start by the worker
    juce::AudioBuffer<float> ring;    // samples written by the audio thread in its free region only, read by the worker
    float* const* ringChannels = nullptr; // cached at prepare so that push never touches the buffer's flags
    DataReadyCallback callback;
    std::atomic<bool> restartRequested { false }; // raised by startFromEmpty, taken by the audio thread
};

/** The K-meter pipeline's capture; it stores the audio as the plain capture does. */
class KmtrAudioCapture final : public AudioCapture
{
};

/** Worker: when at least one hop of the provider is waiting in the capture, moves exactly one hop into
    the provider (which then holds the newest complete frame) and returns true; otherwise false. */
bool pullFramesFromCapture (AudioCapture& capture, FrameProvider& provider) noexcept;

/** The ring size a pipeline prepares its capture with: room for two host blocks of up to
    `maxBlockSize` on top of a frame of `frameLength` samples that the worker has not taken yet, so
    that a render faster than real time loses nothing as long as the worker passes about once per
    block. A render that outruns the worker further (offline) pushes with
    MWorkerThread::pushWithoutLoss. */
int captureSizeFor (int maxBlockSize, int frameLength) noexcept;

} // namespace juce::qs::dsp_meter
