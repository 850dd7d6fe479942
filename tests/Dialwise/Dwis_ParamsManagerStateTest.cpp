#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/editor/Dwis_PluginEditor.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/shared/kit/ManualFrameSource.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using qs::test::getNa;
using qs::test::setNa;

const juce::Identifier settingsTypeOfRangeTest { "SETTINGS" };
const juce::Identifier valuePropertyOfRangeTest { "VALUE" };

juce::ValueTree stateOfRangeTest (Dwis_PluginInstance& processor)
{
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
}

bool loadForRangeTest (Dwis_PluginInstance& processor, const juce::ValueTree& state)
{
    juce::MemoryOutputStream stream;
    state.writeToStream (stream);
    processor.setStateInformation (stream.getData(), static_cast<int> (stream.getDataSize()));
    return qs::test::pumpMessagesUntil ([&] { return ! processor.getDwisParamsManager().isRestoringState(); });
}

void setSettingOfRangeTest (juce::ValueTree state, int id, const juce::var& value)
{
    auto setting = state.getChildWithName (settingsTypeOfRangeTest).getChildWithProperty ("PARAM_ID", id);
    ASSERT_TRUE (setting.isValid()) << id;
    setting.setProperty (valuePropertyOfRangeTest, value, nullptr);
}

/** Ids a state loads whose numbers have a range; the span owner has a rule of its own (tested below). */
std::vector<int> rangedLoadedIds()
{
    std::vector<int> ids;

    for (int id = 0; id < Dwis_ParamsManager::numNaParams; ++id)
        if (Dwis_ParamsManager::isPersistedNaId (id) && ! Dwis_ParamsManager::isGlobalNaId (id)
            && Dwis_ParamsManager::getLoadRange (id).has_value() && id != DwisNa::spanOwner)
            ids.push_back (id);

    return ids;
}

bool isRealId (int id)
{
    return Dwis_ParamsManager::kindOfNaId (id).kind == juce::QsSavedStateReader::Kind::real;
}

/** How a saved number is pushed out of its id's range. */
struct OutsideCase
{
    const char* what;
    double (*valueFor) (juce::Range<double> range);
};

std::ostream& operator<< (std::ostream& os, const OutsideCase& c) { return os << c.what; }

class StateValuesOutsideTheirRange : public ::testing::TestWithParam<OutsideCase>
{
};

TEST_P (StateValuesOutsideTheirRange, LoadToOneInRangeValueThatEveryReaderSees)
{
    qs::test::QuietProcessor processor;

    // The VU style runs in the own engine as well: it must not keep running an earlier style.
    setNa (processor, DwisNa::vuStyle, 1);
    ASSERT_EQ (processor.getVuPipeline().engine().getScaleType(), 1);

    auto state = stateOfRangeTest (processor);
    std::map<int, juce::var> saved;

    for (const auto id : rangedLoadedIds())
    {
        const auto range = *Dwis_ParamsManager::getLoadRange (id);
        // A number beyond the int range is of another kind for an int id: it changes nothing.
        const juce::var value (GetParam().valueFor (range));
        saved[id] = value;
        setSettingOfRangeTest (state, id, value);
    }

    std::map<int, juce::var> before;
    for (const auto& [id, value] : saved)
        before[id] = getNa (processor, id);

    ASSERT_TRUE (loadForRangeTest (processor, state));

    for (const auto& [id, value] : saved)
    {
        const auto range = *Dwis_ParamsManager::getLoadRange (id);
        const auto number = static_cast<double> (value);
        const auto loaded = getNa (processor, id);
        const auto ofItsKind = Dwis_ParamsManager::isValueOfItsKind (id, value);

        juce::var expected;

        if (! ofItsKind)
            expected = before[id];
        else if (Dwis_ParamsManager::isChoiceNaId (id))
            expected = Dwis_ParamsManager::getNaDefault (id);
        else
            expected = range.clipValue (number);

        EXPECT_GE (static_cast<double> (loaded), range.getStart()) << id;
        EXPECT_LE (static_cast<double> (loaded), range.getEnd()) << id;
        EXPECT_EQ (static_cast<double> (loaded), static_cast<double> (expected)) << id << " " << GetParam().what;

        // Readers that take the value as an int see the same choice.
        if (! isRealId (id))
        {
            EXPECT_EQ (juce::QsParamsManager::naValueAsInt (loaded), juce::QsParamsManager::naValueAsInt (expected)) << id;
        }
    }

    // The own VU engine runs what the screens show.
    EXPECT_EQ (processor.getVuPipeline().engine().getScaleType(),
               juce::QsParamsManager::naValueAsInt (getNa (processor, DwisNa::vuStyle)));
}

INSTANTIATE_TEST_SUITE_P (Values, StateValuesOutsideTheirRange,
    ::testing::Values (OutsideCase { "just above", [] (juce::Range<double> r) { return r.getEnd() + 1.0; } },
                       OutsideCase { "far above", [] (juce::Range<double> r) { return r.getEnd() + 5.0; } },
                       OutsideCase { "just below", [] (juce::Range<double> r) { return r.getStart() - 1.0; } },
                       OutsideCase { "far below", [] (juce::Range<double> r) { return r.getStart() - 1000.0; } },
                       OutsideCase { "beyond int", [] (juce::Range<double>) { return 3.0e9; } },
                       OutsideCase { "huge", [] (juce::Range<double>) { return 1.0e300; } },
                       OutsideCase { "huge negative", [] (juce::Range<double>) { return -1.0e300; } }));

