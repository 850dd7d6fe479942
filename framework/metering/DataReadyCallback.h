#pragma once

#include <atomic>

namespace juce::qs::dsp_meter
{

/** Receives the data-ready signal of a capture. dataReady() runs on the audio thread, so it must not
    allocate, lock or block. */
class DataReadyTarget
{
public:
    virtual ~DataReadyTarget() = default;

    /** Audio thread: the capture has just handed something over (samples, records, or a drop the
        worker has to clear). */
    virtual void dataReady() noexcept = 0;
};

/** The data-ready callback of a capture: the target that a push calls after it stored samples.

    The worker retargets it from the message thread (addPipeline, removal) while the audio thread may
    be calling it, so the target is one atomic pointer: retargeting never tears, and calling an empty
    callback simply does nothing. A target must outlive every push that can still see it; owners
    destroy their worker only after the audio thread has stopped pushing. */
class DataReadyCallback
{
public:
    /** Any thread: makes `newTarget` (or nobody, for nullptr) receive the following signals. */
    void setTarget (DataReadyTarget* newTarget) noexcept { target.store (newTarget, std::memory_order_release); }

    /** Any thread: removes the target; later signals go nowhere. */
    void clear() noexcept { setTarget (nullptr); }

    /** Any thread. */
    bool hasTarget() const noexcept { return target.load (std::memory_order_acquire) != nullptr; }

    /** Audio thread: signals the target, if any. */
    void operator()() const noexcept
    {
        if (auto* t = target.load (std::memory_order_acquire))
            t->dataReady();
    }

private:
    std::atomic<DataReadyTarget*> target { nullptr }; // written by the worker's owner thread, read by the audio thread
};

} // namespace juce::qs::dsp_meter
