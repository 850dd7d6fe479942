/*
 * Runs the HID device manager against simulated units, from plugging one in through the probe for
 * its serial to lending it to a wrapper and taking it back. Attach and detach change the device
 * list at once, but units open and close in a later pass, so the tests alternate manager calls
 * with pass(). Plugging and unplugging reach the list through the message loop and need pumping
 * instead. A test plugs its units, calls makeManager() and, if it wants to lend them, completes
 * the probes first, because a unit is free only once its probe has ended.
 */
#include "Dialwise/hid/Dwis_HidDeviceManager.h"
#include "Dialwise/hid/QsdwHidBridgeWrapper.h"
#include "tests/Dialwise/hid/HidThreadStandIn.h"
#include "tests/Dialwise/hid/SimulatedHidUnit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

using Unit = qs::test::SimulatedHidUnit;

/** A wrapper that records what the manager and the unit tell it. */
class RecordingWrapper final : public QsdwHidBridgeWrapper
{
public:
    void reportReceived (const juce::uint8*, int, juce::HidDevice::Reply&) override { ++reports; }
    void connectionChanged (bool connected) override { connections.push_back (connected); }
    void setBlocksPaused (bool) override {}
    void setRefreshPassComplete (bool) override {}

    int reports = 0;
    // Kept in order and with repeats, so that an open followed by a close, { true, false }, can be
    // told from a lone false.
    std::vector<bool> connections;
};

class ListCounter final : public Dwis_HidManager::ConnectionListListener
{
public:
    void connectionListChanged() override { ++calls; }
    int calls = 0;
};

class DeviceManager : public ::testing::Test
{
protected:
    void makeManager()
    {
        manager = std::make_unique<Dwis_HidDeviceManager> (bus.makeBackend(), clock, false);
        manager->addListener (&listCounter);
        // Units must be plugged before this call: the wait ends when the list has as many rows as
        // `units`, which with no units is at once.
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return manager->getDeviceList().size() == units.size(); }));
    }

    void pass()
    {
        // Time moves on by 11 ms for each pass and does not advance otherwise.
        clock.advance (0.011);
        hidThread.run ([this] { manager->runPass (0); });
    }

    /** Lets every plugged unit answer its probe: passes until no unit is busy or probing. */
    void completeProbes()
    {
        // The number of passes is fixed by the number of units: 6 for one, 10 for two. That leaves
        // room for the units to be probed in turn and for a few failed opens.
        for (int i = 0; i < 4 * static_cast<int> (units.size()) + 2; ++i)
        {
            // Every unit reports before each pass, whichever is being probed, so the result of
            // sending is ignored.
            for (auto& unit : units)
                unit->sendStatusReport();

            pass();
        }

        qs::test::pumpPendingMessages();
    }

    HidDeviceInfo row (std::size_t index) const { return manager->getDeviceList().at (index); }

    qs::test::SimulatedHidBus bus;
    qs::platform::ManualEngineClock clock;
    qs::test::HidThreadStandIn hidThread;
    std::vector<std::shared_ptr<Unit>> units;
    ListCounter listCounter;
    RecordingWrapper first, second, third;
    // Declared last and so destroyed first, while the listener, the wrappers, the clock and the
    // bus it was given still exist.
    std::unique_ptr<Dwis_HidDeviceManager> manager;
};

} // namespace

TEST_F (DeviceManager, TheSerialIsReadFromTheFirstStatusReport)
{
    units.push_back (bus.plug (Unit::Identity::withSerial (0x12345678)));
    makeManager();

    // The probe opens the unit and waits for a status report; another report does not end it.
    EXPECT_EQ (row (0).status, HidDeviceInfo::busy);
    // The manager itself is the owner during a probe, which marks the unit as taken although no
    // wrapper holds it.
    EXPECT_EQ (row (0).owner, manager.get());
    pass();
    EXPECT_EQ (row (0).status, HidDeviceInfo::open);

    std::vector<std::uint8_t> other (65, 0);
    other[1] = 0xC4;
    ASSERT_TRUE (units[0]->sendRawReport (other));
    pass();
    // A serial of -1 means that none has been read yet.
    EXPECT_EQ (row (0).serial, -1);
    EXPECT_EQ (row (0).owner, manager.get());

    ASSERT_TRUE (units[0]->sendStatusReport());
    pass();
    // 305419896 is 0x12345678 in decimal. The serial is known in this pass, but the unit is closed
    // and freed in the next.
    EXPECT_EQ (row (0).serial, 305419896);

    // It closes the unit again and leaves it free; the manager never answers.
    pass();
    EXPECT_FALSE (units[0]->isOpen());
    EXPECT_TRUE (units[0]->getWritten().empty());
    EXPECT_EQ (row (0).status, HidDeviceInfo::available);
    EXPECT_EQ (row (0).owner, nullptr);

    qs::test::pumpPendingMessages();
    EXPECT_GT (listCounter.calls, 0);

    juce::int64 serial = 0;
    ASSERT_TRUE (manager->attachProcessor (first, serial));
    EXPECT_EQ (serial, 305419896);
}

