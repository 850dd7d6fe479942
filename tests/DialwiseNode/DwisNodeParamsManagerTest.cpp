// The node's parameter table and its saved state, with the identity that travels in it.

#include "tests/DialwiseNode/NodeTestRig.h"
#include "tests/support/GatedSharedMemory.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace
{

/** Applies a node state in binary form as the node does (readNodeState, then applyNodeState);
    whether it was a node state. */
bool loadNodeState (DwisNodeParamsManager& manager, const void* data, int sizeInBytes)
{
    const auto root = DwisNodeParamsManager::readNodeState (data, sizeInBytes);

    if (! root.isValid())
        return false;

    manager.applyNodeState (root);
    return true;
}

using qs::test::NodeParamSpy;
using qs::test::NodeRig;
namespace Na = DwisNodeNa;

void load (DwisNodePluginInstance& node, const juce::MemoryBlock& state)
{
    NodeRig::setState (node, state);
    qs::test::pumpPendingMessages();
}

/** A state tree of `node` with one saved value replaced. */
juce::MemoryBlock withSavedValue (const juce::MemoryBlock& state, const juce::String& name, const juce::var& value)
{
    auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());

    for (auto param : tree.getChildWithName ("SETTINGS"))
        if (param["NAME"].toString() == name)
            param.setProperty ("VALUE", value, nullptr);

    juce::MemoryBlock result;
    juce::MemoryOutputStream stream (result, false);
    tree.writeToStream (stream);
    return result;
}

/** Records what the processor tells its host. */
class HostListener final : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++stateChanges;
    }

    int stateChanges = 0;
};

} // namespace

TEST (NodeParams, ADefaultStateSavesThePersistedIdsByNameAndTheIdentity)
{
    DwisNodePluginInstance node;
    const auto state = NodeRig::stateOf (node);
    const auto root = juce::ValueTree::readFromData (state.getData(), state.getSize());

    EXPECT_EQ (root.getType().toString(), "QS_DIALWISE_NODE_1_0_0_BUILD");
    EXPECT_EQ (static_cast<int> (root["SHM_NODE_INSTANCE_ID"]), 0) << "never attached";
    EXPECT_EQ (root["SHM_NODE_INSTANCE_LABEL"].toString(), "");
    EXPECT_EQ (static_cast<std::uint32_t> (static_cast<int> (root["SHM_NODE_INSTANCE_COLOUR"])), 0xFFE3A018u);

    const auto settings = root.getChildWithName ("SETTINGS");
    std::vector<int> ids;
    std::set<juce::String> names;

    for (const auto& param : settings)
    {
        const auto id = static_cast<int> (param["PARAM_ID"]);
        ids.push_back (id);
        names.insert (param["NAME"].toString());
        EXPECT_EQ (param["NAME"].toString(), DwisNodeParamsManager::getNodeNaName (id));
        EXPECT_TRUE (param["VALUE"] == DwisNodeParamsManager::getNodeNaDefault (id)) << id;
    }

    std::vector<int> persisted;

    for (const auto& [first, last] : { std::pair { 1, 10 }, { 13, 22 }, { 25, 29 }, { 31, 36 }, { 38, 58 }, { 65, 66 } })
        for (int id = first; id <= last; ++id)
            persisted.push_back (id);

    EXPECT_EQ (ids, persisted);
    EXPECT_EQ (names.size(), ids.size()) << "every name is a key of its own";
    EXPECT_EQ (DwisNodeParamsManager::findNodeNaId ("MEASURE TYPE FLAGS"), 57);
    EXPECT_EQ (DwisNodeParamsManager::findNodeNaId ("LUFS SHOW RELATIVE VALUES [LU]"), 18);
    EXPECT_EQ (DwisNodeParamsManager::getNodeNaDefault (68), juce::var (-1));
}

