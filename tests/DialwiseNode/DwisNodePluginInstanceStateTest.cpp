// The node's state as hosts set and save it, on the message thread and on threads of their own. The
// suite runs under ThreadSanitizer in CI.

#include "tests/DialwiseNode/NodeTestRig.h"
#include "shared/link/ShmPayloadCodec.h"
#include "tests/support/HostSaves.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using qs::test::NodeRig;
namespace Na = DwisNodeNa;
using Kinds = juce::qs::dsp_meter::MeterKindBits;


/** Runs the message thread until no state waits and the values that the states handed to their
    barriers are in place. */
bool applyWaitingStates (DwisNodePluginInstance& node)
{
    const auto applied = qs::test::pumpMessagesUntil ([&] { return ! node.isStateWaiting(); });
    qs::test::pumpPendingMessages();
    return applied;
}

/** A node state that names its node (id, label, colour) and holds settings that the engines and the
    per-meter writers follow. */
struct NamedNodeState
{
    juce::MemoryBlock bytes;
    std::uint32_t id = 0;
    juce::String label;
    std::uint32_t colour = 0;
    std::vector<std::pair<int, int>> settings;
};

/** The state of a node of the rig that goes again, so that its id is free for the nodes that load it. */
NamedNodeState makeNamedNodeState (NodeRig& rig, const juce::String& label, std::uint32_t colour,
                                   std::vector<std::pair<int, int>> settings)
{
    auto& source = rig.addNode();
    NodeRig::setNa (source, Na::instanceLabel, label);
    NodeRig::setNa (source, Na::instanceColour, static_cast<int> (colour));

    for (const auto& [id, value] : settings)
        NodeRig::setNa (source, id, value);

    NamedNodeState state { NodeRig::stateOf (source), source.getShmWriter().getCurrentId(), label, colour, std::move (settings) };
    rig.nodes.pop_back();
    return state;
}

void expectNamedNodeStateHolds (DwisNodePluginInstance& node, const NamedNodeState& state)
{
    const auto& writer = node.getShmWriter();
    EXPECT_EQ (writer.getCurrentId(), state.id);
    EXPECT_FALSE (writer.isCloned());
    EXPECT_EQ (writer.getLabel(), state.label);
    EXPECT_EQ (writer.getColour(), state.colour);
    EXPECT_EQ (NodeRig::na (node, Na::instanceLabel).toString(), state.label);

    for (const auto& [id, value] : state.settings)
        EXPECT_EQ (static_cast<int> (NodeRig::na (node, id)), value) << id;

    EXPECT_EQ (node.getDorrPipeline().engine().getScaleType(), static_cast<int> (NodeRig::na (node, Na::dorrType)));
    EXPECT_EQ (node.getLevelPipeline().engine().getMode(), static_cast<int> (NodeRig::na (node, Na::levelRms)));
}

/** The value a node state in bytes saves for the id; void when it holds none. */
juce::var savedSetting (const juce::MemoryBlock& bytes, int id)
{
    const auto root = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    return root.getChildWithName ("SETTINGS").getChildWithProperty ("PARAM_ID", id)["VALUE"];
}

/** Settings that the message thread sets while a host sets states, as main plug-ins' requests do:
    K-meter mode, VU style, Dorrough type, spectrum mode and levels RMS, with the listeners of the
    processor and of the per-meter writers. */
constexpr int messageThreadIds[] { Na::kmtrMode, Na::vuStyle, Na::dorrType, Na::rtaMode, Na::levelRms };
constexpr int messageThreadChoices[] { 3, 4, 5, 3, 2 };

} // namespace

