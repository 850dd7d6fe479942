#include "Dialwise/Dwis_PluginInstance.h"
#include "shared/link/QsSharedMemorySegment.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/support/ShmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <set>
#include <thread>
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
    Dwis_PluginInstance processor;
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
