/*
 * Checks the plug-in base from both sides: what the host sees of the manager's parameters, and how
 * audio-prepared notifications reach their listeners. Values and gestures pass through the
 * parameter objects that host and manager share, with one recording listener at each end.
 * Notifications are posted by the caller and delivered later on the message thread, so the tests
 * notify, pump messages and then read a log of listener ids and processors. Listeners are
 * registered before the notification they should hear and removed before they are destroyed,
 * except where the processor is deleted first.
 */
#include "framework/plugin/QsPluginInstance.h"

#include "framework/params/QsDawParameter.h"
#include "tests/framework/params/TestParamsManager.h"
#include "tests/framework/plugin/TestProcessor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

using qs::test::RecordingAutomatableListener;
using qs::test::TestParamsManager;
using qs::test::TestProcessor;

// Parameters get their index from the order they are added, so the one named "P1" has index 1; the
// tests compare names and indices on that basis.
std::unique_ptr<TestParamsManager> managerWithParameters (int count)
{
    auto manager = std::make_unique<TestParamsManager>();

    for (int i = 0; i < count; ++i)
        manager->addEngage ("P" + juce::String (i));

    return manager;
}

/** Records every audio-prepared call into a shared log. */
class PrepareListener : public juce::QsPluginInstance::AudioPrepareListener
{
public:
    PrepareListener (int listenerId, std::vector<std::pair<int, juce::QsPluginInstance*>>& callLog)
        : id (listenerId), log (callLog) {}

    void audioPrepared (juce::QsPluginInstance& processor) override
    {
        // The entry is written before the callback runs, so a call is recorded even when the
        // callback unregisters this listener.
        log.emplace_back (id, &processor);

        if (onPrepared)
            onPrepared (processor);
    }

    const int id;
    // Shared by reference, so that one log shows the order of calls across several listeners; it
    // must outlive them.
    std::vector<std::pair<int, juce::QsPluginInstance*>>& log;
    std::function<void (juce::QsPluginInstance&)> onPrepared;
};

/** The host's view of gestures. */
class GestureListener : public juce::AudioProcessorParameter::Listener
{
public:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override { gestures.emplace_back (index, starting); }

    std::vector<std::pair<int, bool>> gestures;
};

//==============================================================================
TEST (QsPluginInstance, ManagerWithoutDawParametersShowsTheHostNone)
{
    TestProcessor processor (std::make_unique<TestParamsManager>());

    EXPECT_TRUE (processor.getParameters().isEmpty());
    // The manager still has four parameters of its own, so the empty list above means they are not
    // shown to the host, not that there are none.
    EXPECT_EQ (processor.getParamsManager().getNaCount(), 4);
}

TEST (QsPluginInstance, ShowsTheHostEveryDawParameterInIndexOrder)
{
    TestProcessor processor (managerWithParameters (2));
    const auto& manager = processor.getParamsManager();
    const auto& parameters = processor.getParameters();

    ASSERT_EQ (parameters.size(), 2);

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (parameters[i], manager.getDawParameter (i));
        EXPECT_EQ (parameters[i]->getParameterIndex(), i);
        EXPECT_EQ (parameters[i]->getName (32), "P" + juce::String (i));
    }
}

TEST (QsPluginInstance, HostAndManagerReachEachOtherThroughTheParameter)
{
    TestProcessor processor (managerWithParameters (2));
    auto& manager = dynamic_cast<TestParamsManager&> (processor.getParamsManager());
    auto* second = processor.getParameters()[1];
    RecordingAutomatableListener observer;
    GestureListener host;
    manager.addAutomatableListener (&observer, 1);
    second->addListener (&host);

    // The parameters start at 1.0, as the check of index 0 below shows, so 0.0 is a real change.
    // The observer hears of it through the message loop, hence the pump before its values are
    // read.
    second->setValueNotifyingHost (0.0f);
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! observer.values.empty(); }));
    EXPECT_EQ (observer.values, (std::vector<std::pair<int, float>> { { 1, 0.0f } }));
    EXPECT_FLOAT_EQ (manager.getAutomatableValue (1), 0.0f);
    EXPECT_FLOAT_EQ (manager.getAutomatableValue (0), 1.0f);

    // Nested gestures must reach the host as one: of two begins and two ends, it sees a single
    // start and a single end for index 1.
    manager.beginGesture (nullptr, 1);
    manager.beginGesture (nullptr, 1);
    manager.endGesture (nullptr, 1);
    manager.endGesture (nullptr, 1);
    EXPECT_EQ (host.gestures, (std::vector<std::pair<int, bool>> { { 1, true }, { 1, false } }));

    // The host listener and the observer are destroyed before the processor and its manager, so
    // both are unregistered first.
    second->removeListener (&host);
    manager.removeAutomatableListener (&observer, 1);
}

TEST (QsPluginInstance, DeletingTheProcessorWithAPendingParameterUpdateIsSafe)
{
    auto processor = std::make_unique<TestProcessor> (managerWithParameters (2));
    processor->getParameters()[0]->setValue (0.0f);
    processor->getParameters()[1]->setValue (0.0f);

    // The processor goes while the updates from the two calls above may still be waiting. Pumping
    // afterwards gives a leftover callback the chance to run, which would then touch a deleted
    // object.
    processor.reset();
    qs::test::pumpPendingMessages();
}

