/*
 * Hands values to a barrier from the test's thread or from a producer thread and checks what
 * reaches the manager once messages are pumped. The barrier applies a value later, through the
 * manager's setNaParam, which the test manager logs in naSets before the listeners are called.
 * Values that pile up before the update runs collapse into the newest, and one equal to the stored
 * value causes no set. The test's own thread does the pumping, so it decides when updates can run.
 */
#include "framework/params/ThreadBarierNonAutomatableParameter.h"

#include "tests/framework/params/TestParamsManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

using qs::test::RecordingNaListener;
using qs::test::TestParamsManager;

// Lies within the default manager's four ids and starts at 20, a value that some expectations
// below rely on.
constexpr int barrierId = 2;

class ThreadBarier : public ::testing::Test
{
protected:
    // Passing true avoids a call at registration, so the listener's count starts at zero.
    void SetUp() override { manager.addNaListener (&listener, barrierId, true); }
    void TearDown() override { manager.removeNaListener (&listener, barrierId); }

    TestParamsManager manager;
    RecordingNaListener listener;
    // Declared last so that it is destroyed first, while the manager it was given still exists.
    juce::ThreadBarierNonAutomatableParameter barrier { manager, barrierId };
};

TEST_F (ThreadBarier, CoalescesEveryValueBeforeTheMessageThreadRunsIntoTheLast)
{
    for (int v = 1; v <= 10; ++v)
        barrier.setValueFromAnyThread (v);

    EXPECT_TRUE (manager.naSets.empty()) << "applied before the message thread ran";

    qs::test::pumpPendingMessages();

    // Ten values make one set, not ten sets of which the listener hears one; naSets would show the
    // difference.
    ASSERT_EQ (manager.naSets.size(), 1u);
    EXPECT_EQ (manager.naSets[0], std::make_pair (barrierId, juce::var (10)));
    ASSERT_EQ (listener.count(), 1);
    EXPECT_EQ (listener.calls[0].second, juce::var (10));
}

struct EqualCase
{
    const char* what;
    juce::var stored;
    juce::var handedOver;
};

void PrintTo (const EqualCase& c, std::ostream* os)
{
    *os << c.what;
}

// Takes WithParamInterface because ThreadBarier already derives from Test; TestWithParam would
// bring in a second Test base.
class ThreadBarierEqualValue : public ThreadBarier,
                               public ::testing::WithParamInterface<EqualCase>
{
};

TEST_P (ThreadBarierEqualValue, ProducesNoSetAndNoNotification)
{
    // This direct set is itself logged and notified, so both records are cleared before the
    // barrier acts.
    manager.setNaParam (nullptr, barrierId, GetParam().stored);
    manager.naSets.clear();
    listener.calls.clear();

    barrier.setValueFromAnyThread (GetParam().handedOver);
    qs::test::pumpPendingMessages();

    EXPECT_TRUE (manager.naSets.empty()) << GetParam().what;
    EXPECT_EQ (listener.count(), 0) << GetParam().what;
}

// Equality goes by value rather than by type: int 5 and double 5.0 count as the same.
INSTANTIATE_TEST_SUITE_P (Values, ThreadBarierEqualValue,
    ::testing::Values (EqualCase { "int", 20, 20 },
                       EqualCase { "int and double", 5, 5.0 },
                       EqualCase { "bool", true, true },
                       EqualCase { "string", "PLAYING", "PLAYING" }));

TEST_F (ThreadBarier, AppliesADifferentValueWithNoSourceSoEveryListenerHearsIt)
{
    RecordingNaListener second;
    manager.addNaListener (&second, barrierId, true);

    // The text differs from the stored 20, so it is applied. With no source there is no listener
    // to skip, and both hear it once.
    barrier.setValueFromAnyThread ("PAUSED");
    qs::test::pumpPendingMessages();

    EXPECT_EQ (manager.getNaValue (barrierId), juce::var ("PAUSED"));
    EXPECT_EQ (listener.count(), 1);
    EXPECT_EQ (second.count(), 1);
    manager.removeNaListener (&second, barrierId);
}

TEST_F (ThreadBarier, DestroyedBeforeTheUpdateRunsAppliesNothing)
{
    {
        // The inner scope destroys the barrier while 77 is still pending, so the pump below must
        // not touch the dead object and the id keeps its 20.
        juce::ThreadBarierNonAutomatableParameter shortLived (manager, barrierId);
        shortLived.setValueFromAnyThread (77);
    }

    qs::test::pumpPendingMessages();

    EXPECT_TRUE (manager.naSets.empty());
    EXPECT_EQ (manager.getNaValue (barrierId), juce::var (20));
}

//==============================================================================
TEST (ThreadBarierThreaded, MessageThreadReceivesTheLatestValueOnce)
{
    TestParamsManager manager;
    RecordingNaListener listener;
    manager.addNaListener (&listener, barrierId, true);
    juce::ThreadBarierNonAutomatableParameter barrier (manager, barrierId);

    std::thread producer ([&barrier]
    {
        for (int v = 1; v <= 1000; ++v)
            barrier.setValueFromAnyThread (v);
    });
    // Joining before the pump means all 1000 values are in before any update can run, which makes
    // exactly one notification certain.
    producer.join();

    qs::test::pumpPendingMessages();

    ASSERT_EQ (listener.count(), 1);
    EXPECT_EQ (listener.calls[0].second, juce::var (1000));
    manager.removeNaListener (&listener, barrierId);
}

TEST (ThreadBarierThreaded, ValuesArriveInOrderWhileTheMessageThreadRuns)
{
    constexpr int last = 2000;
    TestParamsManager manager;
    RecordingNaListener listener;
    manager.addNaListener (&listener, barrierId, true);
    juce::ThreadBarierNonAutomatableParameter barrier (manager, barrierId);

    std::thread producer ([&barrier]
    {
        for (int v = 1; v <= last; ++v)
            barrier.setValueFromAnyThread (juce::String (v));
    });

    // Pumping overlaps with the producer, so the number of notifications varies from run to run;
    // only their order and the last value are fixed. The count is tested first because back() on
    // an empty vector is undefined.
    const auto arrived = qs::test::pumpMessagesUntil ([&]
    {
        return listener.count() > 0 && listener.calls.back().second == juce::var (juce::String (last));
    });
    // The result is checked only after the join, since leaving the test with a joinable thread
    // would terminate the program. The extra pump drains an update that is still pending.
    producer.join();
    qs::test::pumpPendingMessages();

    EXPECT_TRUE (arrived);

    // Each update applies the newest value and equal values are dropped: strictly increasing.
    for (std::size_t i = 1; i < listener.calls.size(); ++i)
        EXPECT_LT (listener.calls[i - 1].second.toString().getIntValue(),
                   listener.calls[i].second.toString().getIntValue());

    EXPECT_EQ (listener.calls.back().second, juce::var (juce::String (last)));
    manager.removeNaListener (&listener, barrierId);
}

} // namespace