TEST (NodeParams, AStateTakesItsSettingsLabelColourAndIdIntoAnotherNode)
{
    NodeRig rig ("paramsRoundTrip");
    auto& first = rig.addNode();
    NodeRig::setNa (first, Na::instanceLabel, "Bass");
    NodeRig::setNa (first, Na::instanceColour, static_cast<int> (0xFF112233u));
    NodeRig::setNa (first, Na::levelRms, 1);
    NodeRig::setNa (first, Na::lufsTarget, -16.0);
    NodeRig::setNa (first, Na::widgetRmsIn, -40.0); // goes back to its default on load
    const std::uint8_t grid[9] { 1, 2, 3, 4, 5, 6, 7, 8, 0xD0 };
    NodeRig::setNa (first, Na::rtaScale, juce::var (grid, 9));
    const auto id = first.getShmWriter().getCurrentId();
    const auto state = NodeRig::stateOf (first);

    rig.nodes.clear();
    auto& second = rig.addNode();
    ASSERT_NE (second.getShmWriter().getCurrentId(), id);
    load (second, state);

    EXPECT_EQ (second.getShmWriter().getCurrentId(), id);
    EXPECT_FALSE (second.getShmWriter().isCloned());
    EXPECT_EQ (NodeRig::na (second, Na::instanceLabel).toString(), "Bass");
    EXPECT_EQ (rig.main.access().label (NodeRig::slotOf (second)), "Bass");
    EXPECT_EQ (rig.main.access().colour (NodeRig::slotOf (second)), 0xFF112233u);
    EXPECT_EQ (static_cast<int> (NodeRig::na (second, Na::levelRms)), 1);
    EXPECT_EQ (static_cast<double> (NodeRig::na (second, Na::lufsTarget)), -16.0);
    EXPECT_EQ (static_cast<double> (NodeRig::na (second, Na::widgetRmsIn)), -100.0);
    EXPECT_EQ (*NodeRig::na (second, Na::rtaScale).getBinaryData(), juce::MemoryBlock (grid, 9));
    EXPECT_EQ (second.getLevelPipeline().engine().getMode(), 1) << "the values reach the engines";

    // Loading the same bytes again finds every value in place.
    NodeParamSpy spy (second.getNodeParamsManager());
    load (second, state);
    EXPECT_EQ (spy.ids(), std::vector<int>());
}

TEST (NodeParams, ASavedIdThatIsLiveElsewhereComesBackAsAClone)
{
    NodeRig rig ("paramsClone");
    auto& original = rig.addNode();
    NodeRig::setNa (original, Na::instanceLabel, "Bass");
    NodeRig::setNa (original, Na::lufsTarget, -18.0);
    const auto id = original.getShmWriter().getCurrentId();
    const auto originalSlot = NodeRig::slotOf (original);
    const auto state = NodeRig::stateOf (original);

    // A duplicated track: a second node loads the state while the first lives.
    auto& duplicate = rig.addNode();
    load (duplicate, state);

    auto& writer = duplicate.getShmWriter();
    EXPECT_TRUE (writer.isCloned());
    EXPECT_NE (writer.getCurrentId(), id);
    EXPECT_EQ (writer.getParentIdOfClone(), id);
    EXPECT_EQ (rig.main.access().parentId (NodeRig::slotOf (duplicate)), id);
    EXPECT_EQ (NodeRig::na (duplicate, Na::instanceLabel).toString(), "Bass-2");
    EXPECT_EQ (static_cast<double> (NodeRig::na (duplicate, Na::lufsTarget)), -18.0);

    // The original keeps its slot as it was.
    EXPECT_EQ (rig.main.access().instanceId (originalSlot), id);
    EXPECT_EQ (rig.main.access().label (originalSlot), "Bass");
    EXPECT_EQ (NodeRig::slotOf (original), originalSlot);

    // Once the original is gone, the clone's next attach keeps the id it runs under, by which main
    // plug-ins that show it find it, and stays the clone of the original.
    const auto cloneId = writer.getCurrentId();
    rig.nodes.erase (rig.nodes.begin());
    writer.attachToSegment ("again", true);
    EXPECT_EQ (writer.getCurrentId(), cloneId);
    EXPECT_TRUE (writer.isCloned());
    EXPECT_EQ (writer.getParentIdOfClone(), id);
}