TEST (StateValuesOutsideTheirRange, ChoicesHeldAsFractionsLoadAsTheNearestWholeChoice)
{
    qs::test::QuietProcessor processor;
    auto state = stateOfRangeTest (processor);

    // K-meter scale, loudness EBU scale, VU style: the engine truncates, the screens round.
    setSettingOfRangeTest (state, 24, 1.6);
    setSettingOfRangeTest (state, 278, 0.4);
    setSettingOfRangeTest (state, DwisNa::vuStyle, 2.5);
    ASSERT_TRUE (loadForRangeTest (processor, state));

    EXPECT_TRUE (getNa (processor, 24).isInt());
    EXPECT_EQ (static_cast<int> (getNa (processor, 24)), 2);
    EXPECT_EQ (static_cast<int> (getNa (processor, 278)), 0);
    EXPECT_EQ (static_cast<int> (getNa (processor, DwisNa::vuStyle)), 2);
    EXPECT_EQ (processor.getVuPipeline().engine().getScaleType(), 2);
}

TEST (StateValuesOutsideTheirRange, ColoursAndScaleLabelsKeepTheirBits)
{
    qs::test::QuietProcessor processor;
    auto state = stateOfRangeTest (processor);

    // An opaque colour is a negative int; a scale label of 0 dB lies outside its advisory range.
    const auto colour = static_cast<int> (0xff336699u);
    setSettingOfRangeTest (state, 72, colour);
    setSettingOfRangeTest (state, 331, colour);
    setSettingOfRangeTest (state, 76, 0);
    setSettingOfRangeTest (state, 99, -60);
    ASSERT_TRUE (loadForRangeTest (processor, state));

    EXPECT_EQ (getNa (processor, 72), juce::var (colour));
    EXPECT_EQ (getNa (processor, 331), juce::var (colour));
    EXPECT_EQ (getNa (processor, 76), juce::var (0));
    EXPECT_EQ (getNa (processor, 99), juce::var (-60));
}

TEST (StateValuesOutsideTheirRange, ALevelsModeThatIsNeitherPeakNorRmsLoadsAsPeakForTheScreenTheOwnEngineAndTheNode)
{
    // The mode of every levels meter (NA 80-83, 100-103, 120-123, 140-143): 0 peak, 1 RMS.
    std::vector<int> modeIds;
    for (const auto first : { 80, 100, 120, 140 })
        for (int k = 0; k < 4; ++k)
            modeIds.push_back (first + k);

    const juce::var stored[] { 2, -1, 7, juce::var (static_cast<juce::int64> ((1LL << 32) + 1)) };

    for (std::size_t n = 0; n < std::size (stored); ++n)
    {
        SCOPED_TRACE (stored[n].toString());
        qs::test::NodesManagerRig rig ("LevelsModeLoad" + std::to_string (n));
        rig.manager().cancelDefaultRouting();
        rig.show (0, 4);
        const auto slot = rig.addNode (0x1001, "N");

        // Left meter 1 measures this instance's own input (its engine follows NA 80), meter 2 a
        // node (its request carries NA 81).
        rig.route (DwisNa::levelsEntryLeft, rig.manager().getOwnInstanceId());
        rig.route (DwisNa::levelsEntryLeft + 1, 0x1001);

        for (const auto id : modeIds)
            rig.params().setNaParam (nullptr, id, 1);

        const auto nodeMode = [&]
        {
            const auto body = rig.manager().getReader().getPendingBody (slot);
            EXPECT_EQ (body.kind(), 0x0004);
            return juce::ShmConfigCodec::decodeLevel (body.configuration).rmsMode;
        };
        auto& engine = rig.main->getLevelPipeline().engine();
        ASSERT_EQ (engine.getMode(), 1);
        ASSERT_EQ (nodeMode(), 1);

        auto state = stateOfRangeTest (*rig.main);
        for (const auto id : modeIds)
            setSettingOfRangeTest (state, id, stored[n]);

        ASSERT_TRUE (loadForRangeTest (*rig.main, state));
        rig.calls.advance (0);
        rig.manager().timerCallback(); // the link's scan, which subscribes to the routed node again

        // Peak, the default, for the value the screen shows, the own engine and the node alike.
        for (const auto id : modeIds)
        {
            const auto value = rig.params().getNaValue (id);
            EXPECT_TRUE (value.isInt()) << id;
            EXPECT_EQ (value, Dwis_ParamsManager::getNaDefault (id)) << id;
            EXPECT_FALSE (static_cast<bool> (value)) << id;
        }

        EXPECT_EQ (engine.getMode(), 0);
        EXPECT_EQ (nodeMode(), 0);
        EXPECT_EQ (dynamic_cast<ShmPipeline_LVL&> (*rig.manager().getPipeline (DwisNa::levelsEntryLeft + 1)).getKindUpdater().getRmsMode(), 0);
    }
}

