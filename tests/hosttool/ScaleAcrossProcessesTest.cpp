// 64 nodes and two main plug-ins on one segment, each in processes of their own: four child host
// processes play 16 instances of the built node VST3 each, every process its own sine level, at a
// multiple of real time until the test stops them; the built main VST3 plays in a fifth child; this
// test process is the other main plug-in. Both mains route level meters and a loudness meter to nodes
// of several processes. Then a node process is killed and a new one takes its place.

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "shared/link/NodeEntry.h"
#include "shared/link/QsSharedMemorySegment.h"
#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/hosttool/HostedMainState.h"
#include "tests/hosttool/ManualClockMain.h"
#include "tests/support/ShmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace
{

using qs::test::HostedMainState;
using qs::test::HostToolProcess;
using qs::test::waitForCondition;
using ScreenType = juce::qs::dsp_meter::ScreenType;

constexpr int numProcesses = 4;
constexpr int nodesPerProcess = 16;
constexpr std::array<float, numProcesses> processLevels { -12.0f, -18.0f, -24.0f, -30.0f }; // dBFS sine peaks
constexpr auto speed = "4"; // seconds of audio per second of wall time

// Rounds of the watch once both mains hold their routings, for which nothing may change hands.
constexpr int roundsOnceSettled = 200;

/** What a node slot carries that must never change while its node lives. */
struct SlotIdentity
{
    std::uint32_t id = 0;
    std::string label;
    bool operator== (const SlotIdentity&) const = default;
};

SlotIdentity identityOf (const juce::ShmSegmentAccess& segment, int slot)
{
    return { segment.instanceId (slot), segment.label (slot) };
}

/** The in-use slots of stereo nodes that are not in `known`. */
std::vector<int> newStereoNodes (const juce::ShmSegmentAccess& segment, const std::map<int, SlotIdentity>& known)
{
    std::vector<int> found;

    for (int k = 0; k < juce::ShmLayout::numSlots; ++k)
        if (segment.isInUse (k) && segment.isStereo (k) && segment.instanceId (k) != 0 && ! known.contains (k))
            found.push_back (k);

    return found;
}

juce::NodeEntry entryOf (const juce::ShmSegmentAccess& segment, int slot)
{
    juce::NodeEntry entry;
    entry.slot = slot;
    entry.instanceId = segment.instanceId (slot);
    entry.channelMode = juce::NodeEntry::stereo;
    entry.setName ("saved name");
    return entry;
}

/** The main plug-in of this process: the machine's clocks for its reader thread, a segment clock
    that follows the machine's when the test scans, and delayed calls that never run. */
class LocalMain
{
public:
    LocalMain()
    {
        manager().cancelDefaultRouting();
        main.prepareToPlay (48000.0, 512);
    }

    ~LocalMain() { main.releaseResources(); }

    Dwis_NodesManager& manager() { return main.getNodesManager(); }
    Dwis_ParamsManager& params() { return main.getDwisParamsManager(); }

    /** The manager's one-second tick at the machine's time: the ids of the listed nodes. */
    std::set<std::uint32_t> scan()
    {
        rig.catchUp();
        manager().timerCallback();
        std::set<std::uint32_t> ids;

        for (const auto& e : manager().getNodeList())
            if (e.instanceId != manager().getOwnInstanceId())
                ids.insert (e.instanceId);

        return ids;
    }

    float levelPeak (int naId)
    {
        juce::qs::dsp_meter::MData_LEVEL shown;
        dynamic_cast<ShmPipeline_LVL&> (*manager().getPipeline (naId)).getKindUpdater().readForCallingThread (shown);
        return std::max (shown.peak[0], shown.peak[1]);
    }

    float momentary (int naId)
    {
        juce::ShmPayloadCodec::Lufs shown;
        dynamic_cast<ShmPipeline_LUFS&> (*manager().getPipeline (naId)).getKindUpdater().readForCallingThread (shown);
        return shown.momentary;
    }

private:
    qs::test::ManualClockMain rig;
    Dwis_PluginInstance& main = rig.main;
};

/** A main's routing: node-entry parameter -> {process, node index within the process}. */
using Routing = std::map<int, std::pair<int, int>>;

// Level meters 1 to 8 of the left screen and the right screen's loudness meter; each main reads nodes
// of every process, and no node is read by both.
const Routing localRouting { { 400, { 0, 0 } }, { 401, { 1, 0 } }, { 402, { 2, 0 } }, { 403, { 3, 0 } },
                             { 404, { 0, 1 } }, { 405, { 1, 1 } }, { 406, { 2, 1 } }, { 407, { 3, 1 } }, { 418, { 2, 2 } } };
const Routing hostedRouting { { 400, { 1, 8 } }, { 401, { 2, 8 } }, { 402, { 3, 8 } }, { 403, { 0, 8 } },
                              { 404, { 1, 9 } }, { 405, { 2, 9 } }, { 406, { 3, 9 } }, { 407, { 0, 9 } }, { 418, { 1, 10 } } };

/** The name parameter that shows the node routed to level meter `naId` (400..407). */
int levelNameParam (int naId) { return 68 + 20 * ((naId - 400) / 4) + (naId - 400) % 4; }

} // namespace

