#include "Dialwise/Dwis_PluginInstance.h"
#include "shared/link/QsSharedMemorySegment.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/support/HostSaves.h"
#include "tests/support/ShmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using qs::test::getNa;
using qs::test::setNa;

const juce::Identifier naParamType { "NA_PARAM" };
const juce::Identifier settingsType { "SETTINGS" };
const juce::Identifier snapshotType { "SNAPSHOT" };
const juce::Identifier valueProperty { "VALUE" };

juce::MemoryBlock treeBytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return stream.getMemoryBlock();
}

juce::ValueTree stateOf (Dwis_PluginInstance& processor)
{
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
}

/** Sets the state as a host does and runs the message loop until the load has ended. */
bool load (Dwis_PluginInstance& processor, const void* data, std::size_t size)
{
    processor.setStateInformation (data, static_cast<int> (size));
    return qs::test::pumpMessagesUntil ([&] { return ! processor.getDwisParamsManager().isRestoringState(); });
}

bool load (Dwis_PluginInstance& processor, const juce::ValueTree& state)
{
    const auto bytes = treeBytesOf (state);
    return load (processor, bytes.getData(), bytes.getSize());
}

juce::ValueTree settingOf (juce::ValueTree state, int id)
{
    return state.getChildWithName (settingsType).getChildWithProperty ("PARAM_ID", id);
}

void setSetting (juce::ValueTree state, int id, const juce::var& value)
{
    auto setting = settingOf (state, id);
    ASSERT_TRUE (setting.isValid()) << id;
    setting.setProperty (valueProperty, value, nullptr);
}

juce::var intList (std::initializer_list<int> values)
{
    juce::Array<juce::var> list;
    for (const auto v : values)
        list.add (v);
    return list;
}

/** A value of the id's kind that differs from its default, within the id's range. */
juce::var otherValue (int id)
{
    const auto value = Dwis_ParamsManager::getNaDefault (id);
    const auto range = Dwis_ParamsManager::getLoadRange (id);
    const auto step = [&range] (double from, double by)
    {
        return range.has_value() && ! range->contains (from + by) && from + by != range->getEnd() ? from - by : from + by;
    };

    if (value.isBool())
        return ! static_cast<bool> (value);
    if (value.isDouble())
        return step (static_cast<double> (value), 0.5);
    if (value.isString())
        return value.toString() + " x";
    if (auto* block = value.getBinaryData())
    {
        auto changed = *block;
        changed[0] = static_cast<char> (changed[0] ^ 0x5a);
        return changed;
    }

    return static_cast<int> (step (static_cast<int> (value), 1.0));
}

/** Ids whose values a load does not take as they are: they follow rules of their own or come from
    elsewhere. */
bool isPlainPersistedId (int id)
{
    static const std::set<int> special { 16, 17, 439, 440, 485, 486, 489, 490, 496, 497, 509, 510, 511 };
    return Dwis_ParamsManager::isPersistedNaId (id) && ! Dwis_ParamsManager::isGlobalNaId (id)
        && (id < DwisNa::firstNodeEntry || id > DwisNa::lastNodeEntry) && special.count (id) == 0;
}

juce::var entryOf (std::uint32_t id, const char* name)
{
    juce::NodeEntry entry;
    entry.instanceId = id;
    entry.slot = 3;
    entry.channelMode = juce::NodeEntry::stereo;
    entry.setName (name);
    return juce::NodeEntry::toNaValue (entry);
}

/** Points the segment name of this process at a segment of this test alone. */
class ScopedSegmentName
{
public:
    explicit ScopedSegmentName (const std::string& name)
    {
        ::setenv (juce::QsSharedMemorySegment::nameOverrideVariable, name.c_str(), 1);
    }

    ~ScopedSegmentName() { ::unsetenv (juce::QsSharedMemorySegment::nameOverrideVariable); }
};

} // namespace

TEST (DialwiseState, AStateSavedRightAfterTheHostSetsEngageCarriesTheNewValue)
{
    for (const auto hostValue : { 0.0f, 1.0f })
    {
        qs::test::QuietProcessor first;
        first.getParameters()[0]->setValue (1.0f - hostValue);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&]
        {
            return first.getDwisParamsManager().getAutomatableValue (Dwis_ParamsManager::engageIndex) == 1.0f - hostValue;
        }));

        // The host writes the parameter and saves at once, before the message thread ran.
        first.getParameters()[0]->setValue (hostValue);
        juce::MemoryBlock state;
        first.getStateInformation (state);

        qs::test::QuietProcessor second;
        second.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        qs::test::pumpPendingMessages();

        EXPECT_EQ (second.getDwisParamsManager().getAutomatableValue (Dwis_ParamsManager::engageIndex), hostValue);
        EXPECT_EQ (second.getParameters()[0]->getValue(), hostValue);
    }
}

