#pragma once

#include "Dialwise/Dwis_PluginInstance.h"
#include "shared/link/NodeEntry.h"
#include "tests/hosttool/HostToolProcess.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>

namespace qs::test
{

/** A main plug-in's saved state as the tests that host the built main plug-in read and write it. */
struct HostedMainState
{
    /** The saved value of NA parameter `id` in a state tree (void when absent). */
    static juce::var savedNa (const juce::ValueTree& state, int id)
    {
        return state.getChildWithName (settingsType).getChildWithProperty (paramIdProperty, id).getProperty (valueProperty);
    }

    /** The instance id the state saves. */
    static std::uint32_t savedInstanceId (const juce::ValueTree& state)
    {
        return static_cast<std::uint32_t> (static_cast<int> (state.getProperty ("SHM_INSTANCE_ID")));
    }

    /** A state as a user's session would carry it, written by a plug-in of this process that never
        connects: the screens show `leftType` and `rightType`, and every node-entry parameter of
        `routes` points at its node. */
    static juce::MemoryBlock routing (std::int32_t leftType, std::int32_t rightType, const std::map<int, juce::NodeEntry>& routes)
    {
        NoDelayedCalls calls;
        Dwis_NodesServices services;
        services.delayedCalls = &calls;
        services.startTimer = false;
        Dwis_PluginInstance author (services);
        author.getDwisParamsManager().selectScreenMeterType (0, leftType);
        author.getDwisParamsManager().selectScreenMeterType (1, rightType);

        auto state = author.getDwisParamsManager().createState();

        for (const auto& [naId, node] : routes)
            state.getChildWithName (settingsType).getChildWithProperty (paramIdProperty, naId)
                .setProperty (valueProperty, juce::NodeEntry::toNaValue (node), nullptr);

        juce::MemoryOutputStream stream;
        state.writeToStream (stream);
        return stream.getMemoryBlock();
    }

    /** The state the hosted main's host saves now, through `file` (an invalid tree when it could not). */
    static juce::ValueTree saved (HostToolProcess& main, const juce::File& file)
    {
        juce::MemoryBlock bytes;

        if (! main.command ("save-state " + file.getFullPathName()) || ! file.loadFileAsData (bytes))
            return {};

        // The component state may carry the format wrapper's bytes after the plug-in's tree.
        return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    }

    /** Delayed calls that never run. */
    class NoDelayedCalls final : public Dwis_DelayedCalls
    {
    public:
        void callAfter (int, std::function<void()>) override {}
    };

    static inline const juce::Identifier settingsType { "SETTINGS" };
    static inline const juce::Identifier paramIdProperty { "PARAM_ID" };
    static inline const juce::Identifier valueProperty { "VALUE" };
};

} // namespace qs::test