// A host that sets states on a thread of its own over and over while the message thread changes the
// settings whose listeners include the per-meter writers that a state load replaces: the writer
// leaves its slot and replaces its per-meter writers on the message thread only (the sanitizers tell
// otherwise), and the last state set holds whole.
TEST (NodeStateThreaded, StatesSetOverAndOverOnAHostThreadChangeTheNodeOnlyOnTheMessageThread)
{
    NodeRig rig ("stateOverAndOver");
    const NamedNodeState states[] {
        makeNamedNodeState (rig, "Alpha", 0xFF2080C0u, { { Na::kmtrMode, 1 }, { Na::levelRms, 1 }, { Na::vuStyle, 2 },
                                                         { Na::dorrType, 3 }, { Na::rtaMode, 1 } }),
        makeNamedNodeState (rig, "Beta", 0xFFC08020u, { { Na::kmtrMode, 2 }, { Na::levelRms, 0 }, { Na::vuStyle, 1 },
                                                        { Na::dorrType, 4 }, { Na::rtaMode, 2 } })
    };
    ASSERT_NE (states[0].id, states[1].id);

    for (const auto withEditor : { false, true })
    {
        SCOPED_TRACE (withEditor ? "editor open" : "no editor");
        auto& node = rig.addNode();
        std::unique_ptr<juce::AudioProcessorEditor> editor (withEditor ? node.createEditorIfNeeded() : nullptr);
        ASSERT_EQ (editor != nullptr, withEditor);

        constexpr int rounds = 500;
        std::atomic<bool> hostDone { false };

        std::thread host ([&]
        {
            for (int round = 0; round < rounds; ++round)
                NodeRig::setState (node, states[round % 2].bytes);

            hostDone = true;
        });

        // Now and then the message thread applies the states that wait meanwhile.
        for (int step = 0; ! hostDone.load(); ++step)
        {
            const auto which = static_cast<std::size_t> (step) % std::size (messageThreadIds);
            NodeRig::setNa (node, messageThreadIds[which], (step / 5) % messageThreadChoices[which]);

            if (step % 64 == 0)
                qs::test::pumpPendingMessages();
        }

        host.join();
        EXPECT_TRUE (applyWaitingStates (node));

        // The message thread's own changes may have come after the last state: the state set once
        // more brings back whatever they changed.
        std::thread lastLoad ([&] { NodeRig::setState (node, states[0].bytes); });
        lastLoad.join();
        EXPECT_TRUE (applyWaitingStates (node));
        expectNamedNodeStateHolds (node, states[0]);

        if (editor != nullptr)
        {
            node.editorBeingDeleted (editor.get());
            editor.reset();
        }

        rig.nodes.clear();
    }
}

// A host that saves right after it set states on its own thread gets the last of them back, although
// the message thread has not applied them yet; nothing of them reaches the node before it does.
TEST (NodeStateThreaded, AStateSavedOnTheHostThreadRightAfterItWasSetIsThatState)
{
    NodeRig rig ("stateSavedRightAfter");
    const auto alpha = makeNamedNodeState (rig, "Alpha", 0xFF2080C0u, { { Na::levelRms, 1 }, { Na::dorrType, 3 } });
    const auto beta = makeNamedNodeState (rig, "Beta", 0xFFC08020u, { { Na::levelRms, 1 }, { Na::dorrType, 4 } });

    auto& node = rig.addNode();
    const auto idBefore = node.getShmWriter().getCurrentId();
    const auto slotBefore = NodeRig::slotOf (node);
    std::vector<juce::MemoryBlock> saved;

    std::thread host ([&]
    {
        for (const auto* state : { &alpha, &beta })
        {
            NodeRig::setState (node, state->bytes);
            saved.push_back (NodeRig::stateOf (node));
        }
    });
    host.join();

    ASSERT_EQ (saved.size(), 2u);
    EXPECT_EQ (saved[0], alpha.bytes);
    EXPECT_EQ (saved[1], beta.bytes);
    EXPECT_TRUE (node.isStateWaiting());

    // The writer still holds its own identity and slot, the settings their values.
    EXPECT_EQ (node.getShmWriter().getCurrentId(), idBefore);
    EXPECT_EQ (node.getShmWriter().getLabel(), "");
    EXPECT_EQ (NodeRig::slotOf (node), slotBefore);
    EXPECT_EQ (static_cast<int> (NodeRig::na (node, Na::levelRms)), 0);

    ASSERT_TRUE (applyWaitingStates (node));
    expectNamedNodeStateHolds (node, beta);
}