//==============================================================================
juce::var vuSourceEntry (int channelMode)
{
    juce::NodeEntry entry;
    entry.instanceId = 0x51;
    entry.slot = 2;
    entry.channelMode = channelMode;
    entry.setName ("Stereo bus");
    return juce::NodeEntry::toNaValue (entry);
}

struct SpanCase
{
    const char* what;
    int owner;          // the saved span owner
    int ownerType;      // saved meter type of the owner side
    int ownerVariant;   // VU variant of the owner side
    int channelMode;    // of the owner's enlarged quad-VU source
    int expectedOwner;
};

std::ostream& operator<< (std::ostream& os, const SpanCase& c) { return os << c.what; }

class SpanOwnerOfALoadedState : public ::testing::TestWithParam<SpanCase>
{
};

TEST_P (SpanOwnerOfALoadedState, IsKeptOnlyWhenTheStateShowsThatSpan)
{
    const auto& c = GetParam();
    qs::test::QuietProcessor processor;
    auto state = stateOfRangeTest (processor);

    const auto side = c.owner == 1 ? 1 : 0;
    const auto stereo = static_cast<int> (juce::NodeEntry::stereo);
    setSettingOfRangeTest (state, DwisNa::savedMeterTypeLeft + side, c.ownerType);
    setSettingOfRangeTest (state, DwisNa::savedMeterTypeLeft + (1 - side), 9);
    setSettingOfRangeTest (state, 496 + side, juce::Array<juce::var> { c.ownerType });
    setSettingOfRangeTest (state, 496 + (1 - side), juce::Array<juce::var> { 9 });
    setSettingOfRangeTest (state, DwisNa::vuScreenVariantLeft + side, c.ownerVariant);
    setSettingOfRangeTest (state, DwisNa::quadVuEntryLeft + 4 * side + 1, vuSourceEntry (c.channelMode));
    setSettingOfRangeTest (state, DwisNa::quadVuEntryLeft + 4 * (1 - side) + 1, vuSourceEntry (stereo));
    setSettingOfRangeTest (state, DwisNa::spanOwner, c.owner);

    ASSERT_TRUE (loadForRangeTest (processor, state));
    EXPECT_EQ (juce::QsParamsManager::naValueAsInt (getNa (processor, DwisNa::spanOwner)), c.expectedOwner);
}

INSTANTIATE_TEST_SUITE_P (States, SpanOwnerOfALoadedState,
    ::testing::Values (SpanCase { "a real span of the left side", 0, 14, 1, 1, 0 },
                       SpanCase { "a real span of the right side", 1, 14, 1, 1, 1 },
                       SpanCase { "an owner that is no side", 5, 14, 1, 1, -1 },
                       SpanCase { "a mono source spans nothing", 0, 14, 1, 0, -1 },
                       SpanCase { "four meters span nothing", 1, 14, 4, 1, -1 },
                       SpanCase { "a side without the VU screen spans nothing", 1, 2, 1, 1, -1 },
                       SpanCase { "an enlarged meter without its source", 0, 14, 2, 1, -1 }));


