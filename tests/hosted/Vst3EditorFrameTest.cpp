// The run loop of the host's editor frame with handlers of a test's own in place of a plug-in's:
// timers are served on the message thread until unregistered, also from inside their own call, and
// whatever a plug-in leaves registered is counted and dropped when its view goes.

#include "tests/hosted/Vst3EditorFrame.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using qs::test::HostObject;
using qs::test::Vst3EditorFrame;

/** A timer handler of the test's own. The identifier of its interface is not linked into the host (a
    host never asks for it), so it answers only for FUnknown. */
class CountingTimerHandler final : public Steinberg::Linux::ITimerHandler
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        *object = Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown_iid) ? this : nullptr;

        if (*object == nullptr)
            return Steinberg::kNoInterface;

        addRef();
        return Steinberg::kResultOk;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto left = --references;

        if (left == 0)
            delete this;

        return left;
    }

    void PLUGIN_API onTimer() override
    {
        ++calls;

        if (onCall)
            onCall();
    }

    int calls = 0;
    std::function<void()> onCall;

private:
    Steinberg::uint32 references = 1;
};

class SilentEventHandler final : public HostObject<SilentEventHandler, Steinberg::Linux::IEventHandler>
{
public:
    void PLUGIN_API onFDIsSet (Steinberg::Linux::FileDescriptor) override {}
};

TEST (Vst3EditorFrame, ServesTimersUntilTheyAreUnregisteredEvenFromTheirOwnCall)
{
    const Steinberg::IPtr<Vst3EditorFrame> frame (new Vst3EditorFrame(), false);
    const Steinberg::IPtr<CountingTimerHandler> steady (new CountingTimerHandler(), false);
    const Steinberg::IPtr<CountingTimerHandler> once (new CountingTimerHandler(), false);

    // The second one unregisters itself from its first call.
    once->onCall = [&] { EXPECT_EQ (frame->unregisterTimer (once), Steinberg::kResultTrue); };

    EXPECT_EQ (frame->registerTimer (steady, 1), Steinberg::kResultTrue);
    EXPECT_EQ (frame->registerTimer (once, 1), Steinberg::kResultTrue);
    EXPECT_EQ (frame->registerTimer (nullptr, 1), Steinberg::kInvalidArgument);
    EXPECT_EQ (frame->registerTimer (steady, 0), Steinberg::kInvalidArgument);
    EXPECT_EQ (frame->getNumTimers(), 2);

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return steady->calls >= 3; }));
    EXPECT_EQ (once->calls, 1);
    EXPECT_EQ (frame->getNumTimers(), 1);

    EXPECT_EQ (frame->unregisterTimer (steady), Steinberg::kResultTrue);
    EXPECT_EQ (frame->unregisterTimer (steady), Steinberg::kResultFalse);
    EXPECT_EQ (frame->getNumTimers(), 0);

    // Nothing calls an unregistered timer: another timer that keeps running shows the loop went on.
    const auto stoppedAt = steady->calls;
    const Steinberg::IPtr<CountingTimerHandler> witness (new CountingTimerHandler(), false);
    frame->registerTimer (witness, 1);
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return witness->calls >= 3; }));
    EXPECT_EQ (steady->calls, stoppedAt);
    EXPECT_EQ (once->calls, 1);
    frame->unregisterTimer (witness);
    qs::test::pumpPendingMessages();
}

TEST (Vst3EditorFrame, CountsAndDropsWhatAPluginLeavesRegistered)
{
    const Steinberg::IPtr<Vst3EditorFrame> frame (new Vst3EditorFrame(), false);
    const Steinberg::IPtr<SilentEventHandler> first (new SilentEventHandler(), false);
    const Steinberg::IPtr<SilentEventHandler> second (new SilentEventHandler(), false);
    const Steinberg::IPtr<CountingTimerHandler> timer (new CountingTimerHandler(), false);

    // Descriptors of the test's own JUCE, which the frame only watches too (no messages are pumped
    // while they are registered): one handler on two of them, another on one of those.
    EXPECT_EQ (frame->registerEventHandler (first, 1001), Steinberg::kResultTrue);
    EXPECT_EQ (frame->registerEventHandler (first, 1002), Steinberg::kResultTrue);
    EXPECT_EQ (frame->registerEventHandler (first, 1002), Steinberg::kResultTrue); // once per handler and descriptor
    EXPECT_EQ (frame->registerEventHandler (second, 1002), Steinberg::kResultTrue);
    EXPECT_EQ (frame->registerEventHandler (nullptr, 1003), Steinberg::kInvalidArgument);
    EXPECT_EQ (frame->registerEventHandler (second, -1), Steinberg::kInvalidArgument);
    EXPECT_EQ (frame->getNumEventHandlerRegistrations(), 3);

    EXPECT_EQ (frame->unregisterEventHandler (first), Steinberg::kResultTrue);
    EXPECT_EQ (frame->unregisterEventHandler (first), Steinberg::kResultFalse);
    EXPECT_EQ (frame->getNumEventHandlerRegistrations(), 1);

    frame->registerTimer (timer, 60000);
    const auto left = frame->detach();
    EXPECT_EQ (left.eventHandlers, 1);
    EXPECT_EQ (left.timers, 1);
    EXPECT_EQ (frame->getNumEventHandlerRegistrations(), 0);
    EXPECT_EQ (frame->getNumTimers(), 0);
    qs::test::pumpPendingMessages();
}

} // namespace
