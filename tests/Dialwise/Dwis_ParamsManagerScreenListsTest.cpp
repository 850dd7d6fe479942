/*
 * Checks that each side's docked meter types, current type, unit screen type and VU and loudness
 * variants stay in agreement in the parameter manager. Table rows prepare one side of a new
 * manager, run one select, add or remove, and compare the stored values with the expected ones.
 * Further tests cover clamped sides, the span owner, a list value of the wrong kind, ids that
 * callers cannot set, and the family rule applied to a bare list.
 */
#include "Dialwise/Dwis_ParamsManager.h"
#include "shared/link/NodeEntry.h"
#include "tests/framework/params/TestParamsManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

juce::var listOf (const std::vector<int>& types)
{
    juce::Array<juce::var> list;
    for (const auto t : types)
        list.add (t);
    return list;
}

// A value that is no array gives an empty vector, just as an empty list does, so a test that must
// tell them apart compares the juce::var itself.
std::vector<int> typesOf (const juce::var& list)
{
    std::vector<int> types;
    if (const auto* array = list.getArray())
        for (const auto& v : *array)
            types.push_back (static_cast<int> (v));
    return types;
}

enum class Operation
{
    select,
    add,
    remove
};

struct ListCase
{
    const char* name;
    // Must be 0 or 1, since it is added to ids without a clamp; 497 - side then names the other
    // side's list.
    int side;
    std::vector<int> list;
    int current;        // made current before the operation
    int vuVariant;      // set after that
    int loudnessVariant;
    Operation operation;
    int type;
    std::vector<int> expectedList;
    int expectedCurrent; // NA 510 + side
    int expectedScreen;  // NA 16 + side
    int expectedVuVariant;
};

class ScreenMeterTypeList : public ::testing::TestWithParam<ListCase>
{
};

juce::var stereoEntry()
{
    juce::NodeEntry entry;
    entry.instanceId = 77;
    entry.channelMode = juce::NodeEntry::stereo;
    return juce::NodeEntry::toNaValue (entry);
}

} // namespace

TEST_P (ScreenMeterTypeList, OperationKeepsListCurrentTypeAndVariantsConsistent)
{
    const auto& c = GetParam();
    const auto s = c.side;
    Dwis_ParamsManager manager (nullptr);

    manager.setNaParam (nullptr, 489 + s, c.loudnessVariant);
    manager.setNaParam (nullptr, 496 + s, listOf (c.list));
    if (c.current >= 0)
        manager.selectScreenMeterType (s, c.current);
    // Leaving the VU screen puts its variant back to 4, so the row's variant is set only once the
    // current type stands.
    manager.setNaParam (nullptr, 485 + s, c.vuVariant);
    // Selecting a type that the list lacks docks it, so a row whose current type is missing from
    // its list stops here.
    ASSERT_EQ (typesOf (manager.getNaValue (496 + s)), c.list);

    switch (c.operation)
    {
        case Operation::select: manager.selectScreenMeterType (s, c.type); break;
        case Operation::add:    manager.addScreenMeterType (s, c.type); break;
        case Operation::remove: manager.removeScreenMeterType (s, c.type); break;
    }

    EXPECT_EQ (typesOf (manager.getNaValue (496 + s)), c.expectedList);
    EXPECT_EQ (manager.getSavedMeterType (s), c.expectedCurrent);
    EXPECT_EQ (static_cast<int> (manager.getNaValue (16 + s)), c.expectedScreen);
    EXPECT_EQ (static_cast<int> (manager.getNaValue (485 + s)), c.expectedVuVariant);

    // The other side is untouched.
    EXPECT_EQ (typesOf (manager.getNaValue (497 - s)), std::vector<int> { 0 });
    EXPECT_EQ (manager.getSavedMeterType (1 - s), 0);
}

