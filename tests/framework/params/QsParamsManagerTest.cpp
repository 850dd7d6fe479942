/*
 * Pins down how the manager stores values and calls listeners: first for the non-automatable (NA)
 * ids, then for turning a juce::var into an int, and last for the automatable DAW parameters. The
 * store tests build a manager whose NA ids start at 10 times the id, attach recording listeners,
 * call the setters and compare what was recorded. Some listeners act from inside a notification,
 * so the list or the value changes while the manager is still walking its listeners. No test here
 * pumps messages, so notifications must have arrived by the time a setter returns.
 */
#include "framework/params/QsParamsManager.h"

#include "tests/framework/params/TestParamsManager.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using qs::test::RecordingAutomatableListener;
using qs::test::RecordingNaListener;
using qs::test::TestParamsManager;
using Manager = juce::QsParamsManager;

// Valid NA ids are 0 to 3, so naCount itself is the first id past the end.
constexpr int naCount = 4;

//==============================================================================
class NaStoreOutsideIds : public ::testing::TestWithParam<int>
{
};

TEST_P (NaStoreOutsideIds, AreIgnoredByEveryOperation)
{
    TestParamsManager manager (naCount);
    RecordingNaListener listener;
    const auto id = GetParam();

    // An id outside the store reads as int -1. The type is checked as well, because a double -1.0
    // or a string "-1" would also cast to -1.
    const auto value = manager.getNaValue (id);
    EXPECT_TRUE (value.isInt());
    EXPECT_EQ (static_cast<int> (value), -1);

    // Passing false asks for a call at registration, so an accepted id would show up in the
    // listener's count even before the set below.
    manager.addNaListener (&listener, id, false);
    manager.setNaParam (nullptr, id, 99);
    manager.removeNaListener (&listener, id);
    EXPECT_EQ (listener.count(), 0);

    // The starting values 0, 10, 20 and 30 must survive; a 99 among them would mean the bad id had
    // been mapped onto a valid slot.
    for (int i = 0; i < naCount; ++i)
        EXPECT_EQ (manager.getNaValue (i), juce::var (10 * i)) << "id " << i;
}

// The ids -1 and 4 lie directly beside the valid range, while the int limits catch a range check
// whose arithmetic overflows.
INSTANTIATE_TEST_SUITE_P (Ids, NaStoreOutsideIds,
                          ::testing::Values (-1, naCount, naCount + 100, std::numeric_limits<int>::min(),
                                             std::numeric_limits<int>::max()));

//==============================================================================
TEST (NaStore, StoresAndReturnsDeepCopies)
{
    TestParamsManager manager (naCount);

    // A juce::var holding an array shares it by reference when copied, so only a deep copy keeps
    // the stored list at two elements once the caller appends a third.
    juce::var list;
    list.append (1);
    list.append (2);
    manager.setNaParam (nullptr, 1, list);

    list.append (3);
    EXPECT_EQ (manager.getNaValue (1).size(), 2) << "the store kept the caller's array";

    // The same rule in the other direction: appending to a returned value must not reach the
    // store.
    auto copy = manager.getNaValue (1);
    copy.append (4);
    EXPECT_EQ (manager.getNaValue (1).size(), 2) << "getNaValue handed out the stored array";
}

