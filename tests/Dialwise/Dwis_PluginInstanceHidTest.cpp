/*
 * Drives a plug-in processor's search for a HID unit against fakes, with each attempt made by
 * calling the timer callback by hand instead of waiting for a real tick. The fixture installs two
 * static factories before a test builds its processor. The fake manager then reports itself
 * through the fixture's pointer, and the fake wrappers write what happens to them, in order, into
 * one shared log. Tests set the processor's parameters, tick, and compare owners, manager calls
 * and log entries exactly. A processor lives inside the test body, so it is gone before the
 * teardown checks that the manager went with it.
 */
#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/hid/HidManagerHolder.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/Dialwise/hid/FakeHidLink.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using FakeUnit = qs::test::FakeHidManager::Unit;
using Strings = std::vector<std::string>;

/** Counts the "showDeviceSelector" commands that reach an editor part. */
class DeviceSelectorListener final : public juce::CommandListener
{
public:
    // Returns true for the counted command alone, so any other id is reported as not handled and
    // leaves the counter as it was.
    bool handleCommand (juce::QsCommand& command) override
    {
        if (command.getId() != juce::Identifier ("showDeviceSelector"))
            return false;

        ++received;
        return true;
    }

    int received = 0;
};

/** Installs a fake HID manager over `units` and a fake bridge wrapper factory for the processors that
    a test creates; the manager is built when the first processor is. */
class DialwiseHid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda reads `units` only when it runs, so a test fills the list before it
        // constructs its first processor. Later changes go through mutableManager().
        HidManagerHolder::setManagerFactory ([this]
        {
            return std::make_unique<qs::test::FakeHidManager> (units, &managerDeleted, &manager);
        });

        // Pre-increment numbers the wrappers from 1, which is the number in log entries such as
        // "deleted 1". `manager` is read when a wrapper is built, by which time the fake manager
        // has filled it in.
        QsdwHidBridgeWrapper::setFactory ([this] (Dwis_PluginInstance&)
        {
            return std::make_unique<qs::test::FakeBridgeWrapper> (++wrappersBuilt, log, manager);
        });
    }

    void TearDown() override
    {
        // Both factories capture `this`, so they must not outlive the fixture. Clearing them also
        // gives DialwiseHidSeam, which has no fixture, a holder without a manager factory.
        HidManagerHolder::setManagerFactory ({});
        QsdwHidBridgeWrapper::setFactory ({});
        EXPECT_FALSE (HidManagerHolder::exists());
        // rfind with position 0 matches only at the start of the entry, so this finds the message
        // whatever wrapper number follows it.
        EXPECT_TRUE (std::find_if (log.begin(), log.end(), [] (const std::string& s) { return s.rfind ("deleted while lent", 0) == 0; })
                     == log.end());
    }

    /** Runs the message loop until the posted commands are delivered. The processor's own attempt
        timer stops first: the tests make each attempt themselves, and a real tick while the loop
        runs (the test took longer than a second since the last attempt) would be one too many. */
    static void deliverCommands (Dwis_PluginInstance& processor)
    {
        processor.stopTimer (Dwis_PluginInstance::hidTimer);
        // A failed ASSERT_TRUE returns from this helper only; the calling test carries on with its
        // next line.
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return processor.getNumQueuedCommands() == 0; }));
    }

    static juce::int64 serialOf (const Dwis_PluginInstance& processor)
    {
        // The cast accepts any numeric var, so the stored type needs its own check where it
        // matters. 0 means that no serial is remembered.
        return static_cast<juce::int64> (processor.getDwisParamsManager().getNaValue (DwisNa::connectedDeviceSerial));
    }

    std::vector<FakeUnit> units;
    // Set while the first processor is constructed. The manager is deleted with the last
    // processor, so this must not be followed after that; `managerDeleted` and `log` belong to the
    // fixture and stay readable.
    const qs::test::FakeHidManager* manager = nullptr;
    bool managerDeleted = false;
    int wrappersBuilt = 0;
    Strings log;
};

// Casting the const away is valid because the factory creates the manager as a non-const object.
// Tests use this to change units while a processor is running.
qs::test::FakeHidManager& mutableManager (const qs::test::FakeHidManager* m)
{
    return *const_cast<qs::test::FakeHidManager*> (m);
}

} // namespace