TEST (DialwiseState, ADefaultStateHoldsIdentitySnapshotsAndEveryPersistedIdInOrder)
{
    qs::test::QuietProcessor processor;
    processor.setInstanceColour (0x00123456);
    const auto state = stateOf (processor);

    ASSERT_EQ (state.getType().toString(), "QS_DIALWISE_1_0_0_BUILD");
    ASSERT_EQ (state.getNumProperties(), 3);
    EXPECT_EQ (state.getPropertyName (0).toString(), "SHM_INSTANCE_ID");
    EXPECT_EQ (state.getPropertyName (1).toString(), "THIS_INSTANCE_LABEL");
    EXPECT_EQ (state.getPropertyName (2).toString(), "THIS_INSTANCE_COLOUR");
    EXPECT_EQ (static_cast<std::uint32_t> (static_cast<int> (state["SHM_INSTANCE_ID"])), processor.getOwnInstanceId());
    EXPECT_EQ (state["THIS_INSTANCE_LABEL"].toString(), "Dialwise");
    EXPECT_EQ (static_cast<std::uint32_t> (static_cast<int> (state["THIS_INSTANCE_COLOUR"])), 0xff123456u);

    ASSERT_EQ (state.getNumChildren(), 33);

    for (int slot = 0; slot < 32; ++slot)
    {
        const auto snapshot = state.getChild (slot);
        ASSERT_EQ (snapshot.getType(), snapshotType);
        EXPECT_EQ (static_cast<int> (snapshot["SNAP_NO"]), slot);
        ASSERT_EQ (snapshot.getNumChildren(), 1);

        const auto param = snapshot.getChild (0);
        EXPECT_EQ (param.getType().toString(), "PARAM");
        EXPECT_EQ (param["NAME"].toString(), "ENGAGE");
        EXPECT_EQ (static_cast<int> (param["PARAM_ID"]), 0);
        EXPECT_TRUE (param[valueProperty].isDouble());
        EXPECT_EQ (static_cast<double> (param[valueProperty]), 1.0);
    }

    const auto settings = state.getChild (32);
    ASSERT_EQ (settings.getType(), settingsType);

    std::vector<int> written, expected;
    for (const auto& setting : settings)
    {
        EXPECT_EQ (setting.getType(), naParamType);
        const int id = setting["PARAM_ID"];
        written.push_back (id);
        EXPECT_EQ (setting["NAME"].toString(), Dwis_ParamsManager::getNaName (id));
        EXPECT_EQ (setting[valueProperty], getNa (processor, id)) << id;
    }

    for (int id = 0; id < 512; ++id)
        if (Dwis_ParamsManager::isPersistedNaId (id))
            expected.push_back (id);

    EXPECT_EQ (written, expected);
    EXPECT_FALSE (settingOf (state, 1).isValid());
    EXPECT_TRUE (settingOf (state, 7).isValid());
}

TEST (DialwiseState, EveryPersistedValueTheSnapshotsAndTheIdentityComeBackInAFreshProcessor)
{
    auto firstProcessor = std::make_unique<qs::test::QuietProcessor>();
    auto& first = *firstProcessor;

    // A state with every plain persisted id changed, the screen ids consistent with each other,
    // node entries, varied snapshots and an identity of its own, loaded into the first processor.
    auto edited = stateOf (first);

    for (int id = 0; id < 512; ++id)
        if (isPlainPersistedId (id))
            setSetting (edited, id, otherValue (id));

    setSetting (edited, 496, intList ({ 4, 9, 7 }));
    setSetting (edited, 510, 9);
    setSetting (edited, 16, 9);
    setSetting (edited, 497, intList ({ 2 }));
    setSetting (edited, 511, 2);
    setSetting (edited, 17, 2);
    setSetting (edited, 489, 2);
    setSetting (edited, 490, 1);
    setSetting (edited, 486, 3);
    setSetting (edited, 509, 0);
    setSetting (edited, 398, entryOf (0x1234, "Kick"));
    setSetting (edited, 400, entryOf (first.getOwnInstanceId(), "Dialwise"));

    for (int slot = 0; slot < 32; ++slot)
        edited.getChild (slot).getChild (0).setProperty (valueProperty, slot % 3 == 1 ? 1.0 : 0.0, nullptr);

    edited.setProperty ("THIS_INSTANCE_LABEL", "Mix Bus", nullptr);
    edited.setProperty ("THIS_INSTANCE_COLOUR", static_cast<int> (0x80112233u), nullptr);

    ASSERT_TRUE (load (first, edited));
    // A saved node routing comes back once a node carries it: without the node, the recall waits.
    EXPECT_TRUE (first.getNodesManager().hasPendingRecall (398));
    EXPECT_EQ (first.getInstanceLabel(), "Mix Bus");
    EXPECT_EQ (first.getInstanceColour(), 0xff112233u);
    EXPECT_EQ (first.getDwisParamsManager().getAutomatableValue (0), 0.0f);

    const auto saved = stateOf (first);
    const auto savedBytes = treeBytesOf (saved);

    // Everything the edit set is what the first processor saves.
    for (int id = 0; id < 512; ++id)
    {
        if (isPlainPersistedId (id))
        {
            EXPECT_EQ (settingOf (saved, id)[valueProperty], otherValue (id)) << id;
        }
    }

    // The project is closed and opened again: the processor that saved it is gone.
    const auto firstId = first.getOwnInstanceId();
    firstProcessor.reset();

    qs::test::QuietProcessor second;
    ASSERT_NE (second.getOwnInstanceId(), firstId);
    ASSERT_TRUE (load (second, savedBytes.getData(), savedBytes.getSize()));

    EXPECT_EQ (treeBytesOf (stateOf (second)), savedBytes);
    EXPECT_EQ (second.getOwnInstanceId(), firstId);
    EXPECT_EQ (second.getSavedInstanceId(), firstId);
    EXPECT_EQ (second.getInstanceLabel(), "Mix Bus");
    EXPECT_EQ (second.getInstanceColour(), 0xff112233u);
    EXPECT_FALSE (second.isHostLabelFlagSet());

    auto& manager = second.getDwisParamsManager();
    for (int slot = 1; slot < 32; ++slot)
        EXPECT_EQ (manager.getSnapshotValue (slot), slot % 3 == 1 ? 1.0f : 0.0f) << slot;

    EXPECT_EQ (manager.getAutomatableValue (0), 0.0f);
    EXPECT_EQ (second.getParameters()[0]->getValue(), 0.0f);
    EXPECT_EQ (manager.getSavedMeterType (0), 9);
    EXPECT_EQ (manager.getSavedMeterType (1), 2);
    EXPECT_TRUE (second.isOwnNodeEntry (400));
}

