#pragma once

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "shared/kit/DwisColourPicker.h"
#include "shared/kit/QsAnimationFrameSource.h"
#include "shared/link/NodeEntry.h"

#include <array>
#include <cstdint>
#include <functional>

class Dwis_ScreenAnimator;

/** What the device screens, their settings panels and the live meter widgets take from the editor
    (screens never get the editor itself): the processor (for the meter drop targets), its parameter
    manager, the nodes manager (this instance's own id and the node-side updaters), the processor's
    local pipelines, the editor's screen animator, the frames everything live moves on (the
    animator's) and a way to open the editor's colour picker. `of` fills it from a processor and the
    editor's animator; tests and the gallery put pipelines of their own (on a manual engine clock) in
    place of the processor's, and step the animator's frames by hand.

    Nothing is owned; everything named must outlive the screens and widgets. Message thread. */
struct QSDW_MeterContext
{
    using FftPipeline = Dwis_PluginInstance::FftPipeline;
    using CorrelationPipeline = Dwis_PluginInstance::CorrelationPipeline;
    using DorrPipeline = Dwis_PluginInstance::DorrPipeline;

    /** Opens the editor's colour picker for a chip: the picker starts from `startColour` (ARGB),
        serves `chip` and tells `listener` what the user picks. */
    using OpenColourPicker = std::function<void (DwisColourPicker::ColourSwatchButton& chip, DwisColourPicker::Listener& listener,
                                                 std::uint32_t startColour)>;

    Dwis_PluginInstance& processor;
    Dwis_ParamsManager& params;
    Dwis_ScreenAnimator& animator;
    juce::QsAnimationFrameSource& frames;
    Dwis_NodesManager* nodes = nullptr;                  // null: no node is ever read
    FftPipeline* spectrum = nullptr;                     // null: the own input is never read
    std::array<CorrelationPipeline*, 3> correlation {};  // 30, 10 and 3 bands
    DorrPipeline* dorrough = nullptr;
    OpenColourPicker openColourPicker = [] (DwisColourPicker::ColourSwatchButton&, DwisColourPicker::Listener&, std::uint32_t) {};

    /** The processor's parameter manager, nodes manager and local pipelines, the animator and its
        frames; a picker opener that is empty opens nothing. */
    static QSDW_MeterContext of (Dwis_PluginInstance& processor, Dwis_ScreenAnimator& animator, OpenColourPicker openPicker = {});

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