// A state that the host sets on the message thread lands after those it set before on a thread of
// its own; a state that still waits when the node goes is dropped with it.
TEST (NodeStateThreaded, AStateSetOnTheMessageThreadLandsAfterTheWaitingOnes)
{
    NodeRig rig ("stateAfterWaiting");
    const auto alpha = makeNamedNodeState (rig, "Alpha", 0xFF2080C0u, { { Na::levelRms, 1 }, { Na::dorrType, 3 } });
    const auto beta = makeNamedNodeState (rig, "Beta", 0xFFC08020u, { { Na::levelRms, 0 }, { Na::dorrType, 4 } });

    auto& node = rig.addNode();
    std::thread host ([&] { NodeRig::setState (node, alpha.bytes); });
    host.join();

    NodeRig::setState (node, beta.bytes);
    EXPECT_FALSE (node.isStateWaiting());
    EXPECT_EQ (node.getShmWriter().getLabel(), "Beta");
    qs::test::pumpPendingMessages();
    expectNamedNodeStateHolds (node, beta);

    std::thread later ([&] { NodeRig::setState (node, alpha.bytes); });
    later.join();
    ASSERT_TRUE (node.isStateWaiting());
    rig.nodes.clear();
    qs::test::pumpPendingMessages();
}


// A host that names its track on a thread of its own: the writer, whose name and slot the message
// thread's timer works on, takes the name there, after the state the host set before it.
TEST (NodeStateThreaded, ATrackNameSetOnAHostThreadNamesTheNodeOnTheMessageThreadAfterTheStateBeforeIt)
{
    NodeRig rig ("trackNameOnHostThread");
    const auto alpha = makeNamedNodeState (rig, "Alpha", 0xFF2080C0u, { { Na::levelRms, 1 } });
    auto& node = rig.addNode();
    const auto labelBefore = node.getShmWriter().getLabel();

    std::thread host ([&]
    {
        NodeRig::setState (node, alpha.bytes);
        node.updateTrackProperties ({ "Drums", juce::Colour (0xFF10A040u) });
    });
    host.join();

    EXPECT_TRUE (node.isStateWaiting());
    EXPECT_EQ (node.getShmWriter().getLabel(), labelBefore);
    EXPECT_NE (NodeRig::na (node, Na::instanceLabel).toString(), "Drums");

    ASSERT_TRUE (applyWaitingStates (node));
    EXPECT_EQ (NodeRig::na (node, Na::instanceLabel).toString(), "Drums");
    EXPECT_EQ (rig.main.access().label (NodeRig::slotOf (node)), "Drums");
    EXPECT_EQ (static_cast<std::uint32_t> (static_cast<int> (NodeRig::na (node, Na::instanceColour))), 0xFF10A040u);
    EXPECT_EQ (static_cast<int> (NodeRig::na (node, Na::levelRms)), 1);
}