// An added type's list comes from turning family members into that type, dropping one such entry
// and appending the type: 11 added to { 10, 12, 1 } gives { 11, 11, 1 }, { 11, 1 }, then { 11, 1,
// 11 }. Selecting 5 with loudness variant 1 makes 5 + 1 = 6 current, while the list keeps its 5.
// After a removal the entry that moves into the gap becomes current, else the one before it, else
// 0.
INSTANTIATE_TEST_SUITE_P (
    Cases, ScreenMeterTypeList,
    ::testing::Values (
        // name, side, list, current, VU variant, loudness variant, operation, type -> list, current, screen, VU variant
        ListCase { "AddSingleVuMovesQuadVuToTheEnd", 0, { 4, 14 }, 4, 4, 0, Operation::add, 13, { 4, 14 }, 14, 14, 4 },
        ListCase { "AddLoudnessReplacesItsFamily", 1, { 9, 5, 10 }, 9, 4, 1, Operation::add, 6, { 9, 10, 6 }, 6, 6, 4 },
        ListCase { "AddCorrelationReplacesBothOthers", 0, { 10, 12, 1 }, 1, 4, 0, Operation::add, 11, { 11, 1, 11 }, 11, 11, 4 },
        ListCase { "AddNewTypeAppends", 0, { 0 }, 0, 4, 0, Operation::add, 9, { 0, 9 }, 9, 9, 4 },
        ListCase { "AddCarriesNegativeSingleVu", 0, { -13, 4 }, 4, 4, 0, Operation::add, 14, { -14, 4, 14 }, 14, 14, 4 },
        ListCase { "RemoveMakesTheNextCurrent", 0, { 4, 9, 10 }, 9, 4, 0, Operation::remove, 9, { 4, 10 }, 10, 10, 4 },
        ListCase { "RemoveLastMakesThePreviousCurrent", 0, { 4, 9 }, 9, 4, 0, Operation::remove, 9, { 4 }, 4, 4, 4 },
        ListCase { "RemoveOnlyLeavesNothing", 0, { 9 }, 9, 4, 0, Operation::remove, 9, {}, 0, 0, 4 },
        ListCase { "RemoveAbsentTypeShowsIntro", 0, { 4, 9 }, 4, 4, 0, Operation::remove, 3, { 4, 9 }, 0, 0, 4 },
        ListCase { "RemoveSingleVuRestoresQuad", 1, { 4, 14 }, 14, 2, 0, Operation::remove, 14, { 4 }, 4, 4, 4 },
        ListCase { "SelectLoudnessFollowsVariantZero", 1, { 9, 5 }, 9, 4, 0, Operation::select, 5, { 9, 5 }, 5, 5, 4 },
        ListCase { "SelectLoudnessFollowsVariantOne", 1, { 9, 5 }, 9, 4, 1, Operation::select, 5, { 9, 5 }, 6, 6, 4 },
        ListCase { "SelectAbsentTypeDocksIt", 1, { 9 }, 9, 4, 0, Operation::select, 5, { 9, 5 }, 5, 5, 4 },
        ListCase { "SelectAwayFromSingleVuRestoresQuad", 0, { 4, 14 }, 14, 2, 0, Operation::select, 4, { 4, 14 }, 4, 4, 4 },
        ListCase { "SelectSingleVuMeansQuadVu", 0, { 4, 14 }, 4, 4, 0, Operation::select, 13, { 4, 14 }, 14, 14, 4 },
        ListCase { "SideBeyondRightIsRight", 1, { 0 }, -1, 4, 0, Operation::add, 2, { 0, 2 }, 2, 2, 4 }),
    [] (const auto& info) { return std::string (info.param.name); });

// Side 7 counts as 1 and side -3 as 0, and reading clamps as writing does: getSavedMeterType (5)
// gives the type added for side 7.
TEST (ScreenMeterTypeListSides, SidesOutsideZeroAndOneAreClamped)
{
    Dwis_ParamsManager manager (nullptr);

    manager.addScreenMeterType (7, 2);
    manager.addScreenMeterType (-3, 3);

    EXPECT_EQ (typesOf (manager.getNaValue (497)), (std::vector<int> { 0, 2 }));
    EXPECT_EQ (typesOf (manager.getNaValue (496)), (std::vector<int> { 0, 3 }));
    EXPECT_EQ (manager.getSavedMeterType (5), 2);
    EXPECT_EQ (manager.getSavedMeterType (0), 3);
}