TEST_F (DialwiseHid, TheOneFreeUnitIsAttachedAndItsSerialRemembered)
{
    units = { FakeUnit { 1234 } };
    qs::test::QuietProcessor processor;
    ASSERT_NE (manager, nullptr);

    processor.timerCallback (Dwis_PluginInstance::hidTimer);

    ASSERT_NE (processor.getBridgeWrapper(), nullptr);
    EXPECT_TRUE (manager->holds (processor.getBridgeWrapper()));
    EXPECT_EQ (serialOf (processor), 1234);
    // serialOf() would hide a narrower stored type behind its cast, so the 64-bit type is checked
    // on the var itself.
    EXPECT_TRUE (processor.getDwisParamsManager().getNaValue (DwisNa::connectedDeviceSerial).isInt64());
    // Attaching does not end the ticking: the timer still runs afterwards.
    EXPECT_TRUE (processor.isTimerRunning (Dwis_PluginInstance::hidTimer));
    EXPECT_EQ (processor.getNumQueuedCommands(), 0);
}

TEST_F (DialwiseHid, SeveralFreeUnitsAskForTheDeviceSelectorEverySecond)
{
    units = { FakeUnit { 11 }, FakeUnit { 22 } };
    qs::test::QuietProcessor processor;

    // Without an editor the request waits for one.
    processor.timerCallback (Dwis_PluginInstance::hidTimer);
    deliverCommands (processor);
    // The command has left the queue, since deliverCommands() waits for that, but with no listener
    // to handle it the processor holds it as pending.
    EXPECT_TRUE (processor.hasPendingCommand());
    EXPECT_EQ (processor.getBridgeWrapper(), nullptr);

    // With a menu bar listening, every tick asks again; the one wrapper built for the attempts is kept.
    DeviceSelectorListener menuBar;
    processor.addListener (&menuBar);

    for (int tick = 0; tick < 3; ++tick)
    {
        processor.timerCallback (Dwis_PluginInstance::hidTimer);
        deliverCommands (processor);
    }

    // Exactly one request for each of the three ticks; the one held from before the listener was
    // added makes no fourth.
    EXPECT_EQ (menuBar.received, 3);
    EXPECT_EQ (wrappersBuilt, 1);
    // One wrapper has been built by now, yet the getter gives null because no unit is attached to
    // it.
    EXPECT_EQ (processor.getBridgeWrapper(), nullptr);
    EXPECT_EQ (serialOf (processor), 0);

    // Units that are all busy are no reason to ask.
    for (auto& unit : mutableManager (manager).units)
        unit.status = HidDeviceInfo::busy;

    processor.timerCallback (Dwis_PluginInstance::hidTimer);
    // The queue is read without running the message loop first, because a posted command would
    // still be waiting in it.
    EXPECT_EQ (processor.getNumQueuedCommands(), 0);

    // `menuBar` is declared after the processor and so destroyed before it; it has to be
    // unregistered while it still exists.
    processor.removeListener (&menuBar);
}

TEST_F (DialwiseHid, ARememberedSerialAttachesOnlyThatUnitAndNeverAsks)
{
    units = { FakeUnit { 11 }, FakeUnit { 22 } };
    qs::test::QuietProcessor processor;
    // 33 matches neither unit. Two units are free, which without a remembered serial would ask for
    // the selector, but here the attempt just fails quietly.
    processor.getDwisParamsManager().setNaParam (nullptr, DwisNa::connectedDeviceSerial, juce::var (juce::int64 { 33 }));

    processor.timerCallback (Dwis_PluginInstance::hidTimer);
    EXPECT_EQ (processor.getBridgeWrapper(), nullptr);
    EXPECT_EQ (processor.getNumQueuedCommands(), 0);

    processor.getDwisParamsManager().setNaParam (nullptr, DwisNa::connectedDeviceSerial, juce::var (juce::int64 { 22 }));
    processor.timerCallback (Dwis_PluginInstance::hidTimer);

    ASSERT_NE (processor.getBridgeWrapper(), nullptr);
    EXPECT_EQ (manager->units[0].owner, nullptr);
    EXPECT_EQ (manager->units[1].owner, processor.getBridgeWrapper());
    // The exact list shows one call per tick: after the failed search for 33 there is no fallback
    // to some other free unit.
    EXPECT_EQ (manager->calls, (Strings { "attachBySerial 33", "attachBySerial 22" }));
    EXPECT_EQ (processor.getNumQueuedCommands(), 0);
    EXPECT_FALSE (processor.hasPendingCommand());
}