TEST (StateValuesOfAnotherKind, AListStandsForAListIdOnlyWhenEveryElementIsAWholeNumber)
{
    // 394 holds a list of meter types. JUCE compares lists element by element, and the comparison
    // of two empty blocks or of a NaN with a text is undefined: such lists never reach the store.
    constexpr int listId = 394;
    ASSERT_TRUE (Dwis_ParamsManager::getNaDefault (listId).isArray());

    const auto listOf = [] (std::initializer_list<juce::var> elements) { return juce::var (juce::Array<juce::var> (elements)); };
    const struct
    {
        const char* what;
        juce::var value;
        bool stands;
    } cases[] = {
        { "whole numbers", listOf ({ 1, 14, -2, true }), true },
        { "an empty list", listOf ({}), true },
        { "a double an int holds", listOf ({ 2.0 }), true },
        { "an empty block", listOf ({ 1, juce::var (juce::MemoryBlock()) }), false },
        { "a NaN", listOf ({ std::numeric_limits<double>::quiet_NaN() }), false },
        { "a number beyond the int range", listOf ({ 3.0e9 }), false },
        { "a text", listOf ({ "14" }), false },
        { "a list in the list", listOf ({ listOf ({ 1 }) }), false },
        { "no list", juce::var (14), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Dwis_ParamsManager::isValueOfItsKind (listId, c.value), c.stands) << c.what;
}

//==============================================================================
// The screens of a loaded state: which screen each side shows is named by several settings (the
// current type, the unit's type, the variants, the list of docked types, the span owner), and they
// reach the store one by one, in whatever order the message thread applies them.

/** Applies every value a load handed to the barriers, in ascending or descending order of ids, then
    ends the load. */
void applyLoadedValuesInOrder (Dwis_ParamsManager& manager, bool ascending)
{
    for (int k = 0; k < Dwis_ParamsManager::numNaParams; ++k)
    {
        const auto id = ascending ? k : Dwis_ParamsManager::numNaParams - 1 - k;

        if (auto* barrier = manager.getThreadBarrier (id); barrier != nullptr && barrier->isUpdatePending())
            barrier->handleUpdateNowIfNeeded();
    }

    manager.timerCallback (Dwis_ParamsManager::restoreEndTimer);
    manager.timerCallback (Dwis_ParamsManager::restoreEndTimer);
}

TEST (ScreensOfALoadedState, ASpectrumStateLoadsWholeIntoAnInstanceShowingLoudnessWhateverTheOrderOfItsValues)
{
    Dwis_ParamsManager source (nullptr);
    source.addScreenMeterType (0, 9);
    source.addScreenMeterType (1, 4);
    const auto state = source.createState();

    for (const auto ascending : { true, false })
    {
        SCOPED_TRACE (ascending ? "ascending ids" : "descending ids");

        // The large loudness screen on the left, the spectrum on the right.
        Dwis_ParamsManager manager (nullptr);
        manager.setNaParam (nullptr, 489, 2);
        manager.addScreenMeterType (0, 5);
        manager.addScreenMeterType (1, 9);
        ASSERT_EQ (manager.getSavedMeterType (0), 7);

        manager.applyState (state);
        applyLoadedValuesInOrder (manager, ascending);
        ASSERT_FALSE (manager.isRestoringState());

        EXPECT_EQ (manager.getSavedMeterType (0), 9);
        EXPECT_EQ (manager.getSavedMeterType (1), 4);
        EXPECT_EQ (static_cast<int> (manager.getNaValue (16)), 9);
        EXPECT_EQ (static_cast<int> (manager.getNaValue (17)), 4);
        EXPECT_EQ (static_cast<int> (manager.getNaValue (489)), 0);
        EXPECT_TRUE (manager.createState().isEquivalentTo (state));
    }
}

//==============================================================================
/** The state's setting of an id moved to the front of its settings, or removed. */
void moveSettingToFrontOfRangeTest (juce::ValueTree state, int id)
{
    auto settings = state.getChildWithName (settingsTypeOfRangeTest);
    const auto setting = settings.getChildWithProperty ("PARAM_ID", id);
    ASSERT_TRUE (setting.isValid()) << id;
    settings.moveChild (settings.indexOf (setting), 0, nullptr);
}

void removeSettingOfRangeTest (juce::ValueTree state, int id)
{
    auto settings = state.getChildWithName (settingsTypeOfRangeTest);
    settings.removeChild (settings.getChildWithProperty ("PARAM_ID", id), nullptr);
}

TEST (SpanOwnerOfALoadedState, FollowsTheEntriesOfTheStateWhereverItNamesTheOwnerOrWithoutOne)
{
    // The left side shows its VU screen with four meters, its second meter reading a source whose
    // channel mode the store and the state tell differently; the state enlarges that meter. The
    // source is not there, so the entry keeps what the store held while the load runs.
    const auto stereo = static_cast<int> (juce::NodeEntry::stereo);
    const auto mono = static_cast<int> (juce::NodeEntry::mono);

    const struct
    {
        const char* what;
        bool ownerFirst;
        bool withoutOwner;
        int savedMode;
        int modeBefore;
        int expectedOwner;
    } rows[] = {
        { "an owner listed before the variant, on a source that is now mono", true, false, mono, stereo, -1 },
        { "an owner listed before the variant, on a stereo source", true, false, stereo, mono, 0 },
        { "no owner, on a source that is now mono", false, true, mono, stereo, -1 },
        { "no owner, on a stereo source", false, true, stereo, mono, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        qs::test::QuietProcessor processor;
        qs::test::showScreenType (processor, 0, 14);
        auto state = stateOfRangeTest (processor);

        setNa (processor, DwisNa::quadVuEntryLeft + 1, vuSourceEntry (row.modeBefore));
        ASSERT_EQ (juce::QsParamsManager::naValueAsInt (getNa (processor, DwisNa::spanOwner)), -1);

        setSettingOfRangeTest (state, DwisNa::quadVuEntryLeft + 1, vuSourceEntry (row.savedMode));
        setSettingOfRangeTest (state, DwisNa::vuScreenVariantLeft, 1);
        setSettingOfRangeTest (state, DwisNa::spanOwner, row.savedMode == stereo ? 0 : -1);

        if (row.ownerFirst)
            moveSettingToFrontOfRangeTest (state, DwisNa::spanOwner);

        if (row.withoutOwner)
            removeSettingOfRangeTest (state, DwisNa::spanOwner);

        ASSERT_TRUE (loadForRangeTest (processor, state));
        EXPECT_EQ (juce::QsParamsManager::naValueAsInt (getNa (processor, DwisNa::spanOwner)), row.expectedOwner);
        EXPECT_EQ (juce::QsParamsManager::naValueAsInt (getNa (processor, DwisNa::vuScreenVariantLeft)), 1);
    }
}

//==============================================================================
juce::var typeListOfRangeTest (std::initializer_list<juce::var> entries)
{
    return juce::Array<juce::var> (entries);
}

struct ScreenStateCase
{
    const char* what;
    std::vector<std::pair<int, juce::var>> saved;    // written into a default state
    std::array<int, 2> types;                        // the type each side shows after the load
    std::vector<std::pair<int, juce::var>> expected; // further values the load leaves
};

const ScreenStateCase screenStateCases[] {
    { "settings that agree", { { 510, 12 }, { 16, 12 }, { 487, 2 }, { 496, typeListOfRangeTest ({ 0, 12 }) } }, { 12, 0 },
      { { 487, 2 }, { 496, typeListOfRangeTest ({ 0, 12 }) } } },
    { "a unit type beyond the types", { { 16, 18 }, { 510, 4 }, { 496, typeListOfRangeTest ({ 0, 4 }) } }, { 4, 0 }, {} },
    { "a negative unit type", { { 16, -1 }, { 510, 4 } }, { 4, 0 }, {} },
    { "a unit type beyond the int range", { { 16, 3.0e9 }, { 510, 4 } }, { 4, 0 }, {} },
    { "a unit type that is no number", { { 16, std::numeric_limits<double>::quiet_NaN() }, { 510, 4 } }, { 4, 0 }, {} },
    { "an infinite unit type", { { 16, std::numeric_limits<double>::infinity() }, { 510, 4 } }, { 4, 0 }, {} },
    { "a negative infinite unit type", { { 16, -std::numeric_limits<double>::infinity() }, { 510, 4 } }, { 4, 0 }, {} },
    { "a huge unit type", { { 16, 1.0e300 }, { 510, 4 } }, { 4, 0 }, {} },
    { "a unit type between two types", { { 16, 16.6 }, { 510, 4 } }, { 4, 0 }, {} },
    { "a current type below the types, the unit on the VU screen", { { 511, -1 }, { 17, 14 }, { 497, typeListOfRangeTest ({ 0, 14 }) } },
      { 0, 14 }, { { 486, 4 } } },
    { "a current type between two types", { { 510, 9.5 }, { 16, 3 } }, { 3, 0 }, {} },
    { "neither type a screen type", { { 510, 40 }, { 16, -3 } }, { 0, 0 }, {} },
    { "the single VU type", { { 510, 13 }, { 16, 13 }, { 496, typeListOfRangeTest ({ 13, 4 }) } }, { 14, 0 },
      { { 485, 0 }, { 496, typeListOfRangeTest ({ 14, 4 }) } } },
    { "the single VU type on its third meter", { { 511, 13 }, { 17, 14 }, { 486, 2 }, { 497, typeListOfRangeTest ({ -13 }) } }, { 0, 14 },
      { { 486, 2 }, { 497, typeListOfRangeTest ({ 14 }) } } },
    { "a correlation variant of another band count", { { 510, 11 }, { 16, 11 }, { 487, 2 }, { 496, typeListOfRangeTest ({ 11 }) } },
      { 11, 0 }, { { 487, 1 } } },
    { "a loudness variant of another size", { { 511, 6 }, { 17, 6 }, { 490, 2 }, { 497, typeListOfRangeTest ({ 6 }) } }, { 0, 6 },
      { { 490, 1 } } },
    { "lists with entries that are no screen types",
      { { 510, 4 }, { 16, 4 }, { 496, typeListOfRangeTest ({ 99, 4 }) }, { 511, 9 }, { 17, 9 },
        { 497, typeListOfRangeTest ({ std::numeric_limits<int>::min(), juce::var (static_cast<juce::int64> (5000000000)), -13, 9 }) } },
      { 4, 9 }, { { 496, typeListOfRangeTest ({ 4 }) }, { 497, typeListOfRangeTest ({ 14, 9 }) } } },
    { "an enlarged VU meter on another screen", { { 510, 9 }, { 16, 9 }, { 485, 2 } }, { 9, 0 }, { { 485, 4 } } },
    // A list that lacks the type its side shows docks it at its end, as selecting the type does.
    { "lists without the type shown", { { 510, 5 }, { 16, 5 }, { 496, typeListOfRangeTest ({ 1, 2 }) }, { 511, 5 }, { 17, 5 },
                                        { 497, typeListOfRangeTest ({}) } },
      { 5, 5 }, { { 496, typeListOfRangeTest ({ 1, 2, 5 }) }, { 497, typeListOfRangeTest ({ 5 }) } } },
    { "lists whose only entry of the type shown is no screen type", { { 510, 5 }, { 16, 5 }, { 496, typeListOfRangeTest ({ 99, 3 }) },
                                                                      { 511, 5 }, { 17, 5 }, { 497, typeListOfRangeTest ({ -13, -1, 14 }) } },
      { 5, 5 }, { { 496, typeListOfRangeTest ({ 3, 5 }) }, { 497, typeListOfRangeTest ({ 14, 1, 5 }) } } },
    { "lists with another member of the family shown", { { 510, 11 }, { 16, 11 }, { 496, typeListOfRangeTest ({ 10, 4, 12 }) },
                                                         { 511, 13 }, { 17, 13 }, { 497, typeListOfRangeTest ({ 4 }) } },
      { 11, 14 }, { { 496, typeListOfRangeTest ({ 4, 11 }) }, { 497, typeListOfRangeTest ({ 4, 14 }) } } },
    { "a loudness entry stands for the variant that shows, the intro screen needs none",
      { { 510, 5 }, { 16, 5 }, { 489, 0 }, { 496, typeListOfRangeTest ({ 0, 7 }) }, { 511, 0 }, { 17, 0 }, { 497, typeListOfRangeTest ({ 9 }) } },
      { 5, 0 }, { { 496, typeListOfRangeTest ({ 0, 7 }) }, { 497, typeListOfRangeTest ({ 9 }) } } },
};

juce::MemoryBlock screenStateBytes (const ScreenStateCase& c)
{
    qs::test::QuietProcessor source;
    auto state = stateOfRangeTest (source);

    for (const auto& [id, value] : c.saved)
    {
        // JUCE compares a new property with the old one first, which a NaN would leave undefined.
        auto setting = state.getChildWithName (settingsTypeOfRangeTest).getChildWithProperty ("PARAM_ID", id);
        setting.removeProperty (valuePropertyOfRangeTest, nullptr);
        setting.setProperty (valuePropertyOfRangeTest, value, nullptr);
    }

    juce::MemoryOutputStream stream;
    state.writeToStream (stream);
    return stream.getMemoryBlock();
}

juce::MemoryBlock savedStateOfRangeTest (Dwis_PluginInstance& processor)
{
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    return bytes;
}

/** Sets the state as a host does, on the message thread or on a thread of the host's own, and
    returns once the load has ended: on the message loop's own time (onItsOwnTime), so that the
    editor's reactions to the load, which run on the message loop's timers, belong to it; else by
    running the barriers' updates and the load's end checks at once. */
bool loadScreenState (qs::test::QuietProcessor& processor, const juce::MemoryBlock& bytes, bool onHostThread, bool onItsOwnTime)
{
    const auto set = [&] { processor.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize())); };

    if (onHostThread)
        std::thread (set).join();
    else
        set();

    auto& manager = processor.getDwisParamsManager();

    if (onItsOwnTime)
        return qs::test::pumpMessagesUntil ([&] { return ! manager.isRestoringState(); });

    for (int round = 0; round < 8 && manager.isRestoringState(); ++round)
    {
        qs::test::pumpPendingMessages();

        for (int id = 0; id < Dwis_ParamsManager::numNaParams; ++id)
            if (auto* barrier = manager.getThreadBarrier (id); barrier != nullptr && barrier->isUpdatePending())
                barrier->handleUpdateNowIfNeeded();

        manager.timerCallback (Dwis_ParamsManager::restoreEndTimer);
    }

    return ! manager.isRestoringState();
}

