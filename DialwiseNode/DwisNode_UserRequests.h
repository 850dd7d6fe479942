#pragma once

#include "shared/link/ShmUserRequests.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

/** The node's memory of the user requests that main plug-ins carry in their request bodies
    (juce::ShmUserRequests), one per request entry of its slot: the owner and session it read there
    last, the last counter of each trigger and the last play-request count.

    From it the node learns what users asked for since: a trigger whose counter differs from the last
    one seen is one reset, a play-request count that differs asks for the body's play state. What it
    has not seen before it takes as it is, without acting: the first body of an owner's session (a
    main plug-in that subscribes, or was made again), and the first counter of each trigger in it. A
    body of a kind that does not carry a trigger leaves the memory of that trigger alone, so that a
    main plug-in that shows the node in several kinds acts once per click.

    The memory lives as long as the node's writer (per-meter writers are made anew when the node
    attaches again, so they cannot hold it). An entry is forgotten when it is free or stale.

    Message thread (the node writer's tick). */
class DwisNode_UserRequests
{
public:
    using Trigger = juce::ShmUserRequestCodec::Trigger;

    /** What a body asks of the node. */
    struct Actions
    {
        std::array<bool, juce::ShmUserRequestCodec::numTriggers> resets {}; // indexed by Trigger
        std::optional<int> playState;                                       // 0..3

        bool resetsBy (Trigger trigger) const noexcept { return resets[static_cast<std::size_t> (trigger)]; }
    };

    /** Takes the body that entry `entry` (0..15) holds for `owner`, and returns the actions whose
        counters changed since the last body of the same owner and session there. An entry index out
        of range gives no action. */
    Actions take (int entry, std::uint32_t owner, const juce::ShmRequestBody& body);

    /** The entry is free or stale: what it carried is forgotten. */
    void forget (int entry) noexcept;

private:
    struct Seen
    {
        std::uint32_t owner = 0;
        std::uint16_t session = 0;
        std::array<std::optional<std::uint8_t>, juce::ShmUserRequestCodec::numTriggers> triggers {};
        std::optional<std::uint16_t> playRequests;
    };

    std::array<std::optional<Seen>, juce::ShmLayout::numEntries> entries;
};
