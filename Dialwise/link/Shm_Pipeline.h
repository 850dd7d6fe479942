#pragma once

#include "Dialwise/link/QsSharedMemoryReader.h"
#include "Dialwise/link/Shm_Updater.h"

#include <atomic>
#include <cstdint>

/** One meter source that a screen can take from a node: the node-entry parameter it serves, the node
    slot and meter kind to read, and the updater that turns the node's results into display values.

    Threads: the nodes manager binds and unbinds it on the message thread (single-word stores); the
    reader thread "Qs Meter Mother Thread" reads the binding and owns the payload buffer. */
class Shm_Pipeline
{
public:
    Shm_Pipeline (int naIdToServe, int indexInGroup, juce::QsSharedMemoryReader& segmentReader, std::uint16_t meterKind) noexcept
        : naId (naIdToServe), index (indexInGroup), reader (segmentReader), kind (meterKind)
    {
    }

    virtual ~Shm_Pipeline() = default;

    /** The node-entry parameter (398..437) and the meter index in its group (level slot or VU cell). */
    const int naId;
    const int index;

    /** Message thread: the display values drop to their floor (level and VU pipelines only). */
    void resetDisplay() { getUpdater().resetDisplay(); }

    virtual Shm_UpdaterPipeView& getUpdater() noexcept = 0;

    /** Message thread: follow node `id` in `slot` (-1: no slot, the node is away). The two go in
        one word, so that the reader thread never reads one node's slot as another's. */
    void bind (std::uint32_t id, int slot) noexcept { binding.store (packBinding (id, slot), std::memory_order_release); }

    void unbind() noexcept { bind (0, -1); }

    std::uint32_t getNodeId() const noexcept { return static_cast<std::uint32_t> (binding.load (std::memory_order_acquire) >> 32); }
    int getSlot() const noexcept { return slotOf (binding.load (std::memory_order_acquire)); }

    void setKind (std::uint16_t k) noexcept { kind.store (k, std::memory_order_release); }
    std::uint16_t getKind() const noexcept { return kind.load (std::memory_order_acquire); }

    /** Reader thread: tells the updater which node the pipeline follows now (see
        Shm_UpdaterPipeView::followNode), then reads that node's record and, when it is one this
        pipeline has not taken in yet, hands it to the updater. Returns whether it did.

        A record taken in again on every pass would hold the display of a node that stopped
        publishing up for ever (the merge keeps peaks); every publish carries a new time stamp, so
        an unchanged payload is an old one. */
    bool readFromNode()
    {
        const auto bound = binding.load (std::memory_order_acquire);
        const auto slot = slotOf (bound);

        if (getUpdater().followNode (static_cast<std::uint32_t> (bound >> 32), slot >= 0))
            buffer = {}; // another node's payload may be equal to the last one of the node before

        if (slot < 0 || ! reader.readNodeData (slot, getKind(), incoming) || incoming == buffer)
            return false;

        buffer = incoming;
        getUpdater().setNodeData (buffer);
        return true;
    }

private:
    static std::uint64_t packBinding (std::uint32_t id, int slot) noexcept
    {
        return (static_cast<std::uint64_t> (id) << 32) | static_cast<std::uint32_t> (slot);
    }

    static int slotOf (std::uint64_t bound) noexcept { return static_cast<std::int32_t> (static_cast<std::uint32_t> (bound)); }

    juce::QsSharedMemoryReader& reader;
    juce::ShmPayload buffer {};   // reader thread: the last payload taken in
    juce::ShmPayload incoming {}; // reader thread: the payload being read
    std::atomic<std::uint64_t> binding { packBinding (0, -1) }; // node id (high word), slot (low word)
    std::atomic<std::uint16_t> kind;
};

/** A pipeline with its kind's updater. */
template <typename UpdaterType>
class ShmPipelineOf final : public Shm_Pipeline
{
public:
    template <typename... UpdaterArgs>
    ShmPipelineOf (int naIdToServe, int indexInGroup, juce::QsSharedMemoryReader& segmentReader, std::uint16_t meterKind,
                   UpdaterArgs&&... updaterArgs)
        : Shm_Pipeline (naIdToServe, indexInGroup, segmentReader, meterKind), updater (std::forward<UpdaterArgs> (updaterArgs)...)
    {
    }

    Shm_UpdaterPipeView& getUpdater() noexcept override { return updater; }

    /** The typed updater, read by the screens and the HID bridges as a local engine is. */
    UpdaterType& getKindUpdater() noexcept { return updater; }

private:
    UpdaterType updater;
};

using ShmPipeline_KMTR = ShmPipelineOf<Shm_Updater_KMTR>;
using ShmPipeline_LVL = ShmPipelineOf<Shm_Updater_Levels>;
using ShmPipeline_LUFS = ShmPipelineOf<Shm_Updater_LUFS>;
using ShmPipeline_FFT = ShmPipelineOf<Shm_Updater_FFT>;
using ShmPipeline_CORR = ShmPipelineOf<Shm_Updater_CORR>;
using ShmPipeline_VU_dbfs = ShmPipelineOf<Shm_Updater_VU_dbfs>;
using ShmPipeline_DORR = ShmPipelineOf<Shm_Updater_DORR>;