struct ScreenStateLoad
{
    bool withEditor;
    bool onHostThread;
};

std::ostream& operator<< (std::ostream& os, const ScreenStateLoad& l)
{
    return os << (l.withEditor ? "editor open" : "no editor") << (l.onHostThread ? ", host thread" : ", message thread");
}

class ScreensOfALoadedStateThreaded : public ::testing::TestWithParam<ScreenStateLoad>
{
};

TEST_P (ScreensOfALoadedStateThreaded, SettingsThatDisagreeLoadAsTheOneScreenEachSideShows)
{
    const auto [withEditor, onHostThread] = GetParam();
    qs::test::QuietProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (withEditor ? processor.createEditorIfNeeded() : nullptr);
    auto* pluginEditor = dynamic_cast<Dwis_PluginEditor*> (editor.get());
    ASSERT_EQ (pluginEditor != nullptr, withEditor);
    auto& manager = processor.getDwisParamsManager();

    // The editor is closed as a host closes it, also when an assertion ends the test early.
    const juce::ScopeGuard closeEditor { [&]
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());

        editor.reset();
    } };

    for (const auto& c : screenStateCases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (loadScreenState (processor, screenStateBytes (c), onHostThread, withEditor));

        for (int side = 0; side < 2; ++side)
        {
            const auto type = c.types[static_cast<std::size_t> (side)];
            const auto vuVariant = juce::QsParamsManager::naValueAsInt (getNa (processor, DwisNa::vuScreenVariantLeft + side));

            // The editor, the engines and the unit show one screen; the unit shows an enlarged VU
            // meter as the single VU type.
            EXPECT_EQ (manager.getSavedMeterType (side), type) << side;
            EXPECT_EQ (processor.getNodesManager().getScreenType (side), type) << side;
            EXPECT_EQ (getNa (processor, DwisNa::screenTypeLeft + side),
                       juce::var (type == 14 && vuVariant >= 0 && vuVariant <= 3 ? 13 : type)) << side;

            if (pluginEditor != nullptr)
            {
                auto& view = pluginEditor->getMainView().getScreenView (side);
                EXPECT_EQ (view.getCurrentScreenType(), type) << side;
                EXPECT_EQ (view.getScreen (Dwis_ScreenView::mainSlot) != nullptr, type != 0) << side;
            }

            // The variants name the type shown, and the lists hold screen types only.
            if (type >= 10 && type <= 12)
            {
                EXPECT_EQ (getNa (processor, 487 + side), juce::var (type - 10)) << side;
            }

            if (type >= 5 && type <= 8)
            {
                EXPECT_EQ (getNa (processor, 489 + side), juce::var (type - 5)) << side;
            }

            if (type != 14)
            {
                EXPECT_EQ (vuVariant, 4) << side;
            }

            const auto list = getNa (processor, 496 + side);
            ASSERT_TRUE (list.isArray()) << side;

            for (const auto& entry : *list.getArray())
            {
                EXPECT_TRUE (entry.isInt() && static_cast<int> (entry) >= 0 && static_cast<int> (entry) <= 17
                             && static_cast<int> (entry) != 13) << side << " " << entry.toString();
            }

            // The dock holds the screen the side shows (a loudness entry stands for its family).
            const auto docks = [&list] (int first, int last)
            {
                return std::any_of (list.getArray()->begin(), list.getArray()->end(),
                                    [=] (const juce::var& entry) { return static_cast<int> (entry) >= first && static_cast<int> (entry) <= last; });
            };

            EXPECT_TRUE (type == 0 || docks (type, type) || (type >= 5 && type <= 8 && docks (5, 8))) << side;
        }

        for (const auto& [id, value] : c.expected)
            EXPECT_EQ (getNa (processor, id), value) << id;

        // What is saved right after the load is what is saved later, and it loads to itself.
        const auto afterLoad = savedStateOfRangeTest (processor);
        qs::test::pumpPendingMessages();
        EXPECT_EQ (savedStateOfRangeTest (processor), afterLoad);

        ASSERT_TRUE (loadScreenState (processor, afterLoad, onHostThread, false));
        EXPECT_EQ (savedStateOfRangeTest (processor), afterLoad);
    }
}