TEST (DialwiseState, AStateOfTheEarlierBuildStillLoads)
{
    // Saved by the build that kept only "ENGAGE" (off) in snapshot 0.
    const auto sample = juce::File (QS_DIALWISE_TEST_DATA).getChildFile ("interim-state-engage-off.bin");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (sample.loadFileAsData (bytes));

    qs::test::QuietProcessor processor;
    const auto id = processor.getOwnInstanceId();
    setNa (processor, 18, 77);

    ASSERT_TRUE (load (processor, bytes.getData(), bytes.getSize()));

    EXPECT_EQ (processor.getDwisParamsManager().getAutomatableValue (0), 0.0f);
    EXPECT_EQ (processor.getParameters()[0]->getValue(), 0.0f);
    EXPECT_EQ (processor.getDwisParamsManager().getSnapshotValue (0), 0.0f);
    EXPECT_EQ (processor.getDwisParamsManager().getSnapshotValue (1), 1.0f);

    // It carries no identity and no settings: those stay as they were.
    EXPECT_EQ (processor.getOwnInstanceId(), id);
    EXPECT_EQ (processor.getInstanceLabel(), "Dialwise");
    EXPECT_EQ (static_cast<int> (getNa (processor, 18)), 77);
}

TEST (DialwiseState, LoadingFollowsTheRulesOfEachKindOfValue)
{
    qs::test::QuietProcessor processor;
    auto& manager = processor.getDwisParamsManager();
    auto state = stateOf (processor);

    // The editor size is machine-wide: the settings file's value wins over the state's.
    setNa (processor, 7, 1.5);
    setSetting (state, 7, 0.75);

    // Reset on load: a saved widget level comes back at its default.
    setNa (processor, 439, -50.0);
    setSetting (state, 439, -20.0);

    // Meter-type lists keep absolute values, each once.
    setSetting (state, 496, intList ({ -5, 5, 9, -9, 3 }));

    // A value of another kind, or none, leaves the id alone; unknown names are skipped.
    setNa (processor, 18, 60);
    setSetting (state, 18, "loud");
    setNa (processor, 9, "Mine");
    settingOf (state, 9).removeProperty (valueProperty, nullptr);
    settingOf (state, 20).setProperty ("NAME", "NO SUCH PARAMETER", nullptr);
    setSetting (state, 372, std::numeric_limits<double>::quiet_NaN());
    setSetting (state, 288, juce::MemoryBlock (4, true)); // the spectrum scale has 9 bytes

    // Names and the label are texts: numbers (NaN among them) stand for none.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    setNa (processor, 21, 40);
    settingOf (state, 21).setProperty ("NAME", nan, nullptr);
    setSetting (state, 21, 41);
    state.setProperty ("THIS_INSTANCE_LABEL", nan, nullptr);
    state.getChild (6).getChild (0).setProperty ("NAME", nan, nullptr);
    state.getChild (6).getChild (0).setProperty (valueProperty, 0.0, nullptr);

    // Snapshots: found by name not index; other names, numbers outside 0..31 and values that are
    // no finite number are ignored or read as the default.
    auto s1 = state.getChild (1).getChild (0);
    s1.setProperty ("PARAM_ID", 7, nullptr);
    s1.setProperty (valueProperty, 0.0, nullptr);
    state.getChild (2).getChild (0).setProperty ("NAME", "BYPASS", nullptr);
    state.getChild (2).getChild (0).setProperty (valueProperty, 0.0, nullptr);
    state.getChild (3).setProperty ("SNAP_NO", 40, nullptr);
    state.getChild (3).getChild (0).setProperty (valueProperty, 0.0, nullptr);
    state.getChild (4).getChild (0).removeProperty (valueProperty, nullptr);
    state.getChild (5).getChild (0).setProperty (valueProperty, std::numeric_limits<double>::infinity(), nullptr);

    ASSERT_TRUE (load (processor, state));

    EXPECT_EQ (static_cast<double> (getNa (processor, 7)), 1.5);
    EXPECT_EQ (static_cast<double> (getNa (processor, 439)), -120.0);
    EXPECT_EQ (getNa (processor, 496), intList ({ 5, 9, 3 }));
    EXPECT_EQ (static_cast<int> (getNa (processor, 18)), 60);
    EXPECT_EQ (getNa (processor, 9).toString(), "Mine");
    EXPECT_EQ (static_cast<double> (getNa (processor, 372)), -23.0);
    EXPECT_EQ (getNa (processor, 288), Dwis_ParamsManager::getNaDefault (288));
    EXPECT_EQ (manager.getSnapshotValue (1), 0.0f);
    EXPECT_EQ (manager.getSnapshotValue (2), 1.0f);
    EXPECT_EQ (manager.getSnapshotValue (3), 1.0f);
    EXPECT_EQ (manager.getSnapshotValue (4), 1.0f);
    EXPECT_EQ (manager.getSnapshotValue (5), 1.0f);
    EXPECT_EQ (static_cast<int> (getNa (processor, 21)), 40);
    EXPECT_EQ (processor.getInstanceLabel(), "Dialwise");
    EXPECT_EQ (manager.getSnapshotValue (6), 1.0f);
}