TEST (ScreenMeterTypeRules, VariantsListsAndGuardedIds)
{
    Dwis_ParamsManager manager (nullptr);
    qs::test::RecordingNaListener listener;
    for (const auto id : { 16, 496, 509, 510 })
        manager.addNaListener (&listener, id, true);

    // A single VU meter showing a stereo source spans both screens; four meters span nothing.
    manager.setNaParam (nullptr, 428, stereoEntry());
    manager.setNaParam (nullptr, 485, 0);
    EXPECT_EQ (static_cast<int> (manager.getNaValue (509)), 0);
    manager.setNaParam (nullptr, 485, 4);
    EXPECT_EQ (static_cast<int> (manager.getNaValue (509)), -1);

    // The enlarged meter's source is at 428 + 4 * side + variant: 428 for the left side's meter 0
    // above, 428 + 4 + 1 = 433 for the right side's meter 1 here. The owner is the side's number,
    // or -1 while nothing spans.
    manager.setNaParam (nullptr, 433, stereoEntry());
    manager.setNaParam (nullptr, 486, 1);
    EXPECT_EQ (static_cast<int> (manager.getNaValue (509)), 1);
    EXPECT_EQ (static_cast<int> (manager.getNaValue (486)), 1);

    // The loudness variant moves a loudness current type, and the unit's type with it.
    manager.addScreenMeterType (0, 5);
    ASSERT_EQ (manager.getSavedMeterType (0), 5);
    manager.setNaParam (nullptr, 489, 2);
    EXPECT_EQ (manager.getSavedMeterType (0), 7);
    EXPECT_EQ (static_cast<int> (manager.getNaValue (16)), 7);

    // A list that is no array is stored and heard, then replaced by the default list.
    listener.calls.clear();
    manager.setNaParam (nullptr, 496, juce::var ("not a list"));
    std::vector<juce::var> heard;
    // Four ids are recorded together, so the calls for 496 are picked out in the order they came.
    for (const auto& [id, value] : listener.calls)
        if (id == 496)
            heard.push_back (value);
    ASSERT_EQ (heard.size(), 2u);
    EXPECT_EQ (heard[0], juce::var ("not a list"));
    EXPECT_EQ (typesOf (heard[1]), std::vector<int> { 0 });
    EXPECT_EQ (typesOf (manager.getNaValue (496)), std::vector<int> { 0 });

    // A list that is no array can only come from the bare store; the operations then only restore
    // the default list.
    manager.juce::QsParamsManager::setNaParam (nullptr, 497, juce::var (3));
    manager.selectScreenMeterType (1, 9);
    EXPECT_EQ (typesOf (manager.getNaValue (497)), std::vector<int> { 0 });
    EXPECT_EQ (manager.getSavedMeterType (1), 0);

    // Outside a state load, nobody but the manager sets 509-511.
    listener.calls.clear();
    manager.setNaParam (nullptr, 510, 9);
    manager.setNaParam (nullptr, 511, 9);
    manager.setNaParam (nullptr, 509, 0);
    EXPECT_EQ (listener.count(), 0);
    EXPECT_EQ (manager.getSavedMeterType (0), 7);
    // The listener is not registered for 511, so only this stored value shows that the id was
    // refused.
    EXPECT_EQ (manager.getSavedMeterType (1), 0);
    EXPECT_EQ (static_cast<int> (manager.getNaValue (509)), 1);

    // The listener is declared after the manager and so destroyed before it; it has to be taken
    // off every id first.
    for (const auto id : { 16, 496, 509, 510 })
        manager.removeNaListener (&listener, id);
}

TEST (ScreenMeterTypeRules, NormalisingAListAppliesTheFamilyRuleOnly)
{
    struct Case
    {
        std::vector<int> list;
        int type;
        std::vector<int> expected;
    };

    // Only the first entry of each other family member changes: for type 5, { 6, 5, 6, 8 } turns
    // its first 6 and its 8 into 5 and keeps the second 6. A negative entry keeps its sign, so -13
    // becomes -14 for type 14. Type 9 leaves its list as it is.
    for (const auto& c : { Case { { 5, 6 }, 7, { 7, 7 } },
                           Case { { 6, 5, 6, 8 }, 5, { 5, 5, 6, 5 } },
                           Case { { 10, 11, 12 }, 12, { 12, 12, 12 } },
                           Case { { 13, -13, 13 }, 14, { 14, -14, 13 } },
                           Case { { 5, 10, 13 }, 9, { 5, 10, 13 } } })
    {
        // Copies the array before the temporary juce::var ends; the call then changes that copy in
        // place.
        auto list = *listOf (c.list).getArray();
        Dwis_ParamsManager::normaliseMeterTypeList (list, c.type);
        EXPECT_EQ (typesOf (list), c.expected) << c.type;
    }
}