INSTANTIATE_TEST_SUITE_P (Loads, ScreensOfALoadedStateThreaded,
                          ::testing::Values (ScreenStateLoad { false, false }, ScreenStateLoad { false, true },
                                             ScreenStateLoad { true, false }, ScreenStateLoad { true, true }));

//==============================================================================
// States the product made: what the operations that choose the screens store (the unit and the
// editor choose through them) is what a load of that state leaves, so that the state saved after the
// load is the one loaded.

/** Screens chosen through the manager's operations, as the unit or the editor chooses them. */
struct MadeScreens
{
    std::string what;
    std::function<void (Dwis_PluginInstance&)> make;
};

std::vector<MadeScreens> screensTheOperationsMake()
{
    using M = Dwis_PluginInstance;

    // The quad VU meters of both sides read the instance's own input: meter 1 of each side both its
    // channels, the others its left channel.
    const auto routeVu = [] (M& m)
    {
        for (int k = 0; k < 8; ++k)
        {
            juce::NodeEntry entry;
            entry.instanceId = m.getOwnInstanceId();
            entry.channelMode = k % 4 == 1 ? juce::NodeEntry::stereo : juce::NodeEntry::leftChannel;
            entry.setName ("Dialwise");
            setNa (m, DwisNa::quadVuEntryLeft + k, juce::NodeEntry::toNaValue (entry));
        }
    };

    const auto select = [] (M& m, int side, int type) { m.getDwisParamsManager().selectScreenMeterType (side, type); };

    std::vector<MadeScreens> made;

    for (int side = 0; side < 2; ++side)
    {
        const auto on = " on side " + std::to_string (side);

        for (int type = 0; type <= 17; ++type)
            made.push_back ({ "type " + std::to_string (type) + on, [=] (M& m) { select (m, side, type); } });

        for (int variant = 0; variant < 4; ++variant)
        {
            const auto v = std::to_string (variant);
            made.push_back ({ "loudness variant " + v + ", then loudness" + on, [=] (M& m)
                              {
                                  setNa (m, 489 + side, variant);
                                  m.getDwisParamsManager().addScreenMeterType (side, 5);
                              } });
            made.push_back ({ "loudness, then loudness variant " + v + on, [=] (M& m)
                              {
                                  select (m, side, 8);
                                  setNa (m, 489 + side, variant);
                              } });
            made.push_back ({ "VU meter " + v + " enlarged" + on, [=] (M& m)
                              {
                                  routeVu (m);
                                  select (m, side, 14);
                                  setNa (m, DwisNa::vuScreenVariantLeft + side, variant);
                              } });
        }

        made.push_back ({ "one correlation type, then another" + on, [=] (M& m)
                          {
                              select (m, side, 12);
                              select (m, side, 11);
                          } });
        made.push_back ({ "an enlarged VU meter from the stereo one to a mono one" + on, [=] (M& m)
                          {
                              routeVu (m);
                              select (m, side, 14);
                              setNa (m, DwisNa::vuScreenVariantLeft + side, 1);
                              setNa (m, DwisNa::vuScreenVariantLeft + side, 3);
                          } });
        made.push_back ({ "a span, then four meters again" + on, [=] (M& m)
                          {
                              routeVu (m);
                              select (m, side, 14);
                              setNa (m, DwisNa::vuScreenVariantLeft + side, 1);
                              setNa (m, DwisNa::vuScreenVariantLeft + side, 4);
                          } });
        made.push_back ({ "a span, then the other side chooses a type" + on, [=] (M& m)
                          {
                              routeVu (m);
                              select (m, side, 14);
                              setNa (m, DwisNa::vuScreenVariantLeft + side, 1);
                              select (m, 1 - side, 3);
                          } });
        made.push_back ({ "an enlarged VU meter, then another type" + on, [=] (M& m)
                          {
                              routeVu (m);
                              select (m, side, 14);
                              setNa (m, DwisNa::vuScreenVariantLeft + side, 2);
                              select (m, side, 10);
                          } });
        made.push_back ({ "the shown type removed" + on, [=] (M& m)
                          {
                              select (m, side, 9);
                              select (m, side, 12);
                              m.getDwisParamsManager().removeScreenMeterType (side, 12);
                          } });
        made.push_back ({ "the VU screen with an enlarged meter removed" + on, [=] (M& m)
                          {
                              routeVu (m);
                              select (m, side, 4);
                              select (m, side, 14);
                              setNa (m, DwisNa::vuScreenVariantLeft + side, 0);
                              m.getDwisParamsManager().removeScreenMeterType (side, 14);
                          } });
    }

    made.push_back ({ "both sides span, the right one last", [=] (M& m)
                      {
                          routeVu (m);
                          select (m, 0, 14);
                          select (m, 1, 14);
                          setNa (m, DwisNa::vuScreenVariantLeft, 1);
                          setNa (m, DwisNa::vuScreenVariantLeft + 1, 1);
                      } });
    made.push_back ({ "a correlation type and a loudness type", [=] (M& m)
                      {
                          select (m, 0, 10);
                          setNa (m, 490, 3);
                          select (m, 1, 6);
                      } });
    return made;
}

