#pragma once

#include "framework/metering/MeterCapture.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace juce::qs::dsp_meter
{

class FrameProvider;

/** The audio thread's end of a meter pipeline that needs the samples themselves (spectrum,
    correlation): a single-producer single-consumer ring of the pushed audio. The audio thread pushes
    each processed block; the worker takes the samples out one hop at a time with
    pullFramesFromCapture().

    Contract: prepare() allocates and runs while the worker is out of the owning pipeline; push() is
    noexcept, allocates nothing, takes no lock and accepts any block size and channel count.

    A block of up to the prepared block size is stored whole or not at all. When one does not fit (the
    worker is late), the capture overflows: it drops that block and every following one whole until
    the worker has taken what is left (restartAfterOverflow), and the worker then starts its frames from
    silence, so that no frame ever joins the audio before the hole to the audio after it. A larger
    block (a host that gives more than it announced) is taken as consecutive pieces of the prepared
    block size under the same rule: the pieces that fit are stored, and from the first that does not
    the capture overflows. The worker cannot take samples in the middle of a push, so of a block larger
    than the ring only its first ring's worth is measured, and the rest is a hole like any other.
    Pipelines size the ring with captureSizeFor(), which leaves room for a whole frame of such a block. */
class AudioCapture final : public MeterCapture
{
public:
    AudioCapture();
    ~AudioCapture() override = default;

    AudioCapture (const AudioCapture&) = delete;
    AudioCapture& operator= (const AudioCapture&) = delete;

    /** Owner thread (worker out of the pipeline): empties the FIFO and makes room for `size` - 1
        samples of `channels` channels, all silent. Blocks of up to `blockSize` samples are stored whole
        or not at all, larger ones in pieces of that size (see the class comment); 0 or less: of the
        ring's capacity. Allocates. */
    void prepare (int size, int channels, int blockSize = 0);

    /** Audio thread: copies `block` into the ring (zeros for a block marked silent; ring channels the
        block lacks receive silence), commits it and then signals the data-ready callback. A block
        that does not fit, and every block after it until the worker has emptied the ring, is dropped
        whole, and of a block larger than the prepared block size the pieces that do not fit are (see
        the class comment); a push that drops signals too, so that the worker comes. */
    void push (const juce::AudioBuffer<float>& block) noexcept override;

    /** The worker's side (the worker, or the owner while no pass uses the capture): drops every
        committed sample and ends an overflow. Lock-free; the audio thread may be pushing meanwhile,
        and a block it commits during the call is dropped or kept whole. */
    void startFromEmpty() noexcept override;

    /** Worker: after an overflow, once fewer than `hopLength` samples are left (every whole hop from
        before the hole has been taken), drops them and lets the audio thread push again; returns true
        then, and the caller starts its frames from silence. False otherwise. */
    bool restartAfterOverflow (int hopLength) noexcept;

    /** Worker (or any thread for a snapshot): samples committed and not yet taken. */
    int getNumReady() const noexcept { return fifo.getNumReady(); }

    /** Audio thread (or any thread for a snapshot): samples a push can store now (none while the
        capture waits for the worker after an overflow). */
    int getFreeSpace() const noexcept override { return overflowPending.load (std::memory_order_acquire) ? 0 : fifo.getFreeSpace(); }

    /** Samples the ring can hold at once (the prepared size - 1). */
    int getCapacity() const noexcept { return fifo.getTotalSize() - 1; }

    /** Samples of the pieces a block larger than them is taken in (see prepare). */
    int getPieceLength() const noexcept { return pieceLength; }

    /** Channels of the ring. */
    int getNumChannels() const noexcept { return ring.getNumChannels(); }

    /** Worker: the ring and its FIFO positions, for pullFramesFromCapture(). */
    const juce::AudioBuffer<float>& getRing() const noexcept { return ring; }
    juce::AbstractFifo& getFifo() noexcept { return fifo; }

private:
    juce::AbstractFifo fifo;          // positions: valid end written by the audio thread, valid start by the worker
    juce::AudioBuffer<float> ring;    // samples written by the audio thread in its free region only, read by the worker
    float* const* ringChannels = nullptr; // cached at prepare so that push never touches the buffer's flags
    int pieceLength = 1;                  // owner (prepare), then read by the audio thread

    // Raised by the audio thread when a block did not fit, cleared by the worker once it has taken
    // what was left (or by startFromEmpty); while it is raised the audio thread stores nothing.
    std::atomic<bool> overflowPending { false };
};

/** Worker: when at least one hop of the provider is waiting in the capture, moves exactly one hop into
    the provider (which then holds the newest complete frame) and returns true; otherwise false. */
bool pullFramesFromCapture (AudioCapture& capture, FrameProvider& provider) noexcept;

/** The ring size a pipeline prepares its capture with: room for two host blocks of up to
    `maxBlockSize` on top of a frame of `frameLength` samples that the worker has not taken yet, so
    that a render faster than real time loses nothing as long as the worker passes about once per
    block. A worker later still leaves a hole (see AudioCapture); a render that outruns the worker
    further (offline) pushes with MWorkerThread::pushWithoutLoss. Of a block larger than announced,
    the pieces of `maxBlockSize` that fit make, with the part of a hop that waits before them, more
    than a frame of unbroken audio. */
int captureSizeFor (int maxBlockSize, int frameLength) noexcept;

} // namespace juce::qs::dsp_meter