TEST (DialwiseState, TheLoadAppliesSlotZeroAsOneUndoStepOnlyAfterHalfASecond)
{
    qs::test::QuietProcessor processor;
    auto& manager = processor.getDwisParamsManager();
    juce::uint32 now = 5000;
    manager.getUndoManager().setClock ([&now] { return now; });

    auto state = stateOf (processor);
    state.getChild (0).getChild (0).setProperty (valueProperty, 0.0, nullptr);

    now += 100;
    ASSERT_TRUE (load (processor, state));
    EXPECT_EQ (manager.getAutomatableValue (0), 0.0f);
    EXPECT_EQ (manager.getUndoManager().getNumEntries(), 1);

    state.getChild (0).getChild (0).setProperty (valueProperty, 1.0, nullptr);
    now += 600;
    ASSERT_TRUE (load (processor, state));
    EXPECT_EQ (manager.getAutomatableValue (0), 1.0f);
    EXPECT_EQ (manager.getUndoManager().getNumEntries(), 2);
    EXPECT_TRUE (static_cast<bool> (getNa (processor, 3)));
}

TEST (DialwiseState, RejectedStatesChangeNothingAndLeaveNoLoadPending)
{
    qs::test::QuietProcessor processor;
    auto& manager = processor.getDwisParamsManager();
    const auto before = treeBytesOf (stateOf (processor));

    auto foreign = stateOf (processor);
    foreign = foreign.createCopy();
    juce::ValueTree node ("QS_DIALWISE_NODE_1_0_0_BUILD");
    node.copyPropertiesAndChildrenFrom (foreign, nullptr);
    setSetting (node, 18, 99);

    const auto nodeBytes = treeBytesOf (node);
    const char garbage[] = "not a state at all";

    for (const auto& [data, size] : { std::pair<const void*, std::size_t> { nodeBytes.getData(), nodeBytes.getSize() },
                                      std::pair<const void*, std::size_t> { before.getData(), before.getSize() / 2 },
                                      std::pair<const void*, std::size_t> { garbage, sizeof (garbage) },
                                      std::pair<const void*, std::size_t> { garbage, 0 } })
    {
        processor.setStateInformation (data, static_cast<int> (size));
        EXPECT_FALSE (manager.isRestoringState());
        qs::test::pumpPendingMessages();
        EXPECT_EQ (treeBytesOf (stateOf (processor)), before);
    }

    // No load is pending, so the screens' current types still refuse outside values.
    setNa (processor, 510, 9);
    EXPECT_EQ (manager.getSavedMeterType (0), 0);
}

TEST (DialwiseState, ASavedIdThatALiveNodeHoldsIsNotTaken)
{
    const ScopedSegmentName name (qs::test::uniqueSegmentName ("SavedIdHeldByANode"));
    juce::QsSharedMemorySegment node ("node");
    ASSERT_TRUE (node.createOrOpen (juce::QsSharedMemorySegment::segmentName()));

    // A processor saved the state and is gone; a node carries its id now.
    auto source = std::make_unique<qs::test::QuietProcessor>();
    auto state = stateOf (*source);
    const auto savedId = source->getOwnInstanceId();
    source.reset();
    const auto slot = node.access().claimSlot (savedId, 0);
    ASSERT_GE (slot, 0);

    qs::test::QuietProcessor processor;
    const auto ownId = processor.getOwnInstanceId();
    state.setProperty ("THIS_INSTANCE_LABEL", "Copy", nullptr);
    ASSERT_TRUE (load (processor, state));

    // The label and colour are taken, the id is not.
    EXPECT_EQ (processor.getOwnInstanceId(), ownId);
    EXPECT_EQ (processor.getSavedInstanceId(), 0u);
    EXPECT_EQ (processor.getInstanceLabel(), "Copy");

    // Once the node is gone, the same state gives the id back.
    node.clearNodeSlot (slot);
    ASSERT_TRUE (load (processor, state));
    EXPECT_EQ (processor.getOwnInstanceId(), savedId);
    EXPECT_EQ (processor.getSavedInstanceId(), savedId);
}

TEST (DialwiseStateThreaded, AStateSetOnTheHostsOwnThreadArrivesOnTheMessageThread)
{
    juce::MemoryBlock state;

    {
        qs::test::QuietProcessor source;
        setNa (source, 18, 64);
        setNa (source, 9, "Threaded");
        source.getDwisParamsManager().addScreenMeterType (1, 9);
        state = treeBytesOf (stateOf (source));
    }

    qs::test::QuietProcessor processor;
    std::thread host ([&] { processor.setStateInformation (state.getData(), static_cast<int> (state.getSize())); });
    host.join();

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! processor.getDwisParamsManager().isRestoringState(); }));
    EXPECT_EQ (static_cast<int> (getNa (processor, 18)), 64);
    EXPECT_EQ (getNa (processor, 9).toString(), "Threaded");
    EXPECT_EQ (processor.getDwisParamsManager().getSavedMeterType (1), 9);
    EXPECT_EQ (treeBytesOf (stateOf (processor)), state);
}