/** A main instance as a host holds it: new, or older than a second (it has routed itself), with or
    without its editor; on manual time. Message thread. */
struct ProductInstance
{
    ProductInstance (bool withEditor, bool routedItself)
    {
        if (withEditor)
            editor = std::make_unique<Dwis_PluginEditor> (processor, processor.getDwisParamsManager(), frames);

        if (routedItself)
            processor.manualTime().delayedCalls.advance (Dwis_NodesManager::defaultRoutingDelayMs);

        qs::test::pumpPendingMessages();
    }

    ~ProductInstance()
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
    }

    qs::test::QuietProcessor processor;
    qs::test::ManualFrameSource frames;
    std::unique_ptr<Dwis_PluginEditor> editor;
};

/** The value a saved state holds for an id. */
juce::var savedSettingOf (const juce::MemoryBlock& bytes, int id)
{
    const auto state = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    return state.getChildWithName (settingsTypeOfRangeTest).getChildWithProperty ("PARAM_ID", id)[valuePropertyOfRangeTest];
}

std::string savedValueText (const juce::var& value)
{
    if (const auto* block = value.getBinaryData())
        return block->toBase64Encoding().toStdString();

    return juce::JSON::toString (value, true).toStdString();
}

struct ProductStateRun
{
    bool withEditor;
    bool madeRouted;   // the state was made in an instance older than a second
    bool loadedRouted; // and is loaded into one
};

