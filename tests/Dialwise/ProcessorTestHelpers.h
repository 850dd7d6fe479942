#pragma once

#include "Dialwise/Dwis_PluginInstance.h"
#include "shared/link/NodeEntry.h"

#include <cstdint>

namespace qs::test
{

/** The NA value of a node entry that names `instanceId`. */
inline juce::var nodeEntryOf (std::uint32_t instanceId)
{
    juce::NodeEntry entry;
    entry.instanceId = instanceId;
    entry.setName ("Source");
    return juce::NodeEntry::toNaValue (entry);
}

/** An entry that points at the processor itself. */
inline juce::var ownEntry (const Dwis_PluginInstance& processor)
{
    return nodeEntryOf (processor.getOwnInstanceId());
}

/** An entry that points at another instance (a node). */
inline juce::var foreignEntry (const Dwis_PluginInstance& processor)
{
    return nodeEntryOf (processor.getOwnInstanceId() == 7u ? 8u : 7u);
}

/** The unassigned entry. */
inline juce::var noEntry()
{
    return juce::NodeEntry::toNaValue (juce::NodeEntry {});
}

/** A host transport that a test starts and stops. */
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setIsPlaying (isPlaying);
        return info;
    }

    bool isPlaying = false;
    bool hasPosition = true;
};

inline void setNa (Dwis_PluginInstance& processor, int id, const juce::var& value)
{
    processor.getDwisParamsManager().setNaParam (nullptr, id, value);
}

inline juce::var getNa (const Dwis_PluginInstance& processor, int id)
{
    return processor.getDwisParamsManager().getNaValue (id);
}

} // namespace qs::test
