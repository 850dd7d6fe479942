#pragma once

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/hid/HidMeterSource.h"

#include "shared/link/NodeEntry.h"

#include <atomic>
#include <cstdint>

/** The main plug-in's own pipelines as meter sources, one adapter per kind. */
using HidLocalLevelSource = HidPipelineSource<Dwis_PluginInstance::LevelPipeline, HidLevelSource>;
using HidLocalKmtrSource = HidPipelineSource<Dwis_PluginInstance::KmtrPipeline, HidKmtrSource>;
using HidLocalDorroughSource = HidPipelineSource<Dwis_PluginInstance::DorrPipeline, HidDorroughSource>;
using HidLocalCorrelationSource = HidPipelineSource<Dwis_PluginInstance::CorrelationPipeline, HidCorrelationSource>;

class HidLocalSpectrumSource final : public HidPipelineSource<Dwis_PluginInstance::FftPipeline, HidSpectrumSource>
{
public:
    using HidPipelineSource::HidPipelineSource;

    float getFallRate() const noexcept override { return pipeline.engine().getSpectrumResponse().getFallRate(); }
};

using HidLocalVuSource = HidPipelineSource<Dwis_PluginInstance::VuPipeline, HidVuSource>;

class HidLocalLoudnessSource final : public HidPipelineSource<Dwis_PluginInstance::LufsPipeline, HidLoudnessSource>
{
public:
    using HidPipelineSource::HidPipelineSource;

    int getPlayState() const noexcept override { return static_cast<int> (pipeline.engine().getPlayState()); }
};

/** Where a bridge takes its values from, chosen by the node entry of its meter. */
enum class HidSourceKind : std::uint8_t
{
    fallOnly, // no node assigned: the display falls without data
    local,    // the entry names this instance: its own pipeline
    node      // another instance: the node's reader
};

/** The source a node entry names. An entry that names a node the link has no reader for falls. */
inline HidSourceKind chooseSource (const juce::NodeEntry& entry, std::uint32_t ownInstanceId, bool hasNodeSource) noexcept
{
    if (! entry.isAssigned())
        return HidSourceKind::fallOnly;

    if (entry.instanceId == ownInstanceId)
        return HidSourceKind::local;

    return hasNodeSource ? HidSourceKind::node : HidSourceKind::fallOnly;
}

/** The source choice a bridge shares between its parameter reactions (message thread, writer) and
    its ticks (HID thread, reader): one atomic word, so a tick uses the old or the new source whole. */
class HidSourceSelection
{
public:
    void set (HidSourceKind kind) noexcept { value.store (static_cast<std::uint8_t> (kind), std::memory_order_release); }
    HidSourceKind get() const noexcept { return static_cast<HidSourceKind> (value.load (std::memory_order_acquire)); }

private:
    std::atomic<std::uint8_t> value { static_cast<std::uint8_t> (HidSourceKind::node) };
};