// The user names a node ("Lead Vox", in a main's node list, which writes it into the node's slot) on
// a track the host named "Audio 1", and the project is saved. Reopened, the host reports the track's
// name again: after the state or before it too, on the message thread or on a thread of its own. The
// name the track had when the state was saved renames nothing; another name is the track's new one,
// which the node shows. A state of an earlier build, which recorded no track name, loads as it always
// did. What the node then shows comes back from its own save, the host reporting the same name again.
TEST (NodeStateThreaded, AUsersNodeNameStaysWhenTheHostReportsTheTracksNameAgainAndGivesWayToANewName)
{
    NodeRig rig ("userNameOnReload");
    auto& original = rig.addNode();
    original.updateTrackProperties ({ "Audio 1", {} });
    NodeRig::tick (original, DwisNode_ShmWriter::syncTicks);
    rig.main.access().setLabel (NodeRig::slotOf (original), "Lead Vox");
    NodeRig::tick (original);
    ASSERT_EQ (NodeRig::na (original, Na::instanceLabel).toString(), "Lead Vox");
    const auto saved = NodeRig::stateOf (original);
    rig.nodes.clear();

    // The same state as an earlier build saved it.
    juce::MemoryBlock older;
    {
        auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
        EXPECT_TRUE (tree.hasProperty ("SHM_NODE_TRACK_NAME"));
        tree.removeProperty ("SHM_NODE_TRACK_NAME", nullptr);
        juce::MemoryOutputStream stream (older, false);
        tree.writeToStream (stream);
    }

    struct Case
    {
        const char* before; // reported before the state; null: nothing
        const char* after;  // reported after it; null: nothing
        bool olderState;
        bool onHostThread;
        const char* shown;
    };

    const Case cases[] {
        { nullptr, "Audio 1", false, false, "Lead Vox" },
        { nullptr, "Audio 1", false, true, "Lead Vox" },
        { "Audio 1", "Audio 1", false, false, "Lead Vox" },
        { "Audio 1", "Audio 1", false, true, "Lead Vox" },
        { "Audio 1", nullptr, false, false, "Lead Vox" },
        { nullptr, "Drums", false, false, "Drums" },
        { nullptr, "Drums", false, true, "Drums" },
        { "Drums", "Drums", false, false, "Drums" },
        { "Drums", nullptr, false, true, "Drums" },
        { "Audio 1", "Drums", false, false, "Drums" },
        { nullptr, "Audio 1", true, false, "Audio 1" },
        { "Audio 1", nullptr, true, false, "Lead Vox" },
        { nullptr, "", false, false, "Lead Vox" },
        { "", "", false, true, "Lead Vox" },
    };

    // The host's calls of one load: the track's name before the state, the state, the name after it.
    const auto reopen = [] (DwisNodePluginInstance& node, const juce::MemoryBlock& state, const char* before,
                            const char* after, bool onHostThread)
    {
        const auto hostCalls = [&]
        {
            if (before != nullptr)
                node.updateTrackProperties ({ before, {} });

            NodeRig::setState (node, state);

            if (after != nullptr)
                node.updateTrackProperties ({ after, {} });
        };

        if (onHostThread)
            std::thread (hostCalls).join();
        else
            hostCalls();

        return applyWaitingStates (node);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.olderState ? "older state, " : "") + "before: " + (c.before != nullptr ? c.before : "-")
                      + ", after: " + (c.after != nullptr ? c.after : "-") + (c.onHostThread ? ", host thread" : ""));
        auto& node = rig.addNode();
        ASSERT_TRUE (reopen (node, c.olderState ? older : saved, c.before, c.after, c.onHostThread));
        EXPECT_EQ (NodeRig::na (node, Na::instanceLabel).toString(), c.shown);
        EXPECT_EQ (rig.main.access().label (NodeRig::slotOf (node)), c.shown);

        // Saved and reopened on the track as it is named now.
        if (! c.olderState)
        {
            const auto again = NodeRig::stateOf (node);
            rig.nodes.clear();
            auto& reopened = rig.addNode();
            const auto* trackNow = c.after != nullptr ? c.after : c.before;
            ASSERT_TRUE (reopen (reopened, again, nullptr, trackNow, false));
            EXPECT_EQ (NodeRig::na (reopened, Na::instanceLabel).toString(), c.shown) << "after saving it again";
        }

        rig.nodes.clear();
    }
}