TEST (DialwiseStateThreaded, ANaNThatAHostSetsOnItsOwnThreadChangesNothingThatIsSaved)
{
    qs::test::QuietProcessor processor;
    auto* engage = processor.getParameters()[0];
    ASSERT_EQ (engage->getValue(), 1.0f);

    std::thread host ([engage] { engage->setValue (std::numeric_limits<float>::quiet_NaN()); });
    host.join();
    qs::test::pumpPendingMessages();

    EXPECT_EQ (engage->getValue(), 1.0f);
    EXPECT_EQ (engage->getText (engage->getValue(), 16), "ON");
    EXPECT_EQ (static_cast<double> (stateOf (processor).getChild (0).getChild (0)[valueProperty]), 1.0);

    // Infinities are still taken to the ends of the range.
    std::thread later ([engage] { engage->setValue (-std::numeric_limits<float>::infinity()); });
    later.join();
    EXPECT_EQ (static_cast<double> (stateOf (processor).getChild (0).getChild (0)[valueProperty]), 0.0);
}

TEST (DialwiseStateThreaded, EngageFromAHostThreadIsSavedAsTheStepItStandsForAndKeepsItOnARoundTrip)
{
    // An automation ramp passes through values between OFF and ON; halfway is ON.
    const struct
    {
        float host;
        float expected;
    } cases[] { { 0.3f, 0.0f }, { 0.5f, 1.0f }, { 0.7f, 1.0f }, { 1.0e-45f, 0.0f }, { 2.0f, 1.0f }, { -1.0f, 0.0f },
                { std::numeric_limits<float>::infinity(), 1.0f }, { -std::numeric_limits<float>::infinity(), 0.0f },
                { std::numeric_limits<float>::max(), 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host);
        qs::test::QuietProcessor processor;
        auto* engage = processor.getParameters()[Dwis_ParamsManager::engageIndex];

        // From ON when the step is OFF and the other way round, so that every case is a change.
        processor.getDwisParamsManager().setAutomatableValue (nullptr, Dwis_ParamsManager::engageIndex, 1.0f - c.expected);

        std::thread host ([engage, &c] { engage->setValue (c.host); });
        host.join();

        // The host reads back the step, and a save at once carries it.
        EXPECT_EQ (engage->getValue(), c.expected);
        const auto saved = treeBytesOf (stateOf (processor));
        EXPECT_EQ (static_cast<double> (stateOf (processor).getChild (0).getChild (0)[valueProperty]), c.expected);

        ASSERT_TRUE (load (processor, saved.getData(), saved.getSize()));
        EXPECT_EQ (processor.getDwisParamsManager().getAutomatableValue (Dwis_ParamsManager::engageIndex), c.expected);
        EXPECT_EQ (engage->getValue(), c.expected);
        EXPECT_EQ (treeBytesOf (stateOf (processor)), saved);
    }
}

namespace
{

/** A state that names its processor in every way a load must carry over: its id, label and colour,
    the screens it shows, node entries that point at itself, and a plain value. */
struct NamedState
{
    juce::MemoryBlock bytes;
    std::uint32_t id = 0;
    juce::String label;
    std::uint32_t colour = 0;
    std::array<int, 2> screenTypes {};
    int value18 = 0;
};

constexpr int namedStateEntries[] { DwisNa::kMeterEntryLeft, DwisNa::levelsEntryLeft, DwisNa::levelsEntryLeft + 8,
                                    DwisNa::quadVuEntryLeft + 4 };

NamedState makeNamedState (const juce::String& label, std::uint32_t colour, std::array<int, 2> types, int value18)
{
    Dwis_PluginInstance source;
    source.setInstanceLabel (label);
    source.setInstanceColour (colour);
    qs::test::showScreenType (source, 0, types[0]);
    qs::test::showScreenType (source, 1, types[1]);

    for (const auto id : namedStateEntries)
        setNa (source, id, entryOf (source.getOwnInstanceId(), label.toRawUTF8()));

    // The names and colours the screens show of the entries' source are the instance's own, as the
    // link's scan makes them, so that the state agrees with itself.
    source.getNodesManager().scanNodes();
    setNa (source, 18, value18);

    NamedState state;
    state.bytes = treeBytesOf (stateOf (source));
    state.id = source.getOwnInstanceId();
    state.label = label;
    state.colour = colour;
    state.screenTypes = { source.getDwisParamsManager().getSavedMeterType (0), source.getDwisParamsManager().getSavedMeterType (1) };
    state.value18 = value18;
    return state;
}

void expectNamedStateHolds (Dwis_PluginInstance& processor, const NamedState& state)
{
    EXPECT_EQ (processor.getInstanceLabel(), state.label);
    EXPECT_EQ (processor.getInstanceColour(), state.colour);
    EXPECT_EQ (processor.getSavedInstanceId(), state.id);
    EXPECT_EQ (processor.getOwnInstanceId(), state.id);
    EXPECT_EQ (processor.getDwisParamsManager().getSavedMeterType (0), state.screenTypes[0]);
    EXPECT_EQ (processor.getDwisParamsManager().getSavedMeterType (1), state.screenTypes[1]);
    EXPECT_EQ (static_cast<int> (getNa (processor, 18)), state.value18);

    for (const auto id : namedStateEntries)
        EXPECT_EQ (juce::NodeEntry::fromNaValue (getNa (processor, id)).instanceId, state.id) << id;
}

} // namespace

