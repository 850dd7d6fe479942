// The node's memory of the user requests that main plug-ins carry: only a counter that changed since
// the last body of the same owner and session is an action, whatever kind of body carries it, and
// what the node sees first it takes as it is. The memory follows the owner across entries and
// subscriptions. Then the same through a real node's writer: bodies of two main plug-ins with
// different counters reset nothing until one of them counts a click; a click made while the node had
// lost the entry acts once when the main subscribes again; an integration time reaches the node only
// as a user's choice.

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

juce::ShmRequestBody userRequestsBody (std::uint32_t owner, std::uint16_t kind, const juce::ShmUserRequests& requests,
                                       std::uint16_t session)
{
    auto body = juce::ShmConfigCodec::makeBody (owner, kind, kind, {});
    juce::ShmUserRequestCodec::stamp (body, requests, session);
    return body;
}

juce::ShmUserRequests userRequestsWith (std::uint8_t loudness, std::uint8_t clips, std::uint16_t plays = 0, std::uint8_t state = 0,
                                        std::optional<std::uint8_t> time = {}, std::uint8_t choices = 0)
{
    juce::ShmUserRequests r;
    r.loudnessResets = r.truePeakResets = r.momentaryResets = loudness;
    r.levelClipResets = clips;
    r.dorroughHoldResets = clips;
    r.playRequests = plays;
    r.playState = state;
    r.integrationTime = time;
    r.integrationTimeChoices = choices;
    return r;
}

} // namespace

TEST (NodeUserRequests, OnlyAChangeSinceTheSameSessionOfTheSameOwnerIsAnAction)
{
    const std::vector<Trigger> loudnessResets { Trigger::loudnessReset, Trigger::truePeakReset, Trigger::momentaryReset };

    struct Step
    {
        const char* what;
        std::uint32_t owner;
        std::uint16_t session;
        std::uint16_t kind;
        juce::ShmUserRequests requests;
        std::vector<Trigger> resets;        // expected
        std::optional<int> playState, chosen; // expected
        bool olderMain = false;             // a body without the request block
    };

    const std::vector<Step> steps {
        { "the first body is taken as it is, every counter of it", 7, 0x100, Kinds::levels, userRequestsWith (5, 9, 3, 2, {}, 4), {}, {}, {} },
        { "a loudness click, read first from a loudness body", 7, 0x100, Kinds::loudness, userRequestsWith (6, 9, 3, 2, {}, 4), loudnessResets, {}, {} },
        { "a play request in a Dorrough body", 7, 0x100, Kinds::dorrough, userRequestsWith (6, 9, 4, 3, {}, 4), {}, 3, {} },
        { "clip and held-peak resets in a spectrum body", 7, 0x100, Kinds::spectrum, userRequestsWith (6, 10, 4, 3, {}, 4),
          { Trigger::levelClipReset, Trigger::dorroughHoldReset }, {}, {} },
        { "the same counters again", 7, 0x100, Kinds::loudness, userRequestsWith (6, 10, 4, 3, {}, 4), {}, {}, {} },
        { "a time without a choice is none", 7, 0x100, Kinds::vuNeedles, userRequestsWith (6, 10, 4, 3, 2, 4), {}, {}, {} },
        { "another time without a choice is none either", 7, 0x100, Kinds::levels, userRequestsWith (6, 10, 4, 3, 1, 4), {}, {}, {} },
        { "a user's choice", 7, 0x100, Kinds::kMeter, userRequestsWith (6, 10, 4, 3, 3, 5), {}, {}, 3 },
        { "another owner is taken as it is, its time too", 8, 0x200, Kinds::loudness, userRequestsWith (3, 3, 1, 2, 1, 9), {}, {}, {} },
        { "the first owner is still known", 7, 0x100, Kinds::levels, userRequestsWith (7, 10, 4, 3, 3, 5), loudnessResets, {}, {} },
        { "the owner made again (another session) is taken as it is", 7, 0x300, Kinds::loudness, userRequestsWith (0, 0, 0, 0, 2, 1), {}, {}, {} },
        { "an older main plug-in: its first loudness body is taken as it is, its time too", 9, 0x400, Kinds::loudness,
          userRequestsWith (1, 1, 1, 2, 1), {}, {}, {}, true },
        { "its level body carries its clip counter only", 9, 0x400, Kinds::levels, userRequestsWith (9, 1), {}, {}, {}, true },
        { "its next click there acts", 9, 0x400, Kinds::levels, userRequestsWith (9, 2), { Trigger::levelClipReset }, {}, {}, true },
        { "and another time that it sends was its user's choice", 9, 0x400, Kinds::loudness, userRequestsWith (2, 2, 1, 2, 3),
          loudnessResets, {}, 3, true },
        { "a free entry (no owner) is no action", 0, 0x400, Kinds::loudness, userRequestsWith (5, 5, 5, 1), {}, {}, {} },
    };

    DwisNode_UserRequests memory;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        auto body = userRequestsBody (step.owner, step.kind, step.requests, step.session);

        if (step.olderMain)
            body.requestBlock = {};

        const auto actions = memory.take (step.owner, body);

        for (std::size_t t = 0; t < juce::ShmUserRequestCodec::numTriggers; ++t)
        {
            const auto trigger = static_cast<Trigger> (t);
            const auto expected = std::find (step.resets.begin(), step.resets.end(), trigger) != step.resets.end();
            EXPECT_EQ (actions.resetsBy (trigger), expected) << "trigger " << t;
        }

        EXPECT_EQ (actions.playState, step.playState);
        EXPECT_EQ (actions.chosenIntegrationTime, step.chosen);
    }

    // A body not yet written (an entry just claimed) or another owner's body in the entry is none,
    // and leaves the memory as it was.
    EXPECT_FALSE (memory.take (7, juce::ShmRequestBody {}).resetsBy (Trigger::loudnessReset));
    EXPECT_FALSE (memory.take (7, userRequestsBody (8, Kinds::loudness, userRequestsWith (9, 9), 0x300)).resetsBy (Trigger::loudnessReset));
    EXPECT_TRUE (memory.take (7, userRequestsBody (7, Kinds::loudness, userRequestsWith (1, 0), 0x300)).resetsBy (Trigger::loudnessReset));

    // The memory is bounded: an owner not seen while as many others came is new again.
    for (std::uint32_t owner = 100; owner < 100 + DwisNode_UserRequests::capacity; ++owner)
        memory.take (owner, userRequestsBody (owner, Kinds::loudness, userRequestsWith (0, 0), 1));

    EXPECT_FALSE (memory.take (7, userRequestsBody (7, Kinds::loudness, userRequestsWith (2, 0), 0x300)).resetsBy (Trigger::loudnessReset));
}

