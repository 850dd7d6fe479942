#pragma once

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "Dialwise/screens/DragDropEntry_Meter.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "shared/link/NodeEntry.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/shared/kit/ManualFrameSource.h"
#include "tests/support/ManualDelayedCalls.h"
#include "tests/support/TestSupport.h"

#include <cstdint>
#include <memory>

namespace qs::test
{

/** Raw bytes laid out as a meter tile's drag record (little-endian magic, screen type, kind bit),
    cut or padded to `size`, for records the tiles would never write. */
inline juce::MemoryBlock meterTileRecord (int screenType, int kindBit, juce::uint32 magic = DragDropEntry_Meter::magic,
                                          size_t size = DragDropEntry_Meter::numBytes)
{
    juce::MemoryBlock block (size, true);
    auto* bytes = static_cast<std::uint8_t*> (block.getData());
    const std::uint8_t full[12] = { static_cast<std::uint8_t> (magic), static_cast<std::uint8_t> (magic >> 8),
                                    static_cast<std::uint8_t> (magic >> 16), static_cast<std::uint8_t> (magic >> 24),
                                    static_cast<std::uint8_t> (screenType), static_cast<std::uint8_t> (screenType >> 8),
                                    static_cast<std::uint8_t> (screenType >> 16), static_cast<std::uint8_t> (screenType >> 24),
                                    static_cast<std::uint8_t> (kindBit), static_cast<std::uint8_t> (kindBit >> 8), 0xEE, 0xEE };

    for (size_t i = 0; i < size && i < sizeof (full); ++i)
        bytes[i] = full[i];

    return block;
}

/** A node entry's NA value with a channel mode (0 mono, 1 stereo, 2 left, 3 right). */
inline juce::var vuEntry (std::uint32_t instanceId, int channelMode)
{
    juce::NodeEntry entry;
    entry.instanceId = instanceId;
    entry.channelMode = channelMode;
    entry.setName ("Source");
    return juce::NodeEntry::toNaValue (entry);
}

/** A processor, frames and delayed calls the test steps by hand, and the editor's screen animator. */
struct ScreenRig
{
    ScreenRig()
    {
        // The processor's delayed calls run on the message loop: its default routing, which docks
        // screen types of its own, would land in any test that waits a second.
        processor.getNodesManager().cancelDefaultRouting();

        auto calls = std::make_unique<ManualDelayedCalls>();
        animatorCalls = calls.get();
        animator = std::make_unique<Dwis_ScreenAnimator> (frames, std::move (calls));
    }

    Dwis_ParamsManager& params() { return processor.getDwisParamsManager(); }
    juce::var na (int id) { return params().getNaValue (id); }

    /** What the screens take: the processor, its pipelines and the animator on the test's frames. */
    QSDW_MeterContext context() { return QSDW_MeterContext::of (processor, *animator); }
    void setNa (int id, const juce::var& value) { params().setNaParam (nullptr, id, value); }

    /** Steps frames until the animator has no task left (its check included), then delivers the
        animator's messages. */
    bool finishAnimations()
    {
        for (int i = 0; i < 200 && animator->hasRunningAnimations(); ++i)
        {
            frames.frame (16);
            animator->timerCallback();
        }

        pumpPendingMessages();
        return ! animator->hasRunningAnimations();
    }

    qs::test::QuietProcessor processor;
    ManualFrameSource frames;
    ManualDelayedCalls* animatorCalls = nullptr;
    std::unique_ptr<Dwis_ScreenAnimator> animator;
};

} // namespace qs::test