// A host that loads states on a thread of its own while the message thread
// runs timers and the editor follows the entries and screens: the identity, the label, the entries
// and every listener of them change on the message thread only (the sanitizer and the assertions on
// the message thread tell otherwise), and the last state set is the one that holds.
TEST (DialwiseStateThreaded, StatesSetOverAndOverOnAHostThreadChangeTheInstanceOnlyOnTheMessageThread)
{
    const NamedState states[] { makeNamedState ("Alpha", 0xff2080c0u, { 3, 4 }, 64),
                                makeNamedState ("Beta", 0xffc08020u, { 4, 13 }, 32) };
    ASSERT_NE (states[0].id, states[1].id);

    for (const auto withEditor : { false, true })
    {
        SCOPED_TRACE (withEditor ? "editor open" : "no editor");
        Dwis_PluginInstance processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (withEditor ? processor.createEditorIfNeeded() : nullptr);
        ASSERT_EQ (editor != nullptr, withEditor);

        constexpr int rounds = 30;
        std::atomic<bool> hostDone { false };

        std::thread host ([&]
        {
            for (int round = 0; round < rounds; ++round)
            {
                const auto& state = states[round % 2];
                processor.setStateInformation (state.bytes.getData(), static_cast<int> (state.bytes.getSize()));
            }

            hostDone = true;
        });

        const auto hostFinished = qs::test::pumpMessagesUntil ([&] { return hostDone.load(); });
        host.join();
        EXPECT_TRUE (hostFinished);
        EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! processor.getDwisParamsManager().isRestoringState(); }));

        // A recall pending for an entry ignores the next state's, so entries only settle on the
        // state the host sets once the loads before it are done: the last state set holds whole.
        std::thread lastLoad ([&] { processor.setStateInformation (states[0].bytes.getData(), static_cast<int> (states[0].bytes.getSize())); });
        lastLoad.join();
        EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! processor.getDwisParamsManager().isRestoringState(); }));
        expectNamedStateHolds (processor, states[0]);

        if (editor != nullptr)
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
    }
}

// A host that saves right after it set a state on its own thread gets that state back, although the
// message thread has not applied it yet; the host's parameter already holds the state's value.
TEST (DialwiseStateThreaded, AStateSavedOnTheHostThreadRightAfterItWasSetIsThatState)
{
    juce::MemoryBlock state;

    {
        Dwis_PluginInstance source;
        source.setInstanceLabel ("Saved");
        source.getDwisParamsManager().setAutomatableValue (nullptr, Dwis_ParamsManager::engageIndex, 0.0f);
        setNa (source, 18, 64);
        state = treeBytesOf (stateOf (source));
    }

    Dwis_PluginInstance processor;
    const auto labelBefore = processor.getInstanceLabel();
    juce::MemoryBlock savedRightAfter;

    std::thread host ([&]
    {
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        processor.getStateInformation (savedRightAfter);
    });
    host.join();

    EXPECT_EQ (savedRightAfter, state);
    EXPECT_EQ (processor.getParameters()[Dwis_ParamsManager::engageIndex]->getValue(), 0.0f);
    EXPECT_TRUE (processor.getDwisParamsManager().isRestoringState());

    // Nothing of it reached the message thread's objects while that thread did not run.
    EXPECT_EQ (processor.getInstanceLabel(), labelBefore);

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! processor.getDwisParamsManager().isRestoringState(); }));
    EXPECT_EQ (processor.getInstanceLabel(), "Saved");
    EXPECT_EQ (static_cast<int> (getNa (processor, 18)), 64);
    EXPECT_EQ (processor.getDwisParamsManager().getAutomatableValue (Dwis_ParamsManager::engageIndex), 0.0f);
}

// A host names the track on a thread of its own: the label takes the name on the message thread.
TEST (DialwiseStateThreaded, ATrackNameFromAHostThreadBecomesTheLabelOnTheMessageThread)
{
    Dwis_PluginInstance processor;
    const auto labelBefore = processor.getInstanceLabel();

    std::thread host ([&]
    {
        juce::AudioProcessor::TrackProperties track;
        track.name = "Host track";
        processor.updateTrackProperties (track);
    });
    host.join();

    EXPECT_EQ (processor.getInstanceLabel(), labelBefore);
    EXPECT_FALSE (processor.isHostLabelFlagSet());

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return processor.getInstanceLabel() == "Host track"; }));
    EXPECT_TRUE (processor.isHostLabelFlagSet());
}

namespace
{

/** NA 496: the left screen's docked types. */
constexpr int dockedTypesLeft = 496;

juce::var savedSetting (const juce::MemoryBlock& bytes, int id)
{
    return settingOf (juce::ValueTree::readFromData (bytes.getData(), bytes.getSize()), id)[valueProperty];
}

} // namespace