// The user recolours a node (in a main's node list, which writes the colour into the node's slot) on
// a track of the host's colour, and the project is saved. Reopened, the host reports the track again
// (with its name): after the state or before it too, on the message thread or on a thread of its
// own. The colour the track had when the state was saved recolours nothing; another colour is the
// track's new one, which the node shows. A state of an earlier build, which recorded no track colour,
// loads as it always did. What the node then shows comes back from its own save, the host reporting
// the same colour again.
TEST (NodeStateThreaded, AUsersNodeColourStaysWhenTheHostReportsTheTracksColourAgainAndGivesWayToANewColour)
{
    constexpr std::uint32_t trackColour = 0xFF2080C0u, usersColour = 0xFFC04020u, newColour = 0xFF10A040u;
    NodeRig rig ("userColourOnReload");
    auto& original = rig.addNode();
    original.updateTrackProperties ({ "Audio 1", juce::Colour (trackColour) });
    NodeRig::tick (original, DwisNode_ShmWriter::syncTicks);
    rig.main.access().setColour (NodeRig::slotOf (original), usersColour);
    NodeRig::tick (original);
    ASSERT_EQ (static_cast<std::uint32_t> (static_cast<int> (NodeRig::na (original, Na::instanceColour))), usersColour);
    const auto saved = NodeRig::stateOf (original);
    rig.nodes.clear();

    // The same state as an earlier build saved it.
    juce::MemoryBlock older;
    {
        auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
        EXPECT_TRUE (tree.hasProperty ("SHM_NODE_TRACK_COLOUR"));
        tree.removeProperty ("SHM_NODE_TRACK_COLOUR", nullptr);
        juce::MemoryOutputStream stream (older, false);
        tree.writeToStream (stream);
    }

    struct Case
    {
        std::uint32_t before; // reported before the state; 0: nothing
        std::uint32_t after;  // reported after it; 0: nothing
        bool olderState;
        bool onHostThread;
        std::uint32_t shown;
    };

    const Case cases[] {
        { 0, trackColour, false, false, usersColour },
        { 0, trackColour, false, true, usersColour },
        { trackColour, trackColour, false, false, usersColour },
        { trackColour, trackColour, false, true, usersColour },
        { trackColour, 0, false, false, usersColour },
        { 0, newColour, false, false, newColour },
        { 0, newColour, false, true, newColour },
        { newColour, newColour, false, false, newColour },
        { newColour, 0, false, true, newColour },
        { trackColour, newColour, false, false, newColour },
        { 0, trackColour, true, false, trackColour },
        { trackColour, 0, true, false, usersColour },
    };

    // The host's calls of one load: the track before the state, the state, the track after it.
    const auto reopen = [] (DwisNodePluginInstance& node, const juce::MemoryBlock& state, std::uint32_t before,
                            std::uint32_t after, bool onHostThread)
    {
        const auto hostCalls = [&]
        {
            if (before != 0)
                node.updateTrackProperties ({ "Audio 1", juce::Colour (before) });

            NodeRig::setState (node, state);

            if (after != 0)
                node.updateTrackProperties ({ "Audio 1", juce::Colour (after) });
        };

        if (onHostThread)
            std::thread (hostCalls).join();
        else
            hostCalls();

        return applyWaitingStates (node);
    };

    const auto colourOf = [] (DwisNodePluginInstance& node)
    {
        return static_cast<std::uint32_t> (static_cast<int> (NodeRig::na (node, Na::instanceColour)));
    };

    for (const auto& c : cases)
    {
        const auto hex = [] (std::uint32_t colour) { return colour != 0 ? juce::String::toHexString (static_cast<int> (colour)) : juce::String ("-"); };
        SCOPED_TRACE (juce::String (c.olderState ? "older state, " : "") + "before: " + hex (c.before) + ", after: " + hex (c.after)
                      + (c.onHostThread ? ", host thread" : ""));
        auto& node = rig.addNode();
        ASSERT_TRUE (reopen (node, c.olderState ? older : saved, c.before, c.after, c.onHostThread));
        NodeRig::tick (node);
        EXPECT_EQ (colourOf (node), c.shown);
        EXPECT_EQ (rig.main.access().colour (NodeRig::slotOf (node)), c.shown);

        // Saved and reopened on the track as it is coloured now.
        if (! c.olderState)
        {
            const auto again = NodeRig::stateOf (node);
            rig.nodes.clear();
            auto& reopened = rig.addNode();
            ASSERT_TRUE (reopen (reopened, again, 0, c.after != 0 ? c.after : c.before, false));
            EXPECT_EQ (colourOf (reopened), c.shown) << "after saving it again";
        }

        rig.nodes.clear();
    }
}