// A host whose process cannot map the segment (another user's, a sandbox, a full shared-memory
// folder) loads a project and saves it again: the node's name, colour and id stay in the save, so
// that the mains' routings to it still hold, and the node takes them up once the segment comes.
TEST (NodeParams, ALoadedIdentityStaysInTheSaveWithoutASegmentAndIsTakenUpWhenTheSegmentComes)
{
    NodeRig rig ("paramsNoSegment");
    auto& source = rig.addNode();
    NodeRig::setNa (source, Na::instanceLabel, "Lead Vox");
    NodeRig::setNa (source, Na::instanceColour, static_cast<int> (0xFF2080C0u));
    NodeRig::setNa (source, Na::levelRms, 1);
    const auto id = source.getShmWriter().getCurrentId();
    const auto state = NodeRig::stateOf (source);
    rig.nodes.clear();

    const auto expectIdentity = [id] (const juce::MemoryBlock& saved)
    {
        const auto root = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
        EXPECT_EQ (static_cast<std::uint32_t> (static_cast<int> (root["SHM_NODE_INSTANCE_ID"])), id);
        EXPECT_EQ (root["SHM_NODE_INSTANCE_LABEL"].toString(), "Lead Vox");
        EXPECT_EQ (static_cast<std::uint32_t> (static_cast<int> (root["SHM_NODE_INSTANCE_COLOUR"])), 0xFF2080C0u);
    };

    // The segment was never mapped, or the node held a slot until the load's fresh attach failed.
    for (const auto mappedBefore : { false, true })
    {
        SCOPED_TRACE (mappedBefore ? "mapped before the load" : "never mapped");
        qs::test::GatedSharedMemory memory;
        memory.isOpen = mappedBefore;
        DwisNodePluginInstance node (memory, rig.clock);
        auto& writer = node.getShmWriter();
        writer.attachToSegment ("test", false);
        ASSERT_EQ (NodeRig::slotOf (node) >= 0, mappedBefore);

        memory.isOpen = false;
        load (node, state);
        ASSERT_EQ (NodeRig::slotOf (node), -1);
        EXPECT_EQ (NodeRig::na (node, Na::instanceLabel).toString(), "Lead Vox");
        EXPECT_EQ (static_cast<std::uint32_t> (static_cast<int> (NodeRig::na (node, Na::instanceColour))), 0xFF2080C0u);

        // The save is built from what the node holds (an edit after the load is in it).
        NodeRig::setNa (node, Na::lufsTarget, -16.0);
        const auto saved = NodeRig::stateOf (node);
        expectIdentity (saved);
        const auto settings = juce::ValueTree::readFromData (saved.getData(), saved.getSize()).getChildWithName ("SETTINGS");
        EXPECT_EQ (static_cast<double> (settings.getChildWithProperty ("PARAM_ID", Na::lufsTarget)["VALUE"]), -16.0);
        EXPECT_EQ (static_cast<int> (settings.getChildWithProperty ("PARAM_ID", Na::levelRms)["VALUE"]), 1);

        // The segment comes: the next tick attaches with the loaded identity.
        memory.isOpen = true;
        NodeRig::tick (node);
        const auto slot = NodeRig::slotOf (node);
        ASSERT_GE (slot, 0);
        EXPECT_EQ (writer.getCurrentId(), id);
        EXPECT_FALSE (writer.isCloned());
        EXPECT_EQ (rig.main.access().instanceId (slot), id);
        EXPECT_EQ (rig.main.access().label (slot), "Lead Vox");
        EXPECT_EQ (rig.main.access().colour (slot), 0xFF2080C0u);
        expectIdentity (NodeRig::stateOf (node));
    }
}