// A save before the load of the state set last has ended gives that state, not the values it is
// replacing: right after the host set it, and behind its application, while its values are still on
// their way to the settings; the host sets and saves on the message thread or on a thread of its own.
// Once the load has ended the save is built from the instance again, and gives back what it made.
TEST (DialwiseStateThreaded, AStateSavedBeforeItsLoadEndedIsThatStateAndAfterwardsWhatTheInstanceHolds)
{
    juce::MemoryBlock state;

    {
        qs::test::QuietProcessor source;
        setNa (source, DwisNa::screenBrightness, 42.0);
        source.getDwisParamsManager().addScreenMeterType (0, 4);
        state = treeBytesOf (stateOf (source));
    }

    ASSERT_EQ (static_cast<double> (savedSetting (state, DwisNa::screenBrightness)), 42.0);
    ASSERT_EQ (savedSetting (state, dockedTypesLeft), intList ({ 0, 4 }));
    ASSERT_EQ (static_cast<int> (savedSetting (state, DwisNa::savedMeterTypeLeft)), 4);

    for (const auto& timing : qs::test::hostSaveTimings)
    {
        SCOPED_TRACE (timing.name);
        qs::test::QuietProcessor processor;
        auto& manager = processor.getDwisParamsManager();
        const auto brightnessBefore = getNa (processor, DwisNa::screenBrightness);
        ASSERT_NE (static_cast<double> (brightnessBefore), 42.0);
        std::vector<juce::MemoryBlock> savedBeforeTheValues;

        // Saved while the state is applied and its values still wait in their barriers.
        ASSERT_TRUE (qs::test::setStateAndSaveRightAfter (processor, state, timing, [&]
        {
            EXPECT_TRUE (manager.isRestoringState()) << "the state is being applied";
            EXPECT_EQ (getNa (processor, DwisNa::screenBrightness), brightnessBefore) << "its values have not arrived";
            savedBeforeTheValues.push_back (qs::test::savedState (processor, timing.saveOnHostThread));
        }));

        ASSERT_EQ (savedBeforeTheValues.size(), 1u);
        EXPECT_EQ (savedBeforeTheValues[0], state);

        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! manager.isRestoringState(); }));
        EXPECT_EQ (static_cast<double> (getNa (processor, DwisNa::screenBrightness)), 42.0);
        EXPECT_EQ (getNa (processor, dockedTypesLeft), intList ({ 0, 4 }));
        EXPECT_EQ (manager.getSavedMeterType (0), 4);
        EXPECT_EQ (qs::test::savedState (processor, timing.saveOnHostThread), state);

        // Built from the settings now: a change shows at once.
        setNa (processor, DwisNa::screenBrightness, 7.0);
        EXPECT_EQ (static_cast<double> (savedSetting (qs::test::savedState (processor, timing.saveOnHostThread), DwisNa::screenBrightness)), 7.0);
    }
}

// A host that saves on a thread of its own over and over while the message thread edits text, number
// and list settings, renames and recolours the instance and applies the states the host set
// meanwhile: every save is one whole state, read while nothing it copies is being replaced (the
// sanitizers tell).
TEST (DialwiseStateThreaded, SavesOnAHostThreadWhileTheMessageThreadChangesTheInstanceAreWholeStates)
{
    std::vector<juce::MemoryBlock> states;

    for (const auto type : { 3, 9 })
    {
        qs::test::QuietProcessor source;
        setNa (source, DwisNa::screenBrightness, 10 * type);
        setNa (source, 9, "State " + juce::String (type));
        source.getDwisParamsManager().addScreenMeterType (0, type);
        source.getDwisParamsManager().addScreenMeterType (1, type + 1);
        states.push_back (treeBytesOf (stateOf (source)));
    }

    qs::test::QuietProcessor processor;
    auto& manager = processor.getDwisParamsManager();
    const auto settingsCount = stateOf (processor).getChildWithName (settingsType).getNumChildren();
    ASSERT_GT (settingsCount, 0);

    const auto saveReadsWhole = [&]
    {
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const auto root = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
        return root.getType().toString() == Dwis_ParamsManager::stateRootType
            && root.getChildWithName (settingsType).getNumChildren() == settingsCount;
    };

    const auto setState = [&] (int n)
    {
        const auto& next = states[static_cast<std::size_t> (n) % states.size()];
        processor.setStateInformation (next.getData(), static_cast<int> (next.getSize()));
    };

    const auto change = [&] (int step)
    {
        const auto text = juce::String (step);
        const auto side = step % 2;
        const auto type = 1 + (step / 2) % 4;

        switch (step % 5)
        {
            case 0:
                setNa (processor, 9, "Preset " + text);
                break;
            case 1:
                setNa (processor, DwisNa::screenBrightness, 20 + step % 60);
                break;
            case 2:
                // The side's list of docked types grows and shrinks.
                if (step % 4 == 0)
                    manager.addScreenMeterType (side, type);
                else
                    manager.removeScreenMeterType (side, type);
                break;
            case 3:
                processor.setInstanceLabel ("Label " + text);
                processor.setInstanceColour (0xFF000000u | static_cast<std::uint32_t> (0x10203 * (step + 1)));
                break;
            default:
                // The states the host set meanwhile, and their values.
                qs::test::pumpPendingMessages();
                break;
        }
    };

    EXPECT_EQ (qs::test::brokenSavesWhileChanging (saveReadsWhole, setState, 240, change), 0);
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! manager.isRestoringState(); }));
}