// A save before the load of the state set last has ended gives that state, not the values it is
// replacing: right after the host set it, and behind its application, while its values are still on
// their way to the settings; the host sets and saves on the message thread or on a thread of its own.
// Once the load has ended the save is built from the node again, and gives back what the node made.
TEST (NodeStateThreaded, AStateSavedBeforeItsLoadEndedIsThatStateAndAfterwardsWhatTheNodeHolds)
{
    NodeRig rig ("stateSavedBeforeLoadEnded");
    const auto state = makeNamedNodeState (rig, "Alpha", 0xFF2080C0u, { { Na::levelRms, 1 }, { Na::dorrType, 3 }, { Na::kmtrMode, 2 } });

    for (const auto& timing : qs::test::hostSaveTimings)
    {
        SCOPED_TRACE (timing.name);
        auto& node = rig.addNode();
        std::vector<juce::MemoryBlock> savedBeforeTheValues;

        // Saved while the state is applied and its values still wait in their barriers.
        ASSERT_TRUE (qs::test::setStateAndSaveRightAfter (node, state.bytes, timing, [&]
        {
            EXPECT_EQ (node.getShmWriter().getLabel(), state.label) << "the state is being applied";
            EXPECT_EQ (static_cast<int> (NodeRig::na (node, Na::levelRms)), 0) << "its values have not arrived";
            savedBeforeTheValues.push_back (qs::test::savedState (node, timing.saveOnHostThread));
        }));

        ASSERT_EQ (savedBeforeTheValues.size(), 1u);
        EXPECT_EQ (savedBeforeTheValues[0], state.bytes);

        qs::test::pumpPendingMessages();
        expectNamedNodeStateHolds (node, state);
        EXPECT_EQ (qs::test::savedState (node, timing.saveOnHostThread), state.bytes);

        // Built from the node's settings now: a change shows at once.
        NodeRig::setNa (node, Na::levelRms, 0);
        EXPECT_EQ (static_cast<int> (savedSetting (qs::test::savedState (node, timing.saveOnHostThread), Na::levelRms)), 0);

        // The next case's node takes the state's id.
        rig.nodes.clear();
        qs::test::pumpPendingMessages();
    }
}

// A host that saves on a thread of its own over and over while the message thread edits text, number
// and block settings, renames and recolours the node (the host's track, a main plug-in through the
// segment), answers main plug-ins' requests and applies the states the host set meanwhile: every
// save is one whole node state, read while nothing it copies is being replaced (the sanitizers tell).
TEST (NodeStateThreaded, SavesOnAHostThreadWhileTheMessageThreadChangesTheNodeAreWholeStates)
{
    NodeRig rig ("savesWhileChanging");
    const NamedNodeState states[] {
        makeNamedNodeState (rig, "Alpha", 0xFF2080C0u, { { Na::kmtrMode, 1 }, { Na::dorrType, 3 } }),
        makeNamedNodeState (rig, "Beta", 0xFFC08020u, { { Na::kmtrMode, 2 }, { Na::dorrType, 4 } })
    };
    auto& node = rig.addNode();
    const auto settingsSaved = NodeRig::stateOf (node);
    const auto settingsCount = juce::ValueTree::readFromData (settingsSaved.getData(), settingsSaved.getSize())
                                   .getChildWithName ("SETTINGS").getNumChildren();
    ASSERT_GT (settingsCount, 0);

    const auto saveReadsWhole = [&]
    {
        const auto saved = NodeRig::stateOf (node);
        const auto root = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
        return root.getType().toString() == DwisNodeParamsManager::stateRootType
            && root.getChildWithName ("SETTINGS").getNumChildren() == settingsCount;
    };

    const auto change = [&] (int step)
    {
        const auto text = juce::String (step);

        switch (step % 6)
        {
            case 0:
                NodeRig::setNa (node, Na::vuName, "VU " + text);
                break;
            case 1:
                NodeRig::setNa (node, Na::lufsTarget, -23.0 + (step % 7));
                break;
            case 2:
            {
                const std::uint8_t grid[9] { 0, static_cast<std::uint8_t> (step), 0xE8, 0xDC, 0xD0, 0xC4, 0xB8, 0xAC, 0xA0 };
                NodeRig::setNa (node, Na::rtaScale, juce::var (grid, sizeof (grid)));
                break;
            }
            case 3:
                node.updateTrackProperties ({ "Track " + text, juce::Colour (0xFF000000u | static_cast<std::uint32_t> (0x10203 * (step + 1))) });
                break;
            case 4:
            {
                // A main plug-in renames and recolours the node and asks it for loudness with a
                // target of its own; the writer's tick takes them over.
                auto access = rig.main.access();

                if (const auto slot = NodeRig::slotOf (node); slot >= 0)
                {
                    access.setLabel (slot, ("Main " + text).toStdString());
                    access.setColour (slot, 0xFF000000u | static_cast<std::uint32_t> (0x30201 * (step + 1)));
                }

                auto lufs = juce::ShmLufsSettings::nodeDefaults();
                lufs.target = -18.0f - static_cast<float> (step % 5);
                rig.request (node, 101, Kinds::loudness, Kinds::loudness, juce::ShmConfigCodec::encodeLufs (lufs));
                NodeRig::tick (node);
                break;
            }
            default:
                // The states the host set meanwhile.
                qs::test::pumpPendingMessages();
                break;
        }
    };

    EXPECT_EQ (qs::test::brokenSavesWhileChanging (saveReadsWhole,
                                                   [&] (int n) { NodeRig::setState (node, states[n % 2].bytes); },
                                                   240, change),
               0);
    qs::test::pumpPendingMessages();
}

