#include "DialwiseNode/DwisNode_UserRequests.h"

DwisNode_UserRequests::Actions DwisNode_UserRequests::take (int entry, std::uint32_t owner, const juce::ShmRequestBody& body)
{
    using Codec = juce::ShmUserRequestCodec;

    Actions actions;

    if (entry < 0 || entry >= juce::ShmLayout::numEntries)
        return actions;

    auto& seen = entries[static_cast<std::size_t> (entry)];
    const auto session = Codec::sessionTagOf (body);

    // Another owner, or the same one made again: its counters started elsewhere, none is an action.
    if (! seen.has_value() || seen->owner != owner || seen->session != session)
        seen = Seen { owner, session, {}, {} };

    for (std::size_t t = 0; t < Codec::numTriggers; ++t)
    {
        const auto counter = Codec::triggerOf (body, static_cast<Trigger> (t));

        if (! counter.has_value())
            continue;

        auto& last = seen->triggers[t];
        actions.resets[t] = last.has_value() && *last != *counter;
        last = counter;
    }

    if (const auto play = Codec::playRequestOf (body))
    {
        if (seen->playRequests.has_value() && *seen->playRequests != play->count)
            actions.playState = play->state;

        seen->playRequests = play->count;
    }

    return actions;
}

void DwisNode_UserRequests::forget (int entry) noexcept
{
    if (entry >= 0 && entry < juce::ShmLayout::numEntries)
        entries[static_cast<std::size_t> (entry)].reset();
}
