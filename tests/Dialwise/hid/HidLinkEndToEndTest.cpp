#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/hid/Dwis_HidDeviceManager.h"
#include "Dialwise/hid/HidManagerHolder.h"
#include "Dialwise/hid/QsdwUnitBridgeWrapper.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/Dialwise/hid/HidThreadStandIn.h"
#include "tests/Dialwise/hid/SimulatedHidUnit.h"
#include "tests/Dialwise/hid/TestLinkParts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

using Unit = qs::test::SimulatedHidUnit;
using ScreenType = juce::qs::dsp_meter::ScreenType;

/** The real manager and wrappers over a simulated bus; the test runs the HID thread's passes on a
    stand-in thread with a manual clock, 60 status reports per simulated second. */
class HidLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HidManagerHolder::setManagerFactory ([this]
        {
            return std::make_unique<Dwis_HidDeviceManager> (bus.makeBackend(), clock, false);
        });

        QsdwHidBridgeWrapper::setFactory ([this] (Dwis_PluginInstance& processor) -> std::unique_ptr<QsdwHidBridgeWrapper>
        {
            return std::make_unique<QsdwUnitBridgeWrapper> (processor, clock, qs::test::makeTestLinkParts (processor));
        });
    }

    void TearDown() override
    {
        HidManagerHolder::setManagerFactory ({});
        QsdwHidBridgeWrapper::setFactory ({});
        EXPECT_FALSE (HidManagerHolder::exists());
    }

    static Dwis_HidDeviceManager& manager()
    {
        auto* m = dynamic_cast<Dwis_HidDeviceManager*> (HidManagerHolder::getManager());
        jassert (m != nullptr);
        return *m;
    }

    /** One frame of the unit: every open unit sends a status report, the HID thread answers, the
        message thread catches up. */
    void frame()
    {
        clock.advance (1.0 / 60.0);

        for (auto& unit : units)
            unit->sendStatusReport();

        hidThread.run ([] { manager().runPass (0); });
        qs::test::pumpPendingMessages();
    }

    /** Runs frames, with the processors' attach attempt once a simulated second, until `condition`
        holds. The device list follows a plugged unit after a debounce on a real timer, so no count of
        frames stands for the time it takes: the wall-clock cap only bounds a failing test. */
    bool runUntil (const std::function<bool()>& condition, std::vector<Dwis_PluginInstance*> processors)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + qs::test::failingWaitMs;

        for (int i = 0; ! condition(); ++i)
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return condition();

            if (i % 60 == 0)
                for (auto* p : processors)
                    p->timerCallback (Dwis_PluginInstance::hidTimer);

            frame();
        }

        return true;
    }

    qs::test::SimulatedHidBus bus;
    qs::platform::ManualEngineClock clock;
    qs::test::HidThreadStandIn hidThread;
    std::vector<std::shared_ptr<Unit>> units;
};

std::vector<int> blockIds (const std::vector<Unit::WrittenReport>& written)
{
    std::vector<int> ids;

    for (const auto& w : written)
        ids.push_back (w.blockId);

    return ids;
}

} // namespace

TEST_F (HidLink, APluggedUnitGetsTheRefreshPassThenTheBlocksOfTheScreenShown)
{
    units.push_back (bus.plug (Unit::Identity::withSerial (0x00C0FFEE)));
    qs::test::QuietProcessor processor;
    processor.stopTimer (Dwis_PluginInstance::hidTimer); // the test runs the attempts in simulated time
    processor.prepareToPlay (48000.0, 512);

    const auto connected = [&] { return static_cast<bool> (processor.getDwisParamsManager().getNaValue (DwisNa::isConnected)); };
    ASSERT_TRUE (runUntil (connected, { &processor }));

    // The probe read the serial, the processor attached the unit and remembered it.
    EXPECT_EQ (static_cast<juce::int64> (processor.getDwisParamsManager().getNaValue (DwisNa::connectedDeviceSerial)), 0x00C0FFEE);
    ASSERT_NE (processor.getBridgeWrapper(), nullptr);

    const std::vector<int> refreshPass { 0xC5, 0xC6, 0xC7, 0xC8, 0xD4, 0xD5, 0xCB, 0xCC, 0xC9, 0xCA };
    const auto received = [&] (const std::vector<int>& ids)
    {
        const auto sent = blockIds (units[0]->getWritten());
        return std::search (sent.begin(), sent.end(), ids.begin(), ids.end()) != sent.end();
    };

    ASSERT_TRUE (runUntil ([&] { return received (refreshPass); }, { &processor }));
    EXPECT_EQ (blockIds (units[0]->getWritten())[0], 0xC0); // the unit learnt the host's state first

    // The K-meter screen: the unit is told, then it gets the configuration and the bars.
    processor.getDwisParamsManager().setNaParam (nullptr, DwisNa::screenTypeLeft, ScreenType::kMeter);
    units[0]->takeWritten();

    const auto kmtrBlocks = [&]
    {
        const auto sent = blockIds (units[0]->getWritten());
        return std::count (sent.begin(), sent.end(), 0xC4) >= 5;
    };

    ASSERT_TRUE (runUntil (kmtrBlocks, { &processor }));
    EXPECT_EQ (units[0]->getStateBytes()[0], ScreenType::kMeter);

    const auto sent = blockIds (units[0]->getWritten());
    const auto firstConfig = std::find (sent.begin(), sent.end(), 0xC3);
    ASSERT_NE (firstConfig, sent.end());
    EXPECT_LT (firstConfig, std::find (sent.begin(), sent.end(), 0xC4));

    // The bars carry the values the K-meter bridge published from the HID thread.
    const auto written = units[0]->getWritten();
    const auto lastBars = std::find_if (written.rbegin(), written.rend(), [] (const auto& w) { return w.blockId == 0xC4; });
    EXPECT_GT (lastBars->payload.at (0), 1);
}