namespace
{

/** A node that lets a test act at the moment the message thread has read a state it loads. */
class NodeWithStateReadStep final : public DwisNodePluginInstance
{
public:
    using DwisNodePluginInstance::DwisNodePluginInstance;

    std::function<void()> onStateRead; // message thread; runs once

protected:
    void stateReadOnMessageThread() override
    {
        if (const auto step = std::exchange (onStateRead, nullptr))
            step();
    }
};

} // namespace

// Two loads cross: the host sets a state on its own thread, holding the save lock, while the message
// thread has begun to load another one (the calls before it ran, its state is read) and waits for
// that lock. The host's state is applied last; once the loads have ended, a save gives what the node
// holds, on either thread, and a later edit is in the next save.
TEST (NodeStateThreaded, AfterTwoLoadsCrossASaveIsWhatTheNodeHoldsAndKeepsLaterEdits)
{
    NodeRig rig ("loadsCross");
    const auto messageState = makeNamedNodeState (rig, "Message", 0xFF2080C0u, { { Na::levelRms, 1 }, { Na::dorrType, 3 }, { Na::kmtrMode, 2 } });
    const auto hostState = makeNamedNodeState (rig, "Host", 0xFFC08020u, { { Na::levelRms, 1 }, { Na::dorrType, 4 }, { Na::kmtrMode, 1 } });

    for (const auto saveOnHostThread : { false, true })
    {
        SCOPED_TRACE (saveOnHostThread ? "saved on a host thread" : "saved on the message thread");
        auto owned = std::make_unique<NodeWithStateReadStep> (qs::platform::systemSharedMemory(), rig.clock);
        auto& node = *owned;
        rig.nodes.push_back (std::move (owned));
        node.getShmWriter().attachToSegment ("test", false);
        qs::test::pumpPendingMessages();

        qs::test::HostStateWhileTheMessageThreadLoads host;

        node.onStateRead = [&]
        {
            host.start (node.getNodeParamsManager().getSaveLock(), [&] { NodeRig::setState (node, hostState.bytes); });
        };

        NodeRig::setState (node, messageState.bytes);
        ASSERT_FALSE (node.onStateRead) << "the host set its state while the message thread loaded";
        ASSERT_TRUE (applyWaitingStates (node));

        expectNamedNodeStateHolds (node, hostState);
        EXPECT_EQ (qs::test::savedState (node, saveOnHostThread), hostState.bytes);

        // The user goes on: the next save has it.
        NodeRig::setNa (node, Na::levelRms, 0);
        EXPECT_EQ (static_cast<int> (savedSetting (qs::test::savedState (node, saveOnHostThread), Na::levelRms)), 0);

        // The next case's node takes the state's id.
        rig.nodes.clear();
        qs::test::pumpPendingMessages();
    }
}

namespace
{

/** Plays `blocks` blocks of a -6 dBFS 1 kHz tone through the node as a host's audio thread does. */
void playTone (DwisNodePluginInstance& node, int blocks, int blockSize)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto v = 0.5f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * static_cast<float> (b * blockSize + i) / 48000.0f);
            block.setSample (0, i, v);
            block.setSample (1, i, v);
        }

        node.processBlock (block, midi);
    }
}

} // namespace

