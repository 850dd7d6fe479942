#include "Dialwise/Dwis_PluginInstance.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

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

} // namespace