/** A real node and main plug-ins played through the segment's operations: each places a loudness
    body that carries its user requests. */
struct UserRequestsNode
{
    UserRequestsNode() : node (rig.addNode()) {}

    int slot() const { return qs::test::NodeRig::slotOf (node); }

    /** `shownAutoPlay`: the AUTO of the main's side that shows the node's loudness. */
    void place (std::uint32_t subscriber, const juce::ShmUserRequests& requests, std::uint16_t session,
                std::optional<bool> shownAutoPlay = {})
    {
        auto body = juce::ShmConfigCodec::makeBody (subscriber, Kinds::loudness, Kinds::loudness,
                                                    juce::ShmConfigCodec::encodeLufs (juce::ShmLufsSettings::nodeDefaults()));
        juce::ShmUserRequestCodec::stamp (body, requests, session, shownAutoPlay);
        rig.main.access().writeRequestBody (slot(), rig.main.registerSubscriber (slot(), subscriber), subscriber, body);
    }

    int count (int id) const
    {
        return static_cast<int> (std::count_if (spy.changes.begin(), spy.changes.end(), [id] (const auto& change) { return change.first == id; }));
    }

    int na (int id) const { return juce::QsParamsManager::naValueAsInt (node.getNodeParamsManager().getNaValue (id)); }

    qs::test::NodeRig rig { "userRequestsNode" };
    DwisNodePluginInstance& node;
    qs::test::NodeParamSpy spy { node.getNodeParamsManager() };
};

TEST (NodeUserRequests, TwoMainPlugInsWithOtherCountersResetNothingUntilOneCountsAClick)
{
    UserRequestsNode n;
    n.place (101, userRequestsWith (1, 0), 0x11);
    n.place (202, userRequestsWith (0, 0), 0x22);
    qs::test::NodeRig::tick (n.node, 5);
    EXPECT_EQ (n.count (Na::resetLufs), 0);

    n.place (202, userRequestsWith (1, 0), 0x22);
    qs::test::NodeRig::tick (n.node, 5);
    EXPECT_EQ (n.count (Na::resetLufs), 1);
}

// The node loses the main plug-in's entry (its state was loaded, its slot cleared) and reads it free;
// the user clicks meanwhile; the main plug-in subscribes again: the click acts once.
TEST (NodeUserRequests, AClickMadeWhileTheNodeHadLostTheEntryActsOnceWhenTheMainSubscribesAgain)
{
    UserRequestsNode n;
    n.place (101, userRequestsWith (0, 0), 0x11);
    qs::test::NodeRig::tick (n.node, 2);

    ASSERT_TRUE (n.rig.main.access().leaveEntry (n.slot(), 0, 101));
    qs::test::NodeRig::tick (n.node, 2);

    n.place (101, userRequestsWith (1, 0), 0x11);
    qs::test::NodeRig::tick (n.node, 5);
    EXPECT_EQ (n.count (Na::resetLufs), 1);
}