namespace
{

/** A main processor that lets a test act at the moment the message thread has read a state it
    loads. */
class ProcessorWithStateReadStep final : public qs::test::QuietProcessor
{
public:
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
// that lock. The host's state is applied last; once the loads have ended, a save gives what the
// instance holds, on either thread, and a later edit is in the next save.
TEST (DialwiseStateThreaded, AfterTwoLoadsCrossASaveIsWhatTheInstanceHoldsAndKeepsLaterEdits)
{
    const auto stateWith = [] (const juce::String& label, double brightness, int type)
    {
        qs::test::QuietProcessor source;
        source.setInstanceLabel (label);
        setNa (source, DwisNa::screenBrightness, brightness);
        source.getDwisParamsManager().addScreenMeterType (0, type);
        return treeBytesOf (stateOf (source));
    };

    const auto messageState = stateWith ("Message", 42.0, 4);
    const auto hostState = stateWith ("Host", 17.0, 9);

    for (const auto saveOnHostThread : { false, true })
    {
        SCOPED_TRACE (saveOnHostThread ? "saved on a host thread" : "saved on the message thread");
        ProcessorWithStateReadStep processor;
        auto& manager = processor.getDwisParamsManager();
        qs::test::HostStateWhileTheMessageThreadLoads host;

        processor.onStateRead = [&]
        {
            host.start (manager.getSaveLock(), [&]
            {
                processor.setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
            });
        };

        processor.setStateInformation (messageState.getData(), static_cast<int> (messageState.getSize()));
        ASSERT_FALSE (processor.onStateRead) << "the host set its state while the message thread loaded";
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! manager.isRestoringState(); }));

        EXPECT_EQ (processor.getInstanceLabel(), "Host");
        EXPECT_EQ (static_cast<double> (getNa (processor, DwisNa::screenBrightness)), 17.0);
        EXPECT_EQ (manager.getSavedMeterType (0), 9);
        EXPECT_EQ (qs::test::savedState (processor, saveOnHostThread), hostState);

        // The user goes on: the next save has it.
        setNa (processor, DwisNa::screenBrightness, 7.0);
        processor.setInstanceLabel ("Edited");
        const auto edited = qs::test::savedState (processor, saveOnHostThread);
        EXPECT_EQ (static_cast<double> (savedSetting (edited, DwisNa::screenBrightness)), 7.0);
        EXPECT_EQ (juce::ValueTree::readFromData (edited.getData(), edited.getSize())["THIS_INSTANCE_LABEL"].toString(), "Edited");
    }
}

// A host that, on a thread of its own, sets a state and at once activates the instance, plays a few
// blocks and deactivates it, over and over while the message thread runs and the editor follows: the
// screens' meter masks, the settings listeners and the nodes manager change on the message thread
// only (the sanitizer reports any other meeting), and once the loads have ended the last state holds
// and the instance measures its own input for the screens that show it.
TEST (DialwiseStateThreaded, StatesAndActivationsFromAHostThreadChangeTheInstanceOnlyOnTheMessageThread)
{
    const NamedState states[] { makeNamedState ("Alpha", 0xff2080c0u, { 3, 4 }, 64),
                                makeNamedState ("Beta", 0xffc08020u, { 4, 13 }, 32) };

    juce::AudioProcessor::BusesLayout stereo, mono;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.inputBuses.add (juce::AudioChannelSet::disabled());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.inputBuses.add (juce::AudioChannelSet::disabled());
    mono.outputBuses.add (juce::AudioChannelSet::mono());

    constexpr int blockSize = 256;
    const auto play = [] (Dwis_PluginInstance& processor, int blocks)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
                block.setSample (0, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * static_cast<float> (b * blockSize + i) / 48000.0f));

            block.copyFrom (1, 0, block, 0, 0, blockSize);
            processor.processBlock (block, midi);
        }
    };

    Dwis_PluginInstance processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    constexpr int rounds = 60;
    std::atomic<bool> hostDone { false };

    std::thread host ([&]
    {
        for (int round = 0; round < rounds; ++round)
        {
            const auto& state = states[round % 2];
            processor.setStateInformation (state.bytes.getData(), static_cast<int> (state.bytes.getSize()));
            processor.setBusesLayout (round % 3 == 0 ? mono : stereo);
            processor.setRateAndBufferSizeDetails (48000.0, blockSize);
            processor.prepareToPlay (48000.0, blockSize);
            play (processor, 2);
            processor.releaseResources();
        }

        hostDone = true;
    });

    const auto hostFinished = qs::test::pumpMessagesUntil ([&] { return hostDone.load(); });
    host.join();
    EXPECT_TRUE (hostFinished);
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! processor.getDwisParamsManager().isRestoringState(); }));

    // As above: entries settle on a state the host sets once the loads before it are done.
    std::thread lastLoad ([&]
    {
        processor.setStateInformation (states[0].bytes.getData(), static_cast<int> (states[0].bytes.getSize()));
        processor.setBusesLayout (stereo);
        processor.prepareToPlay (48000.0, blockSize);
    });
    lastLoad.join();
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! processor.getDwisParamsManager().isRestoringState(); }));
    expectNamedStateHolds (processor, states[0]);

    // Its levels screen shows its own input: the level pipeline runs and hears the tone.
    EXPECT_NE (processor.getRegisteredKinds() & juce::qs::dsp_meter::MeterKindBits::levels, 0);
    std::thread player ([&] { play (processor, 40); });
    player.join();

    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&]
    {
        juce::qs::dsp_meter::MData_LEVEL levels;
        processor.getLevelPipeline().readForCallingThread (levels);
        return levels.max[0] > -7.0f && levels.max[0] < -5.0f;
    }));

    processor.releaseResources();
    qs::test::pumpPendingMessages();
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}