// A host that, on a thread of its own, sets a state and at once activates the node, plays a few
// blocks and deactivates it (a plug-in validator's bus-arrangement rounds, a DAW that loads a project),
// over and over while the message thread runs: the state's attach and the activation's meet only on
// the message thread (a mapping that one of them replaced under the other crashed the node, and the
// sanitizer reports any such meeting). The node ends on one slot of its own under the last state, and
// measures what its track plays for a main plug-in that asks.
TEST (NodeStateThreaded, StatesAndActivationsFromAHostThreadLeaveTheNodeOnOneSlotOfItsOwn)
{
    NodeRig rig ("hostThreadActivations");
    const NamedNodeState states[] { makeNamedNodeState (rig, "Alpha", 0xFF2080C0u, { { Na::levelRms, 1 }, { Na::dorrType, 3 } }),
                                    makeNamedNodeState (rig, "Beta", 0xFFC08020u, { { Na::levelRms, 0 }, { Na::dorrType, 4 } }) };

    // As a host has just made it: not attached, not prepared.
    auto owned = std::make_unique<DwisNodePluginInstance> (qs::platform::systemSharedMemory(), rig.clock);
    auto& node = *owned;
    rig.nodes.push_back (std::move (owned));

    juce::AudioProcessor::BusesLayout stereo, mono;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.inputBuses.add (juce::AudioChannelSet::disabled());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.inputBuses.add (juce::AudioChannelSet::disabled());
    mono.outputBuses.add (juce::AudioChannelSet::mono());

    constexpr int rounds = 300;
    constexpr int blockSize = 256;
    std::atomic<bool> hostDone { false };

    std::thread host ([&]
    {
        for (int round = 0; round < rounds; ++round)
        {
            NodeRig::setState (node, states[round % 2].bytes);
            node.setBusesLayout (round % 3 == 0 ? mono : stereo);
            node.setRateAndBufferSizeDetails (48000.0, blockSize);
            node.prepareToPlay (48000.0, blockSize);
            playTone (node, 2, blockSize);
            node.releaseResources();
        }

        hostDone = true;
    });

    const auto hostFinished = qs::test::pumpMessagesUntil ([&] { return hostDone.load(); });
    host.join();
    ASSERT_TRUE (hostFinished);
    ASSERT_TRUE (applyWaitingStates (node));

    const auto& last = states[(rounds - 1) % 2];
    expectNamedNodeStateHolds (node, last);

    // One slot carries the node's id and names, and it is the node's own: no slot was left behind by
    // an attach that another one replaced.
    const auto slot = NodeRig::slotOf (node);
    ASSERT_GE (slot, 0);
    auto access = rig.main.access();
    EXPECT_EQ (access.instanceId (slot), node.getShmWriter().getCurrentId());

    for (int k = 0; k < juce::ShmLayout::numSlots; ++k)
    {
        if (k == slot || ! access.isInUse (k))
            continue;

        EXPECT_NE (access.instanceId (k), last.id) << k;
        EXPECT_NE (access.label (k), "Alpha") << k;
        EXPECT_NE (access.label (k), "Beta") << k;
    }

    // A main plug-in asks the node for its levels; the host activates it once more and plays.
    rig.request (node, 7, Kinds::levels, Kinds::levels);
    NodeRig::tick (node);
    ASSERT_NE (node.getRequestedMask() & Kinds::levels, 0);

    std::thread player ([&]
    {
        node.setBusesLayout (stereo);
        node.prepareToPlay (48000.0, blockSize);
        playTone (node, 40, blockSize);
    });
    player.join();

    const auto heard = qs::test::pumpMessagesUntil ([&]
    {
        juce::ShmPayload payload {};

        if (! rig.main.access().readRecord (NodeRig::slotOf (node), Kinds::levels, payload))
            return false;

        juce::ShmPayloadCodec::Levels levels;
        juce::ShmPayloadCodec::decode (payload, levels);
        return levels.max[0] > -7.0f && levels.max[0] < -5.0f;
    });
    EXPECT_TRUE (heard);

    node.releaseResources();
    applyWaitingStates (node);
    rig.nodes.clear();
}