TEST_F (DialwiseHid, NothingIsTriedWhileNoUnitIsWantedOrOneIsConnected)
{
    units = { FakeUnit { 1234 } };
    qs::test::QuietProcessor processor;
    auto& params = processor.getDwisParamsManager();

    params.setNaParam (nullptr, DwisNa::shouldBeConnected, false);
    processor.timerCallback (Dwis_PluginInstance::hidTimer);
    // The timer has to keep running through a skipped attempt, so that a later tick can notice
    // when the parameters change.
    EXPECT_TRUE (processor.isTimerRunning (Dwis_PluginInstance::hidTimer));

    params.setNaParam (nullptr, DwisNa::shouldBeConnected, true);
    params.setNaParam (nullptr, DwisNa::isConnected, true);
    processor.timerCallback (Dwis_PluginInstance::hidTimer);
    EXPECT_TRUE (processor.isTimerRunning (Dwis_PluginInstance::hidTimer));

    // Other timers do nothing either.
    params.setNaParam (nullptr, DwisNa::isConnected, false);
    // With both parameters now permitting an attempt, only the timer's id holds it off.
    processor.timerCallback (1);

    EXPECT_TRUE (manager->calls.empty());
    // The conditions are checked before any wrapper is built, not just before the manager is
    // called.
    EXPECT_EQ (wrappersBuilt, 0);
    EXPECT_EQ (processor.getBridgeWrapper(), nullptr);
}

TEST_F (DialwiseHid, ReleasingGivesTheUnitBackAndTheAttemptsGoOn)
{
    units = { FakeUnit { 1234 } };
    qs::test::QuietProcessor processor;
    processor.timerCallback (Dwis_PluginInstance::hidTimer);
    ASSERT_NE (processor.getBridgeWrapper(), nullptr);

    // Stopped by hand first, so that finding the timer running below proves that
    // releaseHidDevice() started it.
    processor.stopTimer (Dwis_PluginInstance::hidTimer);
    processor.releaseHidDevice();

    EXPECT_EQ (processor.getBridgeWrapper(), nullptr);
    EXPECT_EQ (manager->units[0].owner, nullptr);
    EXPECT_EQ (manager->calls.back(), "detach");
    EXPECT_EQ (log, (Strings { "deleted 1" }));
    EXPECT_TRUE (processor.isTimerRunning (Dwis_PluginInstance::hidTimer));

    // The remembered serial brings the same unit back at the next tick.
    processor.timerCallback (Dwis_PluginInstance::hidTimer);
    EXPECT_NE (processor.getBridgeWrapper(), nullptr);
    // 1234 was never set by this test; it was stored by the first attach and survived the release.
    EXPECT_EQ (manager->calls.back(), "attachBySerial 1234");
}

TEST_F (DialwiseHid, AReplacedWrapperIsDetachedBeforeItIsDeleted)
{
    units = { FakeUnit { 1 } };
    qs::test::QuietProcessor processor;
    processor.timerCallback (Dwis_PluginInstance::hidTimer);
    ASSERT_NE (processor.getBridgeWrapper(), nullptr);

    // The first unit is still lent when another one can be attached (no serial remembered).
    mutableManager (manager).units.push_back (FakeUnit { 2 });
    // Serial 0 lifts the tie to unit 1. That unit is still lent, so unit 2 is the only free one
    // and is attached without asking. The tick gets this far because attaching alone leaves
    // isConnected unset; otherwise the attempt would be skipped.
    processor.getDwisParamsManager().setNaParam (nullptr, DwisNa::connectedDeviceSerial, juce::var (juce::int64 { 0 }));
    processor.timerCallback (Dwis_PluginInstance::hidTimer);

    ASSERT_NE (processor.getBridgeWrapper(), nullptr);
    EXPECT_EQ (manager->units[1].owner, processor.getBridgeWrapper());
    EXPECT_EQ (manager->units[0].owner, nullptr);
    EXPECT_EQ (log, (Strings { "deleted 1" })); // and not "deleted while lent 1" (checked in TearDown)
    EXPECT_EQ (serialOf (processor), 2);
}