TEST_F (DeviceManager, UnitsAreProbedOneAtATimeAndAFailingOpenIsRetried)
{
    units.push_back (bus.plug (Unit::Identity::withSerial (1)));
    units.push_back (bus.plug (Unit::Identity::withSerial (2)));
    units[0]->failNextOpens (3);
    makeManager();

    pass();
    EXPECT_EQ (units[0]->getOpenCount(), 0);
    // The failed open of the first unit does not move the probe on to the second, which waits its
    // turn.
    EXPECT_EQ (units[1]->getOpenCount(), 0);

    completeProbes();
    EXPECT_EQ (row (0).serial, 1);
    EXPECT_EQ (row (1).serial, 2);
    // The count ends at 1 after three failures, so it covers successful opens only.
    EXPECT_EQ (units[0]->getOpenCount(), 1);
    EXPECT_EQ (units[1]->getOpenCount(), 1);
}

TEST_F (DeviceManager, LendsTheOneFreeUnitAndNeverOneThatIsLent)
{
    units.push_back (bus.plug (Unit::Identity::withSerial (11)));
    units.push_back (bus.plug (Unit::Identity::withSerial (22)));
    makeManager();
    completeProbes();

    // Two free units: the plain attach refuses; both are listed as available.
    juce::int64 serial = 0;
    // The plain attach names no unit, so it succeeds only when exactly one is free; with two the
    // caller has to choose by serial.
    EXPECT_FALSE (manager->attachProcessor (first, serial));
    EXPECT_EQ (row (0).status, HidDeviceInfo::available);
    EXPECT_EQ (row (1).status, HidDeviceInfo::available);

    ASSERT_TRUE (manager->attachProcessorBySerial (first, 22));
    EXPECT_EQ (row (1).owner, &first);
    // Refused for two different reasons: 22 is already lent to the first wrapper, and no plugged
    // unit has the serial 33.
    EXPECT_FALSE (manager->attachProcessorBySerial (second, 22));
    EXPECT_FALSE (manager->attachProcessorBySerial (second, 33));

    // Now one unit is free: the plain attach takes it.
    ASSERT_TRUE (manager->attachProcessor (second, serial));
    EXPECT_EQ (serial, 11);
    EXPECT_EQ (row (0).owner, &second);
    EXPECT_FALSE (manager->attachProcessor (third, serial));

    // The lent units open for their wrappers, which receive the reports.
    pass();
    EXPECT_EQ (first.connections, std::vector<bool> { true });
    ASSERT_TRUE (units[1]->sendStatusReport());
    pass();
    EXPECT_EQ (first.reports, 1);
    // The report came from unit 22, so it goes to the wrapper holding that unit and not to the
    // holder of unit 11.
    EXPECT_EQ (second.reports, 0);
}

TEST_F (DeviceManager, DetachClosesTheUnitOrWithdrawsAPendingOpen)
{
    units.push_back (bus.plug (Unit::Identity::withSerial (5)));
    makeManager();
    completeProbes();

    juce::int64 serial = 0;
    ASSERT_TRUE (manager->attachProcessor (first, serial));
    pass();
    ASSERT_TRUE (units[0]->isOpen());

    manager->detachProcessor (first);
    // The wrapper hears of the disconnection within the detach call, before the unit is closed.
    // The row loses its owner at once but stays busy until the next pass has closed the unit, so
    // it cannot be lent in between.
    EXPECT_EQ (first.connections, (std::vector<bool> { true, false }));
    EXPECT_EQ (row (0).owner, nullptr);
    EXPECT_EQ (row (0).status, HidDeviceInfo::busy);
    pass();
    EXPECT_FALSE (units[0]->isOpen());
    EXPECT_EQ (row (0).status, HidDeviceInfo::available);

    // Given back before the HID thread opened it: the open is withdrawn and the unit is free at once.
    ASSERT_TRUE (manager->attachProcessor (second, serial));
    manager->detachProcessor (second);
    EXPECT_EQ (row (0).status, HidDeviceInfo::available);
    pass();
    EXPECT_FALSE (units[0]->isOpen());
    // A withdrawn open still reports false, with no true before it, so a wrapper must accept a
    // disconnection without an earlier connection.
    EXPECT_EQ (second.connections, std::vector<bool> { false });

    // A wrapper that holds nothing is ignored.
    manager->detachProcessor (third);
    EXPECT_TRUE (third.connections.empty());
}

TEST_F (DeviceManager, UnpluggingALentUnitTellsItsWrapperAndDropsTheEntry)
{
    units.push_back (bus.plug (Unit::Identity::withSerial (5)));
    makeManager();
    completeProbes();

    juce::int64 serial = 0;
    ASSERT_TRUE (manager->attachProcessor (first, serial));
    pass();
    const auto callsBefore = listCounter.calls;

    bus.unplug (units[0]->getPath());
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return manager->getDeviceList().empty(); }));
    // The wrapper is told without having called detach, and it gets the same false as after a
    // detach.
    EXPECT_EQ (first.connections, (std::vector<bool> { true, false }));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return listCounter.calls > callsBefore; }));

    // Back in: probed anew, then free again.
    units[0] = bus.plug (Unit::Identity::withSerial (5));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return manager->getDeviceList().size() == 1; }));
    // The serial is not remembered from before the unplugging, even though the same one comes
    // back; it is unknown until the new probe reads it.
    EXPECT_EQ (row (0).serial, -1);
    completeProbes();
    EXPECT_EQ (row (0).serial, 5);
    EXPECT_EQ (row (0).status, HidDeviceInfo::available);
}