TEST (NaStore, SourceIsSkippedAndNullSourceNotifiesAllInOrder)
{
    TestParamsManager manager (naCount);
    std::vector<int> order;
    RecordingNaListener a, b, c;
    a.onChange = [&] (int, const juce::var&) { order.push_back (0); };
    b.onChange = [&] (int, const juce::var&) { order.push_back (1); };
    c.onChange = [&] (int, const juce::var&) { order.push_back (2); };

    for (auto* l : { &a, &b, &c })
        manager.addNaListener (l, 2, true);

    // With b as the source, the loop calls a and c only, in registration order, which gives 0, 2.
    manager.setNaParam (&b, 2, 5);
    EXPECT_EQ (order, (std::vector<int> { 0, 2 }));
    ASSERT_EQ (a.count(), 1);
    EXPECT_EQ (a.calls[0].first, 2);
    EXPECT_EQ (a.calls[0].second, juce::var (5));

    // Only the order log is emptied; the listeners keep their recorded calls. The null source
    // below matches no listener, so b gets its first call here.
    order.clear();
    manager.setNaParam (nullptr, 2, 6);
    EXPECT_EQ (order, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ (b.calls.back().second, juce::var (6));
}

TEST (NaStore, UnchangedValueStillNotifies)
{
    TestParamsManager manager (naCount);
    RecordingNaListener listener;
    manager.addNaListener (&listener, 3, true);

    // Id 3 already holds 30, so neither set changes anything, yet both must notify: the manager
    // does not filter equal values.
    manager.setNaParam (nullptr, 3, 30);
    manager.setNaParam (nullptr, 3, 30);

    EXPECT_EQ (listener.count(), 2);
}

TEST (NaStore, RegistrationKeepsOneEntryButCallsAtEveryRegistration)
{
    TestParamsManager manager (naCount);
    RecordingNaListener listener, skipped;

    // With false, each registration calls the listener at once with the current value, here 10 for
    // id 1, even when the listener is already on the list.
    manager.addNaListener (&listener, 1, false);
    manager.addNaListener (&listener, 1, false);
    ASSERT_EQ (listener.count(), 2);
    EXPECT_EQ (listener.calls[1], std::make_pair (1, juce::var (10)));

    // With true, the call at registration is left out, and the listener first hears the next set.
    manager.addNaListener (&skipped, 1, true);
    EXPECT_EQ (skipped.count(), 0);

    // The count goes from 2 to 3; a second list entry would make it 4.
    manager.setNaParam (nullptr, 1, 11);
    EXPECT_EQ (listener.count(), 3) << "a listener registered twice was called twice";
    EXPECT_EQ (skipped.count(), 1);

    // One removal is enough after two registrations, because there is only one entry.
    manager.removeNaListener (&listener, 1);
    manager.setNaParam (nullptr, 1, 12);
    EXPECT_EQ (listener.count(), 3);
}

TEST (NaStore, ListenersMayUnregisterThemselvesAndOthersDuringANotification)
{
    TestParamsManager manager (naCount);
    RecordingNaListener a, self, b, victim, c;

    // Removing self at position 1 moves b into that position, so a loop that simply stepped on to
    // position 2 would miss b. b then removes victim before the loop gets to it.
    self.onChange = [&] (int id, const juce::var&) { manager.removeNaListener (&self, id); };
    b.onChange = [&] (int id, const juce::var&) { manager.removeNaListener (&victim, id); };

    for (auto* l : { &a, &self, &b, &victim, &c })
        manager.addNaListener (l, 0, true);

    manager.setNaParam (nullptr, 0, 1);
    EXPECT_EQ (a.count(), 1);
    EXPECT_EQ (self.count(), 1);
    EXPECT_EQ (b.count(), 1) << "the listener after one that removed itself was skipped";
    EXPECT_EQ (victim.count(), 0) << "a listener removed earlier in the loop was still called";
    EXPECT_EQ (c.count(), 1);

    // The second set walks a, b and c. Here b removes victim again, so removing a listener that is
    // no longer registered must do nothing.
    manager.setNaParam (nullptr, 0, 2);
    EXPECT_EQ (a.count(), 2);
    EXPECT_EQ (self.count(), 1);
    EXPECT_EQ (b.count(), 2);
    EXPECT_EQ (victim.count(), 0);
    EXPECT_EQ (c.count(), 2);
}

TEST (NaStore, ListenerAddedDuringANotificationIsCalledInTheSameLoop)
{
    TestParamsManager manager (naCount);
    RecordingNaListener adder, late;
    // Passing true suppresses the call at registration, so the one call that late records can only
    // come from the running loop, which must notice that the list has grown.
    adder.onChange = [&] (int id, const juce::var&) { manager.addNaListener (&late, id, true); };
    manager.addNaListener (&adder, 0, true);

    manager.setNaParam (nullptr, 0, 7);

    ASSERT_EQ (late.count(), 1);
    EXPECT_EQ (late.calls[0].second, juce::var (7));
}

TEST (NaStore, ListenerThatSetsTheIdAgainChangesWhatLaterListenersGet)
{
    TestParamsManager manager (naCount);
    RecordingNaListener clamp, later;

    // A listener that rewrites its own id, as a range check would, and spoils its own copy.
    clamp.onChange = [&] (int id, const juce::var& value)
    {
        // The comparison also ends the recursion, since 50 is not above 50, and naming clamp as
        // the source keeps it out of the nested loop.
        if (static_cast<int> (value) > 50)
            manager.setNaParam (&clamp, id, 50);
    };
    manager.addNaListener (&clamp, 1, true);
    manager.addNaListener (&later, 1, true);

    // The set stores 80 and calls clamp, which sets 50. The nested loop gives later 50, then the
    // outer loop resumes and gives it 50 again, because the value is read afresh for each
    // listener.
    manager.setNaParam (nullptr, 1, 80);

    EXPECT_EQ (clamp.count(), 1) << "the source of the nested set was called back";
    ASSERT_EQ (later.count(), 2);
    EXPECT_EQ (later.calls[0].second, juce::var (50));
    EXPECT_EQ (later.calls[1].second, juce::var (50)) << "the outer loop handed out the old value";
    EXPECT_EQ (manager.getNaValue (1), juce::var (50));
}

//==============================================================================
struct AsIntCase
{
    const char* what;
    juce::var value;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AsIntCase. It makes failure output show the label instead of the raw bytes.
void PrintTo (const AsIntCase& c, std::ostream* os)
{
    *os << c.what;
}

class NaValueAsInt : public ::testing::TestWithParam<AsIntCase>
{
};

TEST_P (NaValueAsInt, RoundsToNearestHalvesToEven)
{
    EXPECT_EQ (Manager::naValueAsInt (GetParam().value), GetParam().expected) << GetParam().what;
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Numbers beyond the int range stop
// at its limits: 3e9 gives 2147483647. Strings are parsed and then follow the same rules, so "4.5"
// gives 4. NaN, void, arrays and text without a number give 0.
INSTANTIATE_TEST_SUITE_P (Values, NaValueAsInt,
    ::testing::Values (AsIntCase { "2.5", 2.5, 2 },
                       AsIntCase { "3.5", 3.5, 4 },
                       AsIntCase { "-1.5", -1.5, -2 },
                       AsIntCase { "-2.5", -2.5, -2 },
                       AsIntCase { "0.5", 0.5, 0 },
                       AsIntCase { "2.6", 2.6, 3 },
                       AsIntCase { "-2.6", -2.6, -3 },
                       AsIntCase { "2.4999", 2.4999, 2 },
                       AsIntCase { "true", true, 1 },
                       AsIntCase { "false", false, 0 },
                       AsIntCase { "int 7", 7, 7 },
                       AsIntCase { "int64", juce::var (static_cast<juce::int64> (-123456)), -123456 },
                       AsIntCase { "string 7", "7", 7 },
                       AsIntCase { "string 4.5", "4.5", 4 },
                       AsIntCase { "void", juce::var(), 0 },
                       AsIntCase { "NaN", std::numeric_limits<double>::quiet_NaN(), 0 },
                       AsIntCase { "huge", 1.0e12, std::numeric_limits<int>::max() },
                       AsIntCase { "huge negative", -1.0e12, std::numeric_limits<int>::min() },
                       AsIntCase { "3e9", 3.0e9, std::numeric_limits<int>::max() },
                       AsIntCase { "-3e9", -3.0e9, std::numeric_limits<int>::min() },
                       AsIntCase { "1e300", 1.0e300, std::numeric_limits<int>::max() },
                       AsIntCase { "+inf", std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max() },
                       AsIntCase { "-inf", -std::numeric_limits<double>::infinity(), std::numeric_limits<int>::min() },
                       AsIntCase { "int max", std::numeric_limits<int>::max(), std::numeric_limits<int>::max() },
                       AsIntCase { "int64 beyond int", juce::var (static_cast<juce::int64> (5000000000)), std::numeric_limits<int>::max() },
                       AsIntCase { "string 3e9", "3e9", std::numeric_limits<int>::max() },
                       AsIntCase { "string nan", "nan", 0 },
                       AsIntCase { "string of no number", "loud", 0 },
                       AsIntCase { "array", juce::var (juce::Array<juce::var> { 5 }), 0 }));

//==============================================================================
class AutomatableRecords : public ::testing::Test
{
protected:
    // Must be declared before engage, whose initialiser calls into the manager; members are
    // initialised in declaration order.
    TestParamsManager manager { naCount };
    // This is the first DAW parameter, so its index is 0, and 1 is the first index outside.
    const int engage = manager.addEngage();
    RecordingAutomatableListener x, y;
};

TEST_F (AutomatableRecords, StartsAtTheParameterDefaultWithTheParameterAsFirstListener)
{
    EXPECT_EQ (manager.getNumAutomatableParameters(), 1);
    EXPECT_FLOAT_EQ (manager.getAutomatableValue (engage), 1.0f);

    // The default "ON" is choice 1 of 0..1, hence the starting value 1. The test registers no
    // listener, so the parameter can follow to 0 only if the manager itself passes the value on.
    manager.setAutomatableValue (nullptr, engage, 0.0f);
    ASSERT_NE (manager.getDawParameter (engage), nullptr);
    EXPECT_FLOAT_EQ (manager.getDawParameter (engage)->getValue(), 0.0f);
}

TEST_F (AutomatableRecords, ValueSkipsTheSourceAndIndexesOutsideAreIgnored)
{
    manager.addAutomatableListener (&x, engage);
    manager.addAutomatableListener (&y, engage);
    manager.addAutomatableListener (&y, engage);

    manager.setAutomatableValue (&x, engage, 0.0f);
    EXPECT_TRUE (x.values.empty());
    ASSERT_EQ (y.values.size(), 1u) << "a listener registered twice was called twice";
    EXPECT_EQ (y.values[0], std::make_pair (engage, 0.0f));
    EXPECT_FLOAT_EQ (manager.getAutomatableValue (engage), 0.0f);

    // Only index 0 exists, so 1 and -1 must be ignored by the setter, the gestures and the
    // registration; reads give 0 and a null parameter.
    manager.setAutomatableValue (nullptr, 1, 1.0f);
    manager.setAutomatableValue (nullptr, -1, 1.0f);
    manager.beginGesture (nullptr, 1);
    manager.endGesture (nullptr, -1);
    manager.addAutomatableListener (&x, 1);
    EXPECT_EQ (y.values.size(), 1u);
    EXPECT_TRUE (y.gestures.empty());
    EXPECT_FLOAT_EQ (manager.getAutomatableValue (1), 0.0f);
    EXPECT_EQ (manager.getDawParameter (1), nullptr);

    manager.removeAutomatableListener (&y, engage);
    // x was the source of the earlier set, so this is the first value it hears, while y stays at
    // one after its removal.
    manager.setAutomatableValue (nullptr, engage, 1.0f);
    EXPECT_EQ (y.values.size(), 1u);
    EXPECT_EQ (x.values.size(), 1u);
}

TEST_F (AutomatableRecords, NestedGesturesNotifyStartAndEndOnce)
{
    manager.addAutomatableListener (&x, engage);
    manager.addAutomatableListener (&y, engage);

    // The nesting depth goes 1, 2, 1, so x hears the start only; the end follows when the depth
    // returns to 0.
    manager.beginGesture (&y, engage);
    manager.beginGesture (&y, engage);
    manager.endGesture (&y, engage);
    EXPECT_EQ (x.gestures, (std::vector<std::pair<int, bool>> { { engage, true } }));

    manager.endGesture (&y, engage);
    EXPECT_EQ (x.gestures, (std::vector<std::pair<int, bool>> { { engage, true }, { engage, false } }));
    EXPECT_TRUE (y.gestures.empty()) << "the source heard its own gesture";
}

TEST_F (AutomatableRecords, UnmatchedEndDoesNotSwallowTheNextStart)
{
    manager.addAutomatableListener (&x, engage);

    // An end without a start must not take the depth below zero. At -1, the next begin would only
    // bring it back to 0 and its start would go unheard.
    manager.endGesture (nullptr, engage);
    EXPECT_TRUE (x.gestures.empty());

    manager.beginGesture (nullptr, engage);
    manager.endGesture (nullptr, engage);
    EXPECT_EQ (x.gestures, (std::vector<std::pair<int, bool>> { { engage, true }, { engage, false } }));
}

} // namespace
