#pragma once

#include "Dialwise/editor/DragAndDropSource_Node.h"
#include "Dialwise/widgets/DragAndDropTarget_Meter.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/shared/kit/ManualFrameSource.h"

#include <memory>
#include <string>
#include <vector>

namespace qs::test
{

/** The NA ids that go with a node-entry id: the name, stereo and colour ids the screens give the
    meter drop target of that entry (-1 for none). */
struct MeterTargetIds
{
    int entry, name, stereo, colour;
};

inline MeterTargetIds meterTargetIdsFor (int entryId)
{
    if (entryId == 398 || entryId == 399) return { entryId, 469 + entryId - 398, -1, 477 + entryId - 398 };

    if (entryId >= 400 && entryId <= 415)
    {
        const auto base = 68 + 20 * ((entryId - 400) / 4);
        const auto n = (entryId - 400) % 4;
        return { entryId, base + n, base + 16 + n, base + 4 + n };
    }

    if (entryId >= 416 && entryId <= 419) return { entryId, 471 + (entryId - 416) / 2, -1, 479 + (entryId - 416) / 2 };
    if (entryId == 420 || entryId == 421) return { entryId, 473 + entryId - 420, -1, 481 + entryId - 420 };
    if (entryId >= 422 && entryId <= 427) return { entryId, 475 + (entryId - 422) % 2, -1, 483 + (entryId - 422) % 2 };
    if (entryId >= 428 && entryId <= 435) return { entryId, 330 + 2 * (entryId - 428), -1, 331 + 2 * (entryId - 428) };
    return { entryId, 355 + entryId - 436, -1, 357 + entryId - 436 };
}

/** A main plug-in on a test segment with nodes played by the test (`NodesManagerRig`), and the
    editor's screen animator on frames and delayed calls the test steps by hand. */
struct MeterTargetRig
{
    explicit MeterTargetRig (const std::string& testName) : nodes (testName)
    {
        nodes.manager().cancelDefaultRouting();
        auto calls = std::make_unique<ManualDelayedCalls>();
        animatorCalls = calls.get();
        animator = std::make_unique<Dwis_ScreenAnimator> (frames, std::move (calls));
    }

    Dwis_ParamsManager& params() { return nodes.params(); }
    Dwis_PluginInstance& processor() { return *nodes.main; }

    /** Every node's heartbeat and one tick of the nodes manager (its node list). */
    void tick()
    {
        nodes.heartbeats();
        nodes.manager().timerCallback();
    }

    /** A plain target of the entry with the ids the screens give it, attached. */
    std::unique_ptr<DragAndDropTarget_Meter> makeTarget (int entryId)
    {
        const auto ids = meterTargetIdsFor (entryId);
        auto target = std::make_unique<DragAndDropTarget_Meter> (processor(), *animator, ids.entry, ids.name, ids.stereo, ids.colour);
        target->attachToParameters();
        target->setSize (800, 480);
        return target;
    }

    /** The entry the nodes manager lists for a source (this instance or a node). */
    juce::NodeEntry listed (std::uint32_t instanceId)
    {
        for (const auto& e : nodes.manager().getNodeList())
            if (e.instanceId == instanceId)
                return e;

        return {};
    }

    /** What a chip of the nodes list carries: chip 0 left, 1 stereo, 2 right, 3 mono. */
    juce::var chip (std::uint32_t instanceId, int chipIndex)
    {
        return DragAndDropSource_Node::makeDragDescription (listed (instanceId), chipIndex);
    }

    juce::NodeEntry entryAt (int id) { return juce::NodeEntry::fromNaValue (params().getNaValue (id)); }

    NodesManagerRig nodes;
    ManualFrameSource frames;
    ManualDelayedCalls* animatorCalls = nullptr;
    std::unique_ptr<Dwis_ScreenAnimator> animator;
};

/** Counts the writes to a few NA ids. */
struct NaWriteCounter final : public juce::QsParamsManager::NonAutomatableParamListener
{
    NaWriteCounter (juce::QsParamsManager& p, std::vector<int> idsToWatch) : params (p), ids (std::move (idsToWatch))
    {
        for (const auto id : ids)
            params.addNaListener (this, id, true);
    }

    ~NaWriteCounter() override
    {
        for (const auto id : ids)
            params.removeNaListener (this, id);
    }

    void paramChanged (int, juce::var) override { ++writes; }

    juce::QsParamsManager& params;
    std::vector<int> ids;
    int writes = 0;
};

} // namespace qs::test
