// The node's memory of the user requests in its request entries: only a counter that changed since the
// last body of the same owner and session in an entry is an action; what it sees first it takes as it
// is. Then the same through a real node's writer: bodies of two main plug-ins with different counters,
// read tick after tick, reset nothing until one of them counts a click.

#include "DialwiseNode/DwisNode_UserRequests.h"
#include "shared/link/ShmConfigCodec.h"
#include "tests/DialwiseNode/NodeTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace
{

using Trigger = DwisNode_UserRequests::Trigger;
using Kinds = juce::qs::dsp_meter::MeterKindBits;
namespace Na = DwisNodeNa;

juce::ShmRequestBody userRequestsBody (std::uint16_t kind, const juce::ShmUserRequests& requests, std::uint16_t session)
{
    auto body = juce::ShmConfigCodec::makeBody (7, kind, kind, {});
    juce::ShmUserRequestCodec::stamp (body, requests, session);
    return body;
}

juce::ShmUserRequests userRequestsWith (std::uint8_t loudness, std::uint8_t clips, std::uint16_t plays = 0, std::uint8_t state = 0)
{
    juce::ShmUserRequests r;
    r.loudnessResets = r.truePeakResets = r.momentaryResets = loudness;
    r.levelClipResets = clips;
    r.dorroughHoldResets = clips;
    r.playRequests = plays;
    r.playState = state;
    return r;
}

} // namespace

TEST (NodeUserRequests, OnlyAChangeSinceTheSameSessionIsAnAction)
{
    struct Step
    {
        const char* what;
        int entry;
        std::uint32_t owner;
        std::uint16_t session;
        std::uint16_t kind;
        juce::ShmUserRequests requests;
        std::vector<Trigger> resets;       // expected
        std::optional<int> playState;      // expected
    };

    const std::vector<Step> steps {
        { "the first body is taken as it is", 0, 7, 0x100, Kinds::loudness, userRequestsWith (5, 9, 3, 2), {}, {} },
        { "the same counters again", 0, 7, 0x100, Kinds::loudness, userRequestsWith (5, 9, 3, 2), {}, {} },
        { "a loudness reset and a play request", 0, 7, 0x100, Kinds::loudness, userRequestsWith (6, 9, 4, 3),
          { Trigger::loudnessReset, Trigger::truePeakReset, Trigger::momentaryReset }, 3 },
        { "the first level body of the session: its clip counter is new", 0, 7, 0x100, Kinds::levels, userRequestsWith (6, 9), {}, {} },
        { "a level body leaves the loudness counters alone", 0, 7, 0x100, Kinds::levels, userRequestsWith (99, 10), { Trigger::levelClipReset }, {} },
        { "so the loudness body after it changes nothing", 0, 7, 0x100, Kinds::loudness, userRequestsWith (6, 10, 4, 3), {}, {} },
        { "a kind without triggers changes nothing", 0, 7, 0x100, Kinds::spectrum, userRequestsWith (1, 1, 1), {}, {} },
        { "the owner made again (another session) is taken as it is", 0, 7, 0x200, Kinds::loudness, userRequestsWith (0, 0), {}, {} },
        { "another owner in the entry is taken as it is", 0, 8, 0x200, Kinds::loudness, userRequestsWith (3, 3, 1), {}, {} },
        { "another entry keeps its own memory", 1, 7, 0x200, Kinds::dorrough, userRequestsWith (0, 4), {}, {} },
        { "a Dorrough click", 1, 7, 0x200, Kinds::dorrough, userRequestsWith (0, 5), { Trigger::dorroughHoldReset }, {} },
        { "an entry out of range does nothing", 16, 7, 0x200, Kinds::dorrough, userRequestsWith (0, 6), {}, {} },
    };

    DwisNode_UserRequests memory;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto actions = memory.take (step.entry, step.owner, userRequestsBody (step.kind, step.requests, step.session));

        for (std::size_t t = 0; t < juce::ShmUserRequestCodec::numTriggers; ++t)
        {
            const auto trigger = static_cast<Trigger> (t);
            const auto expected = std::find (step.resets.begin(), step.resets.end(), trigger) != step.resets.end();
            EXPECT_EQ (actions.resetsBy (trigger), expected) << "trigger " << t;
        }

        EXPECT_EQ (actions.playState, step.playState);
    }

    // A forgotten entry starts over.
    memory.forget (1);
    EXPECT_FALSE (memory.take (1, 7, userRequestsBody (Kinds::dorrough, userRequestsWith (0, 9), 0x200)).resetsBy (Trigger::dorroughHoldReset));
}

TEST (NodeUserRequests, TwoMainPlugInsWithOtherCountersResetNothingUntilOneCountsAClick)
{
    qs::test::NodeRig rig ("userRequestsTwoMains");
    auto& node = rig.addNode();
    const auto lufs = [] (const juce::ShmUserRequests& r, std::uint16_t session)
    {
        auto body = juce::ShmConfigCodec::makeBody (0, Kinds::loudness, Kinds::loudness,
                                                    juce::ShmConfigCodec::encodeLufs (juce::ShmLufsSettings::nodeDefaults()));
        juce::ShmUserRequestCodec::stamp (body, r, session);
        return body;
    };
    const auto place = [&] (std::uint32_t subscriber, juce::ShmRequestBody body)
    {
        body.subscriberId = subscriber;
        const auto slot = qs::test::NodeRig::slotOf (node);
        rig.main.access().writeRequestBody (slot, rig.main.registerSubscriber (slot, subscriber), subscriber, body);
    };

    qs::test::NodeParamSpy spy (node.getNodeParamsManager());
    place (101, lufs (userRequestsWith (1, 0), 0x11));
    place (202, lufs (userRequestsWith (0, 0), 0x22));
    qs::test::NodeRig::tick (node, 5);

    const auto resets = [&spy]
    {
        auto n = 0;

        for (const auto& [id, value] : spy.changes)
            n += id == Na::resetLufs ? 1 : 0;

        return n;
    };

    EXPECT_EQ (resets(), 0);

    place (202, lufs (userRequestsWith (1, 0), 0x22));
    qs::test::NodeRig::tick (node, 5);
    EXPECT_EQ (resets(), 1);
}