TEST (NodeParams, LoadingTakesOnlyWhatAStateMayCarry)
{
    NodeRig rig ("paramsLoadRules");
    auto& node = rig.addNode();
    const auto state = NodeRig::stateOf (node);
    auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    const auto before = NodeRig::stateOf (node);

    // Bytes that are no state, or another plug-in's state, change nothing.
    const char garbage[] = "no value tree here";
    EXPECT_FALSE (loadNodeState (node.getNodeParamsManager(), garbage, sizeof (garbage)));
    EXPECT_FALSE (loadNodeState (node.getNodeParamsManager(), nullptr, 0));
    juce::MemoryBlock foreign;
    {
        juce::MemoryOutputStream stream (foreign, false);
        juce::ValueTree ("QS_DIALWISE_1_0_0_BUILD").writeToStream (stream);
    }
    EXPECT_FALSE (loadNodeState (node.getNodeParamsManager(), foreign.getData(), static_cast<int> (foreign.getSize())));

    // A damaged block from the host: a node state whose child count asks for two billion children
    // (a reader that trusts it reserves 16 GB), and the saved state cut short at every length.
    juce::MemoryBlock hostile;
    {
        juce::MemoryOutputStream stream (hostile, false);
        stream.writeString ("QS_DIALWISE_NODE_1_0_0_BUILD");
        stream.writeCompressedInt (0);
        stream.writeCompressedInt (0x7fffffff);
    }
    EXPECT_FALSE (loadNodeState (node.getNodeParamsManager(), hostile.getData(), static_cast<int> (hostile.getSize())));

    for (int length = 1; length < static_cast<int> (state.getSize()); ++length)
        EXPECT_FALSE (loadNodeState (node.getNodeParamsManager(), state.getData(), length)) << length;

    qs::test::pumpPendingMessages();
    EXPECT_EQ (NodeRig::stateOf (node), before);

    // A label of 40 characters, a runtime id, a reset-on-load id, an unknown name and the two ids
    // that come back through the identity only.
    tree.setProperty ("SHM_NODE_INSTANCE_LABEL", juce::String::repeatedString ("x", 40), nullptr);
    auto settings = tree.getChildWithName ("SETTINGS");

    for (const auto& [name, value] : { std::pair<const char*, juce::var> { "LUFS PLAY", 2 }, { "IS NODE STEREO", true },
                                       { "NO SUCH PARAMETER", 5 }, { "DNODE INSTANCE LABEL", "Other" },
                                       { "DNODE INSTANCE COLOUR", 0x123456 } })
    {
        juce::ValueTree param ("NA_PARAM");
        param.setProperty ("NAME", name, nullptr);
        param.setProperty ("VALUE", value, nullptr);
        settings.appendChild (param, nullptr);
    }

    NodeRig::setNa (node, Na::lufsPlay, 3);
    juce::MemoryBlock edited;
    {
        juce::MemoryOutputStream stream (edited, false);
        tree.writeToStream (stream);
    }

    load (node, edited);
    EXPECT_EQ (node.getShmWriter().getLabel(), juce::String::repeatedString ("x", 31));
    EXPECT_EQ (NodeRig::na (node, Na::instanceLabel).toString(), juce::String::repeatedString ("x", 31));
    EXPECT_EQ (static_cast<int> (NodeRig::na (node, Na::lufsPlay)), 0) << "reset, not loaded";
    EXPECT_FALSE (static_cast<bool> (NodeRig::na (node, Na::isNodeStereo)));
    EXPECT_EQ (static_cast<std::uint32_t> (static_cast<int> (NodeRig::na (node, Na::instanceColour))), 0xFFE3A018u);
}

TEST (NodeParams, SavedValuesAreTakenOnlyOfTheirIdsKindAndWithinTheirRange)
{
    NodeRig rig ("paramsChecked");
    auto& node = rig.addNode();
    const auto id = node.getShmWriter().getCurrentId();
    const auto state = NodeRig::stateOf (node);

    // An identity held as numbers no int can hold reads as none: the node keeps its id, and the
    // colour reads as a missing one does (0, shown opaque).
    {
        auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
        tree.setProperty ("SHM_NODE_INSTANCE_ID", 1.0e300, nullptr);
        tree.setProperty ("SHM_NODE_INSTANCE_COLOUR", -1.0e300, nullptr);
        juce::MemoryBlock bytes;
        juce::MemoryOutputStream stream (bytes, false);
        tree.writeToStream (stream);
        stream.flush();
        load (node, bytes);
    }

    EXPECT_EQ (node.getShmWriter().getCurrentId(), id);
    EXPECT_EQ (node.getShmWriter().getColour(), 0xFF000000u);

    const std::uint8_t grid[3] { 1, 2, 3 };
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* name;
        juce::var saved;
        juce::var expected;
    };

    const Case cases[] = {
        { "EDITOR SIZE", 1.0e9, 2.0 },           // the editor's largest size
        { "EDITOR SIZE", -4, 0.5 },              // and its smallest
        { "EDITOR SIZE", 1.5, 1.5 },
        { "EDITOR SIZE", nan, 1.0 },             // no number: left as it is
        { "KMRT CFG MODE", 1.0e300, 0 },         // beyond any int
        { "KMRT CFG MODE", 2.0, 2 },             // a choice, whole
        { "LUFS TARGET", "loud", -23.0 },
        { "VU CFG NAME", 5, "UNLINKED" },
        { "RTA CFG SCALE", juce::var (grid, 3), NodeRig::na (node, Na::rtaScale) }, // a block of another size
        { "LUFS AUTO PLAY", juce::Array<juce::var> { 1 }, false },
    };

    // (The texts of the cases are their places: the text of a NaN is not defined.)
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (std::string (c.name) + ", case " + std::to_string (i));
        const auto paramId = DwisNodeParamsManager::findNodeNaId (c.name);
        NodeRig::setNa (node, paramId, DwisNodeParamsManager::getNodeNaDefault (paramId));
        load (node, withSavedValue (state, c.name, c.saved));
        EXPECT_TRUE (NodeRig::na (node, paramId).equalsWithSameType (c.expected));
    }
}

