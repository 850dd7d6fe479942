#include "DialwiseNode/DwisNode_UserRequests.h"

#include <algorithm>

DwisNode_UserRequests::Seen& DwisNode_UserRequests::memoryOf (std::uint32_t owner)
{
    if (const auto found = std::find_if (owners.begin(), owners.end(), [owner] (const Seen& s) { return s.owner == owner; });
        found != owners.end())
        return *found;

    // Unused memories have never been used: the least recently used one is one of them while any is left.
    auto& oldest = *std::min_element (owners.begin(), owners.end(), [] (const Seen& a, const Seen& b) { return a.lastUse < b.lastUse; });
    oldest = {};
    oldest.owner = owner;
    return oldest;
}

DwisNode_UserRequests::Actions DwisNode_UserRequests::take (std::uint32_t owner, const juce::ShmRequestBody& body)
{
    Actions actions;

    // A free entry, a body not written yet (an entry just claimed: its owner writes at its next pass)
    // or one that is not its owner's carries nothing, and must not pass for another session.
    if (owner == 0 || body.kindWord == 0 || body.subscriberId != owner)
        return actions;

    const auto reading = juce::ShmUserRequestCodec::read (body);
    auto& seen = memoryOf (owner);
    seen.lastUse = ++uses;

    // The same owner made again: its counters started elsewhere, none is an action.
    if (seen.session != reading.session)
    {
        const auto lastUse = seen.lastUse;
        seen = {};
        seen.owner = owner;
        seen.session = reading.session;
        seen.lastUse = lastUse;
    }

    // A counter seen before that changed is a click; one seen for the first time is taken as it is.
    const auto changed = [] (auto& last, auto now)
    {
        const auto differs = last.has_value() && *last != now;
        last = now;
        return differs;
    };

    for (std::size_t t = 0; t < juce::ShmUserRequestCodec::numTriggers; ++t)
        if (const auto counter = reading.triggers[t])
            actions.resets[t] = changed (seen.triggers[t], *counter);

    if (const auto play = reading.play; play.has_value() && changed (seen.playRequests, play->count))
        actions.playState = play->state;

    if (const auto time = reading.integrationTime; time.has_value() && changed (seen.integrationTimeChoices, time->choices)
                                                   && time->time.has_value())
        actions.chosenIntegrationTime = *time->time;

    if (const auto autoPlay = reading.autoPlay; autoPlay.has_value() && changed (seen.autoPlayClicks, autoPlay->clicks))
        actions.clickedAutoPlay = autoPlay->on;

    return actions;
}
