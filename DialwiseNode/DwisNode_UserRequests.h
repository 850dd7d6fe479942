#pragma once

#include "shared/link/ShmUserRequests.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

/** The node's memory of the user requests that main plug-ins carry in their request bodies
    (juce::ShmUserRequests), one per main plug-in (the owner of the request entry the body came
    from): the session it read last and the last value of each counter.

    From it the node learns what users asked for since: a trigger whose counter differs from the last
    one seen is one reset, a play-request count that differs asks for the body's play state, a count
    of integration-time choices that differs asks for the body's time, a count of clicks of AUTO that
    differs asks for the auto play the body carries. What it has not seen before it takes as it is,
    without acting: the first body of an owner's session (a main plug-in that subscribes for the first
    time, or was made again), and the first counter of each kind in it (a main plug-in built before
    the request block carries each counter only in the bodies of its own kind). A body that does not
    carry a counter leaves the memory of that counter alone.

    The memory follows the owner, not the entry: a main plug-in that subscribes again (the node
    loaded its state or attached again and its entries were cleared, or the main plug-in stopped and
    started reading the node) is compared with what it carried before, so a click made meanwhile acts
    once when its body arrives. It lives as long as the node's writer and holds the owners seen last
    (at most `capacity`; an owner not seen for longest gives way to a new one).

    Message thread (the node writer's tick). */
class DwisNode_UserRequests
{
public:
    using Trigger = juce::ShmUserRequestCodec::Trigger;

    /** Main plug-ins remembered at once: more than a slot has entries, so that owners that come and
        go are kept too. */
    static constexpr std::size_t capacity = 32;

    /** What a body asks of the node. */
    struct Actions
    {
        std::array<bool, juce::ShmUserRequestCodec::numTriggers> resets {}; // indexed by Trigger
        std::optional<int> playState;                                       // 0..3

        /** A user chose this integration time (0..3): the node measures with it from now on, which
            ends a running measurement. A time a body carries without a choice is none. */
        std::optional<int> chosenIntegrationTime;

        /** A user clicked AUTO, asking for this auto play: the node takes it whatever it had, once per
            click. Nothing from a main plug-in that sends no clicks. */
        std::optional<bool> clickedAutoPlay;

        bool resetsBy (Trigger trigger) const noexcept { return resets[static_cast<std::size_t> (trigger)]; }
    };

    /** Takes a body read from an entry that `owner` holds and returns the actions whose counters
        changed since the last body of the same owner and session. A free entry (owner 0), a body not
        written yet (kind word 0) and one whose subscriber id is not the owner's give no action and
        change nothing. */
    Actions take (std::uint32_t owner, const juce::ShmRequestBody& body);

private:
    struct Seen
    {
        std::uint32_t owner = 0; // 0: unused
        std::uint16_t session = 0;
        std::uint64_t lastUse = 0;
        std::array<std::optional<std::uint8_t>, juce::ShmUserRequestCodec::numTriggers> triggers {};
        std::optional<std::uint16_t> playRequests;
        std::optional<std::uint8_t> integrationTimeChoices;
        std::optional<std::uint8_t> autoPlayClicks;
    };

    /** The memory of `owner`; a fresh one (in place of the one not used for longest) when it has none. */
    Seen& memoryOf (std::uint32_t owner);

    std::array<Seen, capacity> owners {};
    std::uint64_t uses = 0;
};