// Values from outside a choice's range stand for its default and fractions for the nearest choice,
// so that a node never saves a choice that its engine does not run; levels are clipped, and those
// the engine runs in whole dB are taken to the nearest whole dB.
TEST (NodeParams, LoadedNumbersComeBackWithinTheirIdsRange)
{
    NodeRig rig ("paramsRanges");
    auto& node = rig.addNode();
    const auto state = NodeRig::stateOf (node);
    constexpr auto intMax = std::numeric_limits<int>::max();

    struct Case
    {
        const char* name;
        juce::var saved;
        juce::var expected;
    };

    const Case cases[] = {
        { "KMRT CFG MODE", 1.0e6, 0 },
        { "KMRT CFG MODE", -1, 0 },
        { "KMRT CFG MODE", 1.6, 2 },
        { "KMRT CFG ITUR", 2, 0 },
        { "LEVEL CFG RMS", 2, 0 },
        { "LEVEL CFG RMS", 0.75, 1 },
        { "LUFS UNIT", 7, 0 },
        { "LUFS EBU SCALE", -1, 1 },
        { "RTA CFG MODE", intMax, 0 },
        { "VU CFG STYLE", 4, 0 },
        { "VU CFG STYLE", 2.5, 2 },              // halves go to the even choice
        { "DORROUGH CFG TYPE", 9, 0 },
        { "DORROUGH CFG TYPE", 4, 4 },
        { "LUFS PROPERTY BUTTON", 6, 0 },
        { "LUFS TARGET", 1.0e6, -9.0 },
        { "LUFS TARGET", -1.0e6, -33.0 },
        { "LUFS TARGET", -18.5, -18.5 },
        { "LUFS SHORT MIN", -1.0e6, -90.0 },
        { "LUFS SHORT MAX", 0, -12.0 },
        { "LUFS DBTP LIMIT", 0.5, 0.0 },
        { "LUFS INTEGRATION TIME", 4, 0 },
        { "LUFS INTEGRATION TIME", 0.5, 0 },
        { "WINDOW K-METER PEAK HOLD TIME", -1, 0 },
        { "AUDITION ID", 8, 0 },
        { "AUDITION ID", 7, 7 },
        { "PEAK FALL RATE", 1.0e6, 1 },
        { "PEAK FALL TIME", intMax, 0 },
        { "DORROUGH PEAK HOLD TIME ID", 3, 0 },
        { "DORROUGH REFERENCE SHIFT", -1.0e6, -20 },
        { "DORROUGH REFERENCE SHIFT", intMax, 20 },
        { "DORROUGH REFERENCE SHIFT", 2.5, 2 },   // whole dB, as the engine runs it; halves to even
        { "DORROUGH REFERENCE SHIFT", 0.5, 0 },
        { "DORROUGH REFERENCE SHIFT", 1.5, 2 },
        { "DORROUGH REFERENCE SHIFT", -0.5, 0 },
        { "DORROUGH REFERENCE SHIFT", -6.7, -7 },
        { "DORROUGH REFERENCE SHIFT", 19.6, 20 },
        { "DORROUGH REFERENCE SHIFT", 7.0, 7 },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (std::string (c.name) + ", case " + std::to_string (i));
        const auto paramId = DwisNodeParamsManager::findNodeNaId (c.name);
        const auto range = DwisNodeParamsManager::getNodeNaRange (paramId);
        ASSERT_TRUE (range.has_value());

        // The id holds another value of its range first, so that a load that leaves it shows.
        const auto other = static_cast<double> (c.expected) == range->getStart() ? range->getEnd() : range->getStart();
        NodeRig::setNa (node, paramId, DwisNodeParamsManager::getNodeNaDefault (paramId).isDouble() ? juce::var (other)
                                                                                                      : juce::var (static_cast<int> (other)));
        load (node, withSavedValue (state, c.name, c.saved));
        EXPECT_TRUE (NodeRig::na (node, paramId).equalsWithSameType (c.expected));

        // What the node saves is what it holds.
        const auto saved = NodeRig::stateOf (node);
        const auto savedAgain = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
        EXPECT_TRUE (savedAgain.getChildWithName ("SETTINGS").getChildWithProperty ("PARAM_ID", paramId)["VALUE"].equalsWithSameType (c.expected));
    }

    // The engine runs the type the node holds and saves.
    load (node, withSavedValue (state, "DORROUGH CFG TYPE", 9));
    EXPECT_EQ (node.getDorrPipeline().engine().getScaleType(), static_cast<int> (NodeRig::na (node, Na::dorrType)));
}