std::ostream& operator<< (std::ostream& os, const ProductStateRun& r)
{
    return os << (r.withEditor ? "editor open" : "no editor") << (r.madeRouted ? ", made after the routing" : ", made new")
              << (r.loadedRouted ? ", loaded after the routing" : ", loaded new");
}

class StatesTheProductMade : public ::testing::TestWithParam<ProductStateRun>
{
};

TEST_P (StatesTheProductMade, LoadAsThemselvesAndSaveBackTheSameScreens)
{
    const auto run = GetParam();

    std::vector<int> ids { 16, 17 };
    for (int id = 485; id <= 490; ++id)
        ids.push_back (id);
    for (const auto id : { 496, 497, 509, 510, 511 })
        ids.push_back (id);
    for (int id = DwisNa::firstNodeEntry; id <= DwisNa::lastNodeEntry; ++id)
        ids.push_back (id);

    for (const auto& made : screensTheOperationsMake())
    {
        SCOPED_TRACE (made.what);
        juce::MemoryBlock saved;

        {
            ProductInstance maker (run.withEditor, run.madeRouted);
            made.make (maker.processor);
            qs::test::pumpPendingMessages();
            saved = savedStateOfRangeTest (maker.processor);
        }

        // The project is opened again: the instance that saved it is gone.
        ProductInstance loader (run.withEditor, run.loadedRouted);
        ASSERT_TRUE (loadScreenState (loader.processor, saved, false, false));
        const auto again = savedStateOfRangeTest (loader.processor);

        for (const auto id : ids)
        {
            const auto before = savedSettingOf (saved, id);
            const auto after = savedSettingOf (again, id);
            EXPECT_TRUE (after.equalsWithSameType (before)) << id << ": saved " << savedValueText (before)
                                                             << ", after the load " << savedValueText (after);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Instances, StatesTheProductMade,
                          ::testing::Values (ProductStateRun { false, false, false }, ProductStateRun { false, false, true },
                                             ProductStateRun { false, true, false }, ProductStateRun { false, true, true },
                                             ProductStateRun { true, false, false }, ProductStateRun { true, false, true },
                                             ProductStateRun { true, true, false }, ProductStateRun { true, true, true }));

} // namespace