TEST_F (DialwiseHid, ALoadedStatePausesTheBlocksAndRefreshesEverything)
{
    units = { FakeUnit { 7 } };
    qs::test::QuietProcessor processor;

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // Without a unit there is nobody to pause.
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_TRUE (log.empty());

    processor.timerCallback (Dwis_PluginInstance::hidTimer);
    ASSERT_NE (processor.getBridgeWrapper(), nullptr);

    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    const char garbage[] = "no state";
    // sizeof counts the terminating null, so 9 bytes are passed. Even data that is no state must
    // go through the whole pause and refresh round, or the blocks could stay paused.
    processor.setCurrentProgramStateInformation (garbage, static_cast<int> (sizeof (garbage)));

    // Two rounds, one per call. The order matters: pause first, refresh while paused, then resume.
    EXPECT_EQ (log, (Strings { "paused 1", "refresh 0", "paused 0", "paused 1", "refresh 0", "paused 0" }));
}

TEST_F (DialwiseHid, CommandsAndPresetsThatChangeTheStatePauseTheBlocksAndRefreshEverything)
{
    units = { FakeUnit { 7 } };
    qs::test::QuietProcessor processor;
    processor.timerCallback (Dwis_PluginInstance::hidTimer);
    ASSERT_NE (processor.getBridgeWrapper(), nullptr);

    // "paste" before any "copy" changes nothing, but the unit still gets its refresh pass.
    for (const auto* id : { "paste", "pasteToAll", "resetPreset" })
    {
        std::unique_ptr<juce::QsCommand> command = std::make_unique<juce::QsCommand> (juce::Identifier (id));
        processor.postCommand (command);
    }
    // The commands run only in the message loop, so they are delivered here, before the preset is
    // loaded directly and adds its own round.
    deliverCommands (processor);

    const auto preset = juce::File::createTempFile (".qsrp");
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    ASSERT_TRUE (preset.replaceWithData (state.getData(), state.getSize()));
    processor.loadPresetFile (preset);
    preset.deleteFile();

    const Strings round { "paused 1", "refresh 0", "paused 0" };
    Strings expected;
    // Three commands and one preset file make 4 rounds of 3 entries, 12 in all, with nothing in
    // between.
    for (int i = 0; i < 4; ++i)
        expected.insert (expected.end(), round.begin(), round.end());
    EXPECT_EQ (log, expected);
}

TEST_F (DialwiseHid, TheLastProcessorReleasesItsUnitAndDeletesTheManager)
{
    units = { FakeUnit { 5 }, FakeUnit { 6 } };
    {
        qs::test::QuietProcessor first;
        // Each processor gets its own serial, because with two free units and none remembered the
        // first would ask for the selector instead of attaching.
        first.getDwisParamsManager().setNaParam (nullptr, DwisNa::connectedDeviceSerial, juce::var (juce::int64 { 5 }));
        first.timerCallback (Dwis_PluginInstance::hidTimer);

        {
            qs::test::QuietProcessor second;
            second.getDwisParamsManager().setNaParam (nullptr, DwisNa::connectedDeviceSerial, juce::var (juce::int64 { 6 }));
            second.timerCallback (Dwis_PluginInstance::hidTimer);
            EXPECT_EQ (HidManagerHolder::getProcessorCount(), 2);
            EXPECT_NE (second.getBridgeWrapper(), nullptr);
        }

        // The inner processor has gone and given back unit 6, but the manager is shared and stays
        // as long as `first` exists.
        EXPECT_FALSE (managerDeleted);
        EXPECT_EQ (manager->units[1].owner, nullptr);
        EXPECT_NE (manager->units[0].owner, nullptr);
    }

    EXPECT_TRUE (managerDeleted);
    // Wrapper 2 belongs to the inner processor, which is destroyed first, hence the descending
    // numbers.
    EXPECT_EQ (log, (Strings { "deleted 2", "deleted 1" }));
}

// A plain TEST, so no factory is installed and there is no manager to ask. The tick must cope with
// that and keep the timer running, and the processor is counted by the holder all the same.
TEST (DialwiseHidSeam, WithoutAManagerTheProcessorRetriesEverySecond)
{
    qs::test::QuietProcessor processor;

    processor.timerCallback (Dwis_PluginInstance::hidTimer);

    EXPECT_EQ (processor.getBridgeWrapper(), nullptr);
    EXPECT_TRUE (processor.isTimerRunning (Dwis_PluginInstance::hidTimer));
    EXPECT_EQ (HidManagerHolder::getProcessorCount(), 1);
}