// A colour is held with full alpha from the moment it is read, so that the node shows, publishes and
// saves one colour, and the state it saves after a load loads as itself.
TEST (NodeParams, ASavedColourLoadsWithFullAlphaAndSavesBackAsItself)
{
    NodeRig rig ("paramsColour");

    struct Case
    {
        juce::var saved;
        std::uint32_t expected;
    };

    const Case cases[] = {
        { 2, 0xFF000002u },
        { 0x00123456, 0xFF123456u },
        { static_cast<int> (0x80123456u), 0xFF123456u },
        { static_cast<int> (0xFF112233u), 0xFF112233u },
        { 3.0e9, 0xFF000000u }, // no int: read as none
        { std::numeric_limits<double>::quiet_NaN(), 0xFF000000u },
        { "red", 0xFF000000u },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE ("case " + std::to_string (i));
        auto& node = rig.addNode();
        const auto original = NodeRig::stateOf (node);
        auto tree = juce::ValueTree::readFromData (original.getData(), original.getSize());
        tree.setProperty ("SHM_NODE_INSTANCE_COLOUR", c.saved, nullptr);
        juce::MemoryBlock bytes;
        {
            juce::MemoryOutputStream stream (bytes, false);
            tree.writeToStream (stream);
        }

        load (node, bytes);
        EXPECT_EQ (node.getShmWriter().getColour(), c.expected);
        EXPECT_EQ (static_cast<std::uint32_t> (static_cast<int> (NodeRig::na (node, Na::instanceColour))), c.expected);
        EXPECT_EQ (rig.main.access().colour (NodeRig::slotOf (node)), c.expected);
        EXPECT_FALSE (node.getNodeParamsManager().isStateChangePending()) << "the host gave this colour";

        const auto saved = NodeRig::stateOf (node);
        const auto savedTree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
        EXPECT_EQ (static_cast<std::uint32_t> (static_cast<int> (savedTree["SHM_NODE_INSTANCE_COLOUR"])), c.expected);

        load (node, saved);
        EXPECT_EQ (NodeRig::stateOf (node), saved);

        rig.nodes.clear();
    }
}

TEST (NodeParams, TheHostHearsOfRealChangesOfSavedStateOnly)
{
    NodeRig rig ("paramsHost");
    auto& node = rig.addNode();
    HostListener host;
    node.addListener (&host);
    auto& params = node.getNodeParamsManager();
    qs::test::pumpPendingMessages();

    // Attaching, its name and the requested kinds, and values a state load brings: nothing the host
    // must save anew.
    EXPECT_FALSE (params.isStateChangePending());
    NodeRig::tick (node);
    const auto state = withSavedValue (NodeRig::stateOf (node), "LEVEL CFG RMS", 1);
    load (node, state);
    EXPECT_EQ (static_cast<int> (NodeRig::na (node, Na::levelRms)), 1);
    NodeRig::setNa (node, Na::levelRms, 1); // stored again, unchanged
    EXPECT_FALSE (params.isStateChangePending());

    // Three real changes in a row: one notification.
    NodeRig::setNa (node, Na::levelRms, 0);
    NodeRig::setNa (node, Na::lufsTarget, -20.0);
    NodeRig::setNa (node, Na::instanceLabel, "Keys");
    EXPECT_TRUE (params.isStateChangePending());
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return host.stateChanges > 0; }));
    EXPECT_EQ (host.stateChanges, 1);
    EXPECT_FALSE (params.isStateChangePending());

    node.removeListener (&host);
}