TEST_F (HidLink, TwoFreeUnitsAskForTheDeviceSelectorAndARememberedSerialPicksOne)
{
    units.push_back (bus.plug (Unit::Identity::withSerial (11)));
    units.push_back (bus.plug (Unit::Identity::withSerial (22)));

    qs::test::QuietProcessor first, second;

    for (auto* p : { &first, &second })
        p->stopTimer (Dwis_PluginInstance::hidTimer);

    const auto probed = [&]
    {
        const auto list = manager().getDeviceList();
        return list.size() == 2 && list[0].serial > 0 && list[1].serial > 0
            && list[0].status == HidDeviceInfo::available && list[1].status == HidDeviceInfo::available;
    };

    ASSERT_TRUE (runUntil (probed, {}));

    // Neither is lent by a plain attach; each attempt asks for the selector.
    first.timerCallback (Dwis_PluginInstance::hidTimer);
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return first.getNumQueuedCommands() == 0; }));
    EXPECT_TRUE (first.hasPendingCommand());
    EXPECT_EQ (first.getBridgeWrapper(), nullptr);

    // A remembered serial attaches that unit; another instance that remembers it too gets nothing.
    first.getDwisParamsManager().setNaParam (nullptr, DwisNa::connectedDeviceSerial, juce::var (juce::int64 { 22 }));
    second.getDwisParamsManager().setNaParam (nullptr, DwisNa::connectedDeviceSerial, juce::var (juce::int64 { 22 }));
    first.timerCallback (Dwis_PluginInstance::hidTimer);
    second.timerCallback (Dwis_PluginInstance::hidTimer);

    EXPECT_NE (first.getBridgeWrapper(), nullptr);
    EXPECT_EQ (second.getBridgeWrapper(), nullptr);
    EXPECT_EQ (manager().getDeviceList()[1].owner, first.getBridgeWrapper());
    EXPECT_EQ (second.getNumQueuedCommands(), 0);

    // The second one, told to take any unit, takes the one left.
    second.getDwisParamsManager().setNaParam (nullptr, DwisNa::connectedDeviceSerial, juce::var (juce::int64 { 0 }));
    second.timerCallback (Dwis_PluginInstance::hidTimer);
    EXPECT_EQ (manager().getDeviceList()[0].owner, second.getBridgeWrapper());
    EXPECT_EQ (static_cast<juce::int64> (second.getDwisParamsManager().getNaValue (DwisNa::connectedDeviceSerial)), 11);
}

TEST_F (HidLink, TheLastProcessorClosesTheUnitsAndDeletesTheManager)
{
    units.push_back (bus.plug (Unit::Identity::withSerial (5)));

    {
        auto first = std::make_unique<qs::test::QuietProcessor>();
        first->stopTimer (Dwis_PluginInstance::hidTimer);
        first->prepareToPlay (48000.0, 512);

        const auto connected = [&] { return static_cast<bool> (first->getDwisParamsManager().getNaValue (DwisNa::isConnected)); };
        ASSERT_TRUE (runUntil (connected, { first.get() }));
        ASSERT_TRUE (units[0]->isOpen());

        qs::test::QuietProcessor second;
        EXPECT_EQ (HidManagerHolder::getProcessorCount(), 2);

        // The first one goes: it gives its unit back, the manager stays for the second.
        first.reset();
        EXPECT_TRUE (HidManagerHolder::exists());
        EXPECT_EQ (manager().getDeviceList()[0].owner, nullptr);
        frame();
        EXPECT_FALSE (units[0]->isOpen());
    }

    EXPECT_FALSE (HidManagerHolder::exists());
}
