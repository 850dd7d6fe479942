#pragma once

#include "DialwiseNode/DwisNodePluginInstance.h"
#include "shared/link/QsSharedMemorySegment.h"
#include "shared/link/ShmConfigCodec.h"
#include "tests/support/ShmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qs::test
{

/** Records every NA change of a node: (id, value) in order. */
class NodeParamSpy final : public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    explicit NodeParamSpy (DwisNodeParamsManager& m) : manager (m)
    {
        for (int id = 0; id < DwisNodeParamsManager::numNaParams; ++id)
            manager.addNaListener (this, id, true);
    }

    ~NodeParamSpy() override
    {
        for (int id = 0; id < DwisNodeParamsManager::numNaParams; ++id)
            manager.removeNaListener (this, id);
    }

    void paramChanged (int id, juce::var value) override { changes.emplace_back (id, value); }

    std::vector<int> ids() const
    {
        std::vector<int> result;

        for (const auto& change : changes)
            result.push_back (change.first);

        return result;
    }

    std::vector<std::pair<int, juce::var>> changes;

private:
    DwisNodeParamsManager& manager;
};

/** Nodes and a main plug-in's view of one segment of this test, on a manual segment clock: the test
    ticks the nodes' writers itself and acts as the main plug-in through the segment operations. */
class NodeRig
{
public:
    explicit NodeRig (const std::string& testName) : segmentName (testName)
    {
        main.createOrOpen (segmentName.name);
    }

    ~NodeRig()
    {
        // Nodes first: their slots are released while the main side still maps the segment.
        nodes.clear();
    }

    /** A new node, attached to the segment (as its prepareToPlay would, without starting timers),
        with the name and colour it handed to its parameters in place. */
    DwisNodePluginInstance& addNode()
    {
        nodes.push_back (std::make_unique<DwisNodePluginInstance> (qs::platform::systemSharedMemory(), clock));
        auto& node = *nodes.back();
        node.getShmWriter().attachToSegment ("test", false);
        pumpPendingMessages();
        return node;
    }

    /** Runs one timer tick of the node's writer, then the messages it posted (its barriers). */
    static void tick (DwisNodePluginInstance& node, int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            node.getShmWriter().onWriterTimer();
            pumpPendingMessages();
        }
    }

    static juce::var na (const DwisNodePluginInstance& node, int id) { return node.getNodeParamsManager().getNaValue (id); }

    static void setNa (DwisNodePluginInstance& node, int id, const juce::var& value)
    {
        node.getNodeParamsManager().setNaParam (nullptr, id, value);
    }

    static int slotOf (const DwisNodePluginInstance& node) { return node.getShmWriter().getSlot(); }

    /** The node's saved state, as a host asks for it. */
    static juce::MemoryBlock stateOf (DwisNodePluginInstance& node)
    {
        juce::MemoryBlock state;
        node.getStateInformation (state);
        return state;
    }

    /** Sets the node's state as a host does, on the calling thread. */
    static void setState (DwisNodePluginInstance& node, const juce::MemoryBlock& state)
    {
        node.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    }

    /** The main plug-in `subscriber` places (or rewrites) its request in the node's slot; returns the
        entry, or -1. */
    int request (const DwisNodePluginInstance& node, std::uint32_t subscriber, std::uint16_t kind, std::uint16_t enable,
                 const juce::ShmConfiguration& configuration = {})
    {
        const auto slot = slotOf (node);
        const auto entry = main.registerSubscriber (slot, subscriber);

        if (entry >= 0)
            main.access().writeRequestBody (slot, entry, subscriber, juce::ShmConfigCodec::makeBody (subscriber, kind, enable, configuration));

        return entry;
    }

    /** A request with a raw kind word and configuration, as a faulty or hostile main plug-in may
        write it. */
    int requestRaw (const DwisNodePluginInstance& node, std::uint32_t subscriber, std::uint32_t kindWord,
                    const juce::ShmConfiguration& configuration)
    {
        const auto slot = slotOf (node);
        const auto entry = main.registerSubscriber (slot, subscriber);
        juce::ShmRequestBody body;
        body.subscriberId = subscriber;
        body.kindWord = kindWord;
        body.configuration = configuration;

        if (entry >= 0)
            main.access().writeRequestBody (slot, entry, subscriber, body);

        return entry;
    }

    ScopedSegmentName segmentName;
    qs::platform::ManualSegmentClock clock;
    juce::QsSharedMemorySegment main { "main", qs::platform::systemSharedMemory(), clock };
    std::vector<std::unique_ptr<DwisNodePluginInstance>> nodes;
};

} // namespace qs::test
