#pragma once

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "shared/kit/QsAnimationFrameSource.h"
#include "shared/link/NodeEntry.h"

#include <array>
#include <cstdint>

/** What the live meter widgets take their settings, data and frames from: the parameter manager,
    the nodes manager (this instance's own id and the node-side updaters), the processor's local
    pipelines and the editor's frame source. `of` fills it from a processor; tests and the gallery
    put pipelines of their own (on a manual engine clock) and a manual frame source in their place.

    Nothing is owned; everything named must outlive the widgets. Message thread. */
struct QSDW_MeterContext
{
    using FftPipeline = Dwis_PluginInstance::FftPipeline;
    using CorrelationPipeline = Dwis_PluginInstance::CorrelationPipeline;
    using DorrPipeline = Dwis_PluginInstance::DorrPipeline;

    Dwis_ParamsManager& params;
    juce::QsAnimationFrameSource& frames;
    Dwis_NodesManager* nodes = nullptr;                  // null: no node is ever read
    FftPipeline* spectrum = nullptr;                     // null: the own input is never read
    std::array<CorrelationPipeline*, 3> correlation {};  // 30, 10 and 3 bands
    DorrPipeline* dorrough = nullptr;

    /** The processor's parameter manager, nodes manager and local pipelines, with these frames. */
    static QSDW_MeterContext of (Dwis_PluginInstance& processor,
                                 juce::QsAnimationFrameSource& frames = juce::QsAnimationFrameSource::getDisplayFrames());

    /** The instance id that names this main instance's own input (0 without a nodes manager). */
    std::uint32_t ownInstanceId() const noexcept { return nodes != nullptr ? nodes->getOwnInstanceId() : 0u; }

    /** The typed updater of the nodes manager's pipeline for node entry `naId`, or null. */
    template <typename Updater>
    Updater* nodeUpdater (int naId) const
    {
        if (nodes == nullptr)
            return nullptr;

        auto* pipeline = dynamic_cast<ShmPipelineOf<Updater>*> (nodes->getPipeline (naId));
        return pipeline != nullptr ? &pipeline->getKindUpdater() : nullptr;
    }
};

/** Where a live meter reads from, by its node entry: nothing assigned (the display only falls), this
    instance's own input, or a node. */
enum class QSDW_MeterSource
{
    fallOnly,
    local,
    node
};

/** The source for an entry; a source that is not there (no local pipeline, no node updater) counts as
    none, so the display falls. */
inline QSDW_MeterSource chooseMeterSource (const juce::NodeEntry& entry, std::uint32_t ownInstanceId, bool hasLocal, bool hasNode) noexcept
{
    if (! entry.isAssigned())
        return QSDW_MeterSource::fallOnly;

    if (entry.instanceId == ownInstanceId)
        return hasLocal ? QSDW_MeterSource::local : QSDW_MeterSource::fallOnly;

    return hasNode ? QSDW_MeterSource::node : QSDW_MeterSource::fallOnly;
}