// An integration time a main plug-in carries without a user's choice (a main of an earlier build
// offered its side's setting when it first showed the node) changes no node, whether it measures or
// not; a user's choice changes any node, and ends its measurement.
TEST (NodeUserRequests, AnIntegrationTimeReachesTheNodeOnlyAsAUsersChoice)
{
    constexpr int playing = 2, stopped = 1;
    UserRequestsNode n;
    qs::test::NodeRig::setNa (n.node, Na::lufsIntegrationTime, 2);
    qs::test::NodeRig::setNa (n.node, Na::lufsPlay, playing);

    n.place (101, userRequestsWith (0, 0, 0, 0, 1), 0x11);
    qs::test::NodeRig::tick (n.node, 2);
    EXPECT_EQ (n.na (Na::lufsIntegrationTime), 2);
    EXPECT_EQ (n.na (Na::lufsPlay), playing);

    n.place (101, userRequestsWith (0, 0, 0, 0, 3, 1), 0x11);
    qs::test::NodeRig::tick (n.node, 2);
    EXPECT_EQ (n.na (Na::lufsIntegrationTime), 3);
    EXPECT_EQ (n.na (Na::lufsPlay), stopped);

    // Stopped, the node measures nothing: a second main plug-in that first shows it, and then carries
    // another time without a choice, changes nothing either.
    n.place (202, userRequestsWith (0, 0, 0, 0, 1), 0x22);
    qs::test::NodeRig::tick (n.node, 2);
    n.place (202, userRequestsWith (0, 0, 0, 0, 0), 0x22);
    qs::test::NodeRig::tick (n.node, 2);
    EXPECT_EQ (n.na (Na::lufsIntegrationTime), 3);
    EXPECT_EQ (n.count (Na::lufsIntegrationTime), 2);
}

// Clicks of AUTO reach a node whatever auto play the bodies carried: a node whose own user turned it
// off takes the click of a main plug-in that gave it on before (the value of its bodies stays on), a
// PAUSE that ends the auto play and a click after it in one body leave it on, and the click acts once.
TEST (NodeUserRequests, AClickOfAutoPlayActsWhateverTheBodiesCarriedBefore)
{
    UserRequestsNode n;
    const auto withAutoPlay = [] (bool on, std::uint8_t clicks, std::uint16_t plays = 0, std::uint8_t state = 0)
    {
        auto r = userRequestsWith (0, 0, plays, state);
        r.autoPlay = on;
        r.autoPlayClicks = clicks;
        return r;
    };
    const auto autoPlay = [&n] { return n.na (Na::lufsAutoPlay) != 0; };

    // A body whose main shows the node nowhere gives a node that nothing gave auto play nothing;
    // the first whose side shows the node gives it that side's AUTO.
    n.place (101, withAutoPlay (false, 0), 0x11);
    qs::test::NodeRig::tick (n.node, 2);
    ASSERT_FALSE (autoPlay());
    n.place (101, withAutoPlay (true, 0), 0x11, true);
    qs::test::NodeRig::tick (n.node, 2);
    ASSERT_TRUE (autoPlay());
    EXPECT_FALSE (n.node.getShmWriter().isAutoPlaySetByUser());

    // Its own user turns it off (another main plug-in, say): the bodies still carry on.
    qs::test::NodeRig::setNa (n.node, Na::lufsAutoPlay, false);
    qs::test::NodeRig::tick (n.node, 2);
    ASSERT_FALSE (autoPlay());

    // The click asks for on, as the body did before: the node takes it, once.
    n.place (101, withAutoPlay (true, 1), 0x11);
    qs::test::NodeRig::tick (n.node, 3);
    EXPECT_TRUE (autoPlay());
    EXPECT_TRUE (n.node.getShmWriter().isAutoPlaySetByUser());
    qs::test::NodeRig::setNa (n.node, Na::lufsAutoPlay, false);
    qs::test::NodeRig::tick (n.node, 2);
    EXPECT_FALSE (autoPlay());

    // A PAUSE (which ends auto play) and a click of AUTO after it, read in one body.
    n.place (101, withAutoPlay (true, 2, 1, 3), 0x11);
    qs::test::NodeRig::tick (n.node, 2);
    EXPECT_TRUE (autoPlay());
    EXPECT_EQ (n.na (Na::lufsPlay), 3);

    // A click and a PAUSE after it: the main asks for off since the PAUSE.
    n.place (101, withAutoPlay (false, 3, 2, 3), 0x11);
    qs::test::NodeRig::tick (n.node, 2);
    EXPECT_FALSE (autoPlay());

    // A main plug-in made again starts its count anew: its first body is no click.
    n.place (101, withAutoPlay (true, 7), 0x12);
    qs::test::NodeRig::tick (n.node, 2);
    EXPECT_FALSE (autoPlay());
}
