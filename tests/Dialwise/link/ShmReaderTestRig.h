#pragma once

#include "Dialwise/link/QsSharedMemoryReader.h"
#include "shared/link/ShmPayloadCodec.h"
#include "tests/support/ShmTestSupport.h"

#include <cstdint>
#include <string>

namespace qs::test
{

/** A segment of this test with a node side (a plain segment handle that claims slots and publishes
    records as a node's writer does) and a main plug-in's reader, both on one manual segment clock. */
struct ShmReaderRig
{
    explicit ShmReaderRig (const std::string& testName) : segmentName (testName)
    {
        nodeSide.createOrOpen (segmentName.name);
        reader.connect (segmentName.name);
        reader.setSubscriberId (mainId);
    }

    /** A node in a fresh slot, alive now. */
    int addNode (std::uint32_t id, std::uint32_t parent = 0)
    {
        const auto slot = nodeSide.access().claimSlot (id, parent);
        nodeSide.access().storeHeartbeat (slot);
        return slot;
    }

    /** The node of `slot` publishes a levels record of `dB` on both channels. */
    void publishLevels (int slot, float dB, double timeStamp = 1.0)
    {
        juce::ShmPayloadCodec::Levels levels;
        levels.level = levels.peak = levels.max = { dB, dB };
        juce::ShmPayload payload {};
        juce::ShmPayloadCodec::encode (levels, timeStamp, payload);
        nodeSide.access().publishRecord (slot, 0x0004, payload);
    }

    void publishLufs (int slot, float momentary)
    {
        juce::ShmPayloadCodec::Lufs lufs;
        lufs.momentary = momentary;
        juce::ShmPayload payload {};
        juce::ShmPayloadCodec::encode (lufs, juce::ShmPayloadCodec::PlayState::PLAYING, 1.0, payload);
        nodeSide.access().publishRecord (slot, 0x0010, payload);
    }

    static constexpr std::uint32_t mainId = 0x4D41494E;

    ScopedSegmentName segmentName;
    qs::platform::ManualSegmentClock clock;
    juce::QsSharedMemorySegment nodeSide { "node", qs::platform::systemSharedMemory(), clock };
    juce::Shm_Capture reader { qs::platform::systemSharedMemory(), clock };
};

} // namespace qs::test