//==============================================================================
TEST (QsPluginInstance, AudioPreparedWithoutListenersDoesNothing)
{
    TestProcessor processor (std::make_unique<TestParamsManager>());
    std::vector<std::pair<int, juce::QsPluginInstance*>> log;
    PrepareListener late (0, log);

    processor.notifyAudioPrepared();
    qs::test::pumpPendingMessages();

    // A listener that registers after the call ran hears nothing of it.
    processor.addAudioPrepareListener (&late);
    qs::test::pumpPendingMessages();
    EXPECT_TRUE (log.empty());
    processor.removeAudioPrepareListener (&late);
}

TEST (QsPluginInstance, AudioPreparedCallsEachListenerOnceInOrderPerNotification)
{
    TestProcessor processor (std::make_unique<TestParamsManager>());
    std::vector<std::pair<int, juce::QsPluginInstance*>> log;
    PrepareListener a (0, log), b (1, log), c (2, log);

    // The list holds a twice, but the expected log has it once, in its first place ahead of b and
    // c.
    for (auto* l : { &a, &b, &c, &a })
        processor.addAudioPrepareListener (l);

    processor.notifyAudioPrepared();
    EXPECT_TRUE (log.empty()) << "the listeners must run later, on the message thread";
    qs::test::pumpPendingMessages();

    const std::vector<std::pair<int, juce::QsPluginInstance*>> once { { 0, &processor }, { 1, &processor }, { 2, &processor } };
    EXPECT_EQ (log, once);

    log.clear();
    // Two notifications before one pump must not be merged into one: three listeners called twice
    // make 6 entries.
    processor.notifyAudioPrepared();
    processor.notifyAudioPrepared();
    qs::test::pumpPendingMessages();
    EXPECT_EQ (log.size(), 6u);

    for (auto* l : { &a, &b, &c })
        processor.removeAudioPrepareListener (l);
}

TEST (QsPluginInstance, AudioPrepareListenerMayUnregisterDuringTheCall)
{
    TestProcessor processor (std::make_unique<TestParamsManager>());
    std::vector<std::pair<int, juce::QsPluginInstance*>> log;
    PrepareListener once (0, log), after (1, log);
    once.onPrepared = [&once] (juce::QsPluginInstance& p) { p.removeAudioPrepareListener (&once); };
    processor.addAudioPrepareListener (&once);
    processor.addAudioPrepareListener (&after);

    processor.notifyAudioPrepared();
    qs::test::pumpPendingMessages();
    processor.notifyAudioPrepared();
    qs::test::pumpPendingMessages();

    // The first notification reaches both listeners even though the first one leaves during the
    // call; the second reaches just id 1, which gives three entries.
    const std::vector<std::pair<int, juce::QsPluginInstance*>> expected { { 0, &processor }, { 1, &processor }, { 1, &processor } };
    EXPECT_EQ (log, expected);
    processor.removeAudioPrepareListener (&after);
}

TEST (QsPluginInstance, AudioPreparedPostedBeforeTheProcessorIsDeletedCallsNobody)
{
    std::vector<std::pair<int, juce::QsPluginInstance*>> log;
    PrepareListener listener (0, log);

    auto processor = std::make_unique<TestProcessor> (std::make_unique<TestParamsManager>());
    processor->addAudioPrepareListener (&listener);
    processor->notifyAudioPrepared();
    // Deleted between the post and the pump, with the listener still registered: the pending call
    // must notice that its processor is gone.
    processor.reset();

    qs::test::pumpPendingMessages();

    EXPECT_TRUE (log.empty());
}

//==============================================================================
TEST (QsPluginInstanceThreaded, AudioPreparedFromAnotherThreadRunsOnTheMessageThread)
{
    constexpr int notifications = 50;
    TestProcessor processor (std::make_unique<TestParamsManager>());
    std::vector<std::pair<int, juce::QsPluginInstance*>> log;
    PrepareListener listener (0, log);
    // Cleared by a single wrong call and not set again, so the final check covers every delivery.
    bool allOnMessageThread = true;
    listener.onPrepared = [&] (juce::QsPluginInstance&)
    {
        allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    };
    processor.addAudioPrepareListener (&listener);

    std::thread audio ([&processor]
    {
        for (int i = 0; i < notifications; ++i)
            processor.notifyAudioPrepared();
    });

    // This thread pumps while the other one posts, so deliveries can overlap with new
    // notifications.
    const auto done = qs::test::pumpMessagesUntil ([&] { return log.size() >= static_cast<std::size_t> (notifications); });
    // The join comes before the checks and whether or not the wait succeeded, because destroying a
    // thread that is still joinable ends the program. The pump after it would bring in calls
    // beyond the expected 50.
    audio.join();
    qs::test::pumpPendingMessages();

    EXPECT_TRUE (done);
    EXPECT_EQ (log.size(), static_cast<std::size_t> (notifications));
    EXPECT_TRUE (allOnMessageThread);
    processor.removeAudioPrepareListener (&listener);
}

} // namespace