TEST (ScaleAcrossProcesses, SixtyFourNodesAndTwoMainsInProcessesOfTheirOwnShareOneSegment)
{
    const qs::test::ScopedSegmentName segmentName ("scaleAcrossProcesses");
    const juce::String name (segmentName.name.substr (segmentName.name.find ('\\') + 1));
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto stateIn = temp.getChildFile (name + ".state-in"), stateOut = temp.getChildFile (name + ".state-out");

    // This process watches the segment on the machine's clock (a request entry's age is taken against
    // it) and never releases a slot itself.
    juce::QsSharedMemorySegment observer ("observer", qs::platform::systemSharedMemory());
    ASSERT_TRUE (observer.createOrOpen (segmentName.name));
    auto segment = observer.access();

    // The node processes start one after the other, so that the test knows which slots are whose.
    const auto startNodes = [&] (int p, std::map<int, SlotIdentity>& known, std::vector<int>& slots)
    {
        auto process = std::make_unique<HostToolProcess> (name + ".nodes" + juce::String (p) + "." + juce::String (known.size()));
        EXPECT_TRUE (process->start (QS_DIALWISE_NODE_VST3,
                                     { "--signal", "sine:1000:" + juce::String (processLevels[static_cast<std::size_t> (p)]),
                                       "--speed", speed },
                                     nodesPerProcess));
        EXPECT_TRUE (waitForCondition ([&] { return static_cast<int> (newStereoNodes (segment, known).size()) == nodesPerProcess; }));
        slots = newStereoNodes (segment, known);

        for (const auto k : slots)
            known[k] = identityOf (segment, k);

        return process;
    };

    std::map<int, SlotIdentity> identities;
    std::array<std::vector<int>, numProcesses> slotsOf;
    std::vector<std::unique_ptr<HostToolProcess>> nodeProcesses;

    for (int p = 0; p < numProcesses; ++p)
        nodeProcesses.push_back (startNodes (p, identities, slotsOf[static_cast<std::size_t> (p)]));

    ASSERT_EQ (identities.size(), 64u);
    const auto slotOf = [&] (std::pair<int, int> node) { return slotsOf[static_cast<std::size_t> (node.first)][static_cast<std::size_t> (node.second)]; };

    // The hosted main gets its session; this process's main is routed by its parameters.
    {
        std::map<int, juce::NodeEntry> routes;

        for (const auto& [naId, node] : hostedRouting)
            routes[naId] = entryOf (segment, slotOf (node));

        const auto state = HostedMainState::routing (ScreenType::levels, ScreenType::loudnessS, routes);
        ASSERT_TRUE (stateIn.replaceWithData (state.getData(), state.getSize()));
    }

    HostToolProcess hostedMain (name + ".main");
    ASSERT_TRUE (hostedMain.start (QS_DIALWISE_VST3, { "--signal", "silence" }));
    ASSERT_TRUE (hostedMain.command ("load-state " + stateIn.getFullPathName()));
    const auto hostedId = HostedMainState::savedInstanceId (HostedMainState::saved (hostedMain, stateOut));

    // This main comes last: a main that finds the segment's readers silent for 3 s asks every node
    // to attach afresh, and one that would wait here while the processes start would be silent.
    LocalMain local;
    local.params().selectScreenMeterType (0, ScreenType::levels);
    local.params().selectScreenMeterType (1, ScreenType::loudnessS);
    ASSERT_EQ (local.scan().size(), 64u);

    for (const auto& [naId, node] : localRouting)
        local.params().setNaParam (nullptr, naId, juce::NodeEntry::toNaValue (entryOf (segment, slotOf (node))));

    const auto localId = local.manager().getOwnInstanceId();
    ASSERT_NE (localId, 0u);
    ASSERT_NE (hostedId, 0u);
    ASSERT_NE (localId, hostedId);

    // Which main ids each slot must carry in its request entries, and nothing else.
    std::map<int, std::set<std::uint32_t>> subscribers;

    for (const auto& [naId, node] : localRouting)
        subscribers[slotOf (node)].insert (localId);

    for (const auto& [naId, node] : hostedRouting)
        subscribers[slotOf (node)].insert (hostedId);

    const auto activeSubscribers = [&] (int slot)
    {
        std::set<std::uint32_t> ids;
        const auto list = segment.readSubscriberIds (slot);

        for (int e = 0; e < static_cast<int> (list.size()); ++e)
            if (segment.isEntryActive (slot, e))
                ids.insert (list[static_cast<std::size_t> (e)]);

        return ids;
    };

    // While the node processes play: every node stays listed by this main and no slot changes hands or
    // label. The mains subscribe in their first seconds, however long a loaded machine takes, and this
    // main's meters each show the level of their own node's process; from then on, for a stretch of
    // rounds, each slot is read by exactly the mains routed to it. A deadline only bounds a failure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (qs::test::failingWaitMs);
    std::set<int> metersShown;
    bool subscriptionsSettled = false;
    int rounds = 0, roundsSettled = 0;

    while (roundsSettled < roundsOnceSettled)
    {
        ++rounds;
        ASSERT_LT (std::chrono::steady_clock::now(), deadline)
            << "round " << rounds << ": subscriptions settled " << subscriptionsSettled << ", meters showing their node "
            << metersShown.size() << " of " << localRouting.size();

        const auto listed = local.scan();
        ASSERT_EQ (listed.size(), 64u) << "round " << rounds;

        for (const auto& [slot, identity] : identities)
        {
            ASSERT_TRUE (segment.isInUse (slot)) << slot;
            ASSERT_EQ (identityOf (segment, slot), identity) << slot;
            ASSERT_TRUE (listed.contains (identity.id)) << slot;
        }

        const auto settledNow = std::all_of (identities.begin(), identities.end(), [&] (const auto& s) {
            return activeSubscribers (s.first) == subscribers[s.first];
        });

        EXPECT_TRUE (settledNow || ! subscriptionsSettled) << "round " << rounds;
        subscriptionsSettled = subscriptionsSettled || settledNow;

        for (const auto& [naId, node] : localRouting)
        {
            const auto expected = processLevels[static_cast<std::size_t> (node.first)];
            const auto shown = naId == 418 ? local.momentary (naId) : local.levelPeak (naId);

            if (std::abs (shown - expected) < 0.4f)
                metersShown.insert (naId);
        }

        if (subscriptionsSettled && metersShown.size() == localRouting.size())
            ++roundsSettled;

        qs::test::pumpPendingMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    // The hosted main found every node it was given, held its routing and took each node's name (its
    // list follows the segment at its own pace).
    const auto hostedShows = [&] (const juce::ValueTree& saved)
    {
        return std::all_of (hostedRouting.begin(), hostedRouting.end(), [&] (const auto& route)
        {
            const auto& [naId, node] = route;
            const auto& identity = identities[slotOf (node)];
            return juce::NodeEntry::fromNaValue (HostedMainState::savedNa (saved, naId)).instanceId == identity.id
                && (naId == 418 || HostedMainState::savedNa (saved, levelNameParam (naId)).toString() == juce::String (identity.label));
        });
    };

    juce::ValueTree saved;
    EXPECT_TRUE (waitForCondition ([&] { return hostedShows (saved = HostedMainState::saved (hostedMain, stateOut)); }))
        << saved.toXmlString();

    // A node process dies: within the 10 s rule its 16 slots are released, and only those; both mains
    // go on. A new process of 16 nodes takes slots again.
    const int killed = 3;
    ASSERT_TRUE (nodeProcesses[killed]->killAndWait());
    std::set<int> deadSlots (slotsOf[killed].begin(), slotsOf[killed].end());

    EXPECT_TRUE (waitForCondition ([&]
    {
        local.scan();
        return std::none_of (deadSlots.begin(), deadSlots.end(), [&] (int k) { return segment.isInUse (k); });
    }));

    const auto listedAfterKill = local.scan();
    EXPECT_EQ (listedAfterKill.size(), 48u);

    for (const auto& [slot, identity] : identities)
        if (! deadSlots.contains (slot))
        {
            EXPECT_EQ (identityOf (segment, slot), identity) << slot;
            EXPECT_TRUE (listedAfterKill.contains (identity.id)) << slot;
        }

    EXPECT_TRUE (HostedMainState::saved (hostedMain, stateOut).isValid());

    for (const auto k : deadSlots)
        identities.erase (k);

    std::vector<int> newSlots;
    auto replacement = startNodes (killed, identities, newSlots);
    EXPECT_TRUE (waitForCondition ([&] { return local.scan().size() == 64u; }));

    for (auto& process : nodeProcesses)
        if (process != nodeProcesses[killed])
        {
            EXPECT_TRUE (process->stop());
        }

    EXPECT_TRUE (replacement->stop());
    EXPECT_TRUE (hostedMain.stop());
    stateIn.deleteFile();
    stateOut.deleteFile();
}
