// What the plug-ins tell their host, seen through a host of our own that takes a call from any
// thread as a Linux host does (queued onto its message thread), so that a call from the wrong
// thread shows up as a recorded call instead of an assertion in JUCE's host.

#include "tests/hosted/HostedBundles.h"
#include "tests/hosted/Vst3TestHost.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{

using qs::test::HostHandlerCall;
using qs::test::Vst3TestHost;

constexpr double hostedStateNotificationSampleRate = 48000.0;
constexpr int hostedStateNotificationBlockSize = 512;

/** The id of the plug-in's first parameter as the controller lists it. */
Steinberg::Vst::ParamID firstParameterId (Steinberg::Vst::IEditController& controller)
{
    Steinberg::Vst::ParameterInfo info {};
    EXPECT_EQ (controller.getParameterInfo (0, info), Steinberg::kResultOk);
    return info.id;
}

/** ENGAGE as the main plug-in saves it: the first value of snapshot slot 0. Only that is compared:
    the rest of a new instance's state may change meanwhile (it routes itself a second after it
    connects to the segment). */
double savedEngage (const juce::MemoryBlock& state)
{
    const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    return static_cast<double> (tree.getChild (0).getChild (0).getProperty ("VALUE", -1.0));
}

std::string describe (const std::vector<HostHandlerCall>& calls)
{
    std::string text;

    for (const auto& call : calls)
        text += "kind " + std::to_string (int (call.kind)) + " value " + std::to_string (call.value)
              + (call.onHostThread ? " on the host's thread\n" : " from another thread\n");

    return text;
}

class HostedStateNotification : public ::testing::TestWithParam<qs::test::HostedBundle>
{
};

// A project opens, plays with automation and stops, is saved and loaded again: the host must be told
// that the loaded values changed (once when the controller is set up, once for the load), on its own
// thread, and of nothing else. A "state changed" here would mark an untouched project as modified.
TEST_P (HostedStateNotification, ASessionTellsTheHostOnlyOfTheValuesItLoads)
{
    Vst3TestHost host (juce::File (GetParam().bundlePath));
    ASSERT_TRUE (host.isLoaded()) << host.error();
    ASSERT_TRUE (host.prepare (hostedStateNotificationSampleRate, hostedStateNotificationBlockSize));

    const auto parameter = firstParameterId (host.getController());

    for (int block = 0; block < 300; ++block)
    {
        const auto playing = block >= 50 && block < 250;
        const auto automated = playing && block % 25 == 0 ? std::optional (std::make_pair (parameter, block % 50 == 0 ? 0.0 : 1.0))
                                                          : std::nullopt;
        ASSERT_TRUE (host.process (hostedStateNotificationBlockSize, playing, nullptr, automated));

        // The plug-in's own threads get the chance to hand anything over, as a host's idle time does.
        if (block % 50 == 0)
            qs::test::pumpPendingMessages();
    }

    const auto saved = host.getState();
    ASSERT_GT (saved.getSize(), 0u);
    ASSERT_TRUE (host.setState (saved));

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&host] { return host.getTakenCalls().size() >= 2; }));
    qs::test::pumpPendingMessages();
    host.release();
    qs::test::pumpPendingMessages();

    const auto calls = host.getTakenCalls();
    ASSERT_EQ (calls.size(), 2u) << describe (calls);

    for (const auto& call : calls)
    {
        EXPECT_EQ (call.kind, HostHandlerCall::Kind::restartComponent) << describe (calls);
        EXPECT_EQ (int (call.value), Steinberg::Vst::kParamValuesChanged) << describe (calls);
        EXPECT_TRUE (call.onHostThread) << describe (calls);
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostedStateNotification, ::testing::Values (qs::test::mainBundle, qs::test::nodeBundle),
                          qs::test::hostedBundleName);

// The host's automation of ENGAGE is what the next save holds, and the plug-in does not send it back
// as an edit of its own (a host would record that as a new automation pass).
TEST (HostedStateNotificationMain, EngageAutomatedByTheHostIsSavedWithoutAnEcho)
{
    Vst3TestHost host (juce::File (qs::test::mainBundle.bundlePath));
    ASSERT_TRUE (host.isLoaded()) << host.error();
    ASSERT_TRUE (host.prepare (hostedStateNotificationSampleRate, hostedStateNotificationBlockSize));

    const auto engage = firstParameterId (host.getController());
    EXPECT_EQ (savedEngage (host.getState()), 1.0);

    host.getController().setParamNormalized (engage, 0.0);
    ASSERT_TRUE (host.process (hostedStateNotificationBlockSize, true, nullptr, std::make_pair (engage, 0.0)));

    // The plug-in takes the host's value over on its message thread; the save has it at once.
    EXPECT_EQ (savedEngage (host.getState()), 0.0);

    ASSERT_TRUE (host.process (hostedStateNotificationBlockSize, true, nullptr, std::make_pair (engage, 1.0)));
    host.getController().setParamNormalized (engage, 1.0);
    EXPECT_EQ (savedEngage (host.getState()), 1.0);

    host.release();
    qs::test::pumpPendingMessages();

    for (const auto& call : host.getTakenCalls())
        EXPECT_EQ (call.kind, HostHandlerCall::Kind::restartComponent) << describe (host.getTakenCalls());
}

} // namespace
