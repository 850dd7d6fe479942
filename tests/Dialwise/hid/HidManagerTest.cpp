#include "Dialwise/hid/HidManager.h"
#include "tests/Dialwise/hid/HidThreadStandIn.h"
#include "tests/Dialwise/hid/SimulatedHidUnit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{

using Unit = qs::test::SimulatedHidUnit;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t vendor = 0x04D8;
constexpr std::uint16_t product = 0xF0A0;

/** The transport as a device manager derives it, with the device-list callback counted. */
class TestTransport final : public juce::HidManager
{
public:
    // Both report lengths are 65 bytes: one report-id byte and 64 bytes of payload.
    TestTransport (qs::test::SimulatedHidBus& bus, const qs::platform::EngineClock& clock)
        : juce::HidManager ({ "Test Hid Thread", vendor, product, 65, 65 }, bus.makeBackend(), clock)
    {
        setDeviceListCallback ([this] { ++deviceListCallbacks; });
    }

    // Stops the HID thread while the derived object is still whole; by the time the base
    // destructor runs, the derived part is gone.
    ~TestTransport() override { stopHidThread(); }

    // The lock covers the lookup only. The raw pointer is good for as long as the device lives,
    // and a removed device is deleted by a later HID pass. An index past the end gives null.
    juce::HidDevice* device (std::size_t index) const
    {
        const juce::ScopedLock sl (getDeviceLock());
        return index < getDevices().size() ? getDevices()[index].get() : nullptr;
    }

    std::size_t numDevices() const
    {
        const juce::ScopedLock sl (getDeviceLock());
        return getDevices().size();
    }

    int deviceListCallbacks = 0;
};

/** Records what a device tells it and answers with what a test gives it. */
class RecordingListener final : public juce::HidDevice::Listener
{
public:
    // The data comes without the report-id byte. With no replyWith set, the reply stays untouched,
    // and the transport then writes nothing.
    void reportReceived (const juce::uint8* data, int length, juce::HidDevice::Reply& reply) override
    {
        reports.emplace_back (data, data + length);

        if (replyWith != nullptr)
            replyWith (reply);
    }

    void connectionChanged (bool connected) override { connections.push_back (connected); }

    std::vector<Bytes> reports;
    std::vector<bool> connections;
    std::function<void (juce::HidDevice::Reply&)> replyWith;
};

Unit::Identity unitIdentity (std::uint32_t serial = 1)
{
    Unit::Identity identity;
    identity.serial = serial;
    return identity;
}

class HidTransport : public ::testing::Test
{
protected:
    /** One pass on the stand-in HID thread, 11 ms of the clock after the previous one. */
    void pass()
    {
        // 11 ms is just over the 10 ms that must lie between open attempts, so each pass() is free
        // to try again.
        clock.advance (0.011);
        hidThread.run ([this] { transport->runPass (0); });
    }

    // Adds the listener and requests the open under one hold of the device lock, so a pass that
    // takes the lock cannot find the request without its listener. device() takes the same lock
    // again, which works because JUCE's CriticalSection is re-entrant. A failed ASSERT leaves this
    // helper only, not the calling test.
    void requestOpen (std::size_t index, RecordingListener& listener)
    {
        const juce::ScopedLock sl (transport->getDeviceLock());
        auto* device = transport->device (index);
        ASSERT_NE (device, nullptr);
        device->addListener (&listener);
        device->exchangeState (juce::HidDevice::openRequested);
    }

    // Construction enumerates the bus once, so units plugged before this call are listed at once;
    // later ones appear only after the message loop has run.
    void makeTransport() { transport = std::make_unique<TestTransport> (bus, clock); }

    qs::test::SimulatedHidBus bus;
    qs::platform::ManualEngineClock clock;
    qs::test::HidThreadStandIn hidThread;

    // Declared before the transport, which tells them when it closes their devices.
    RecordingListener listener, other;
    std::unique_ptr<TestTransport> transport;
};

} // namespace

TEST_F (HidTransport, OnlyUnitsWithTheProductsIdsAreListedAndOpened)
{
    auto otherVendor = unitIdentity();
    // Each foreign unit differs in a single id, so a filter that compared only the vendor or only
    // the product would let one of them through.
    otherVendor.vendorId = 0x1234;
    auto otherProduct = unitIdentity();
    otherProduct.productId = 0xF0A1;

    const auto foreign1 = bus.plug (otherVendor);
    const auto unit = bus.plug (unitIdentity());
    const auto foreign2 = bus.plug (otherProduct);
    makeTransport();

    ASSERT_EQ (transport->numDevices(), 1u);
    EXPECT_EQ (transport->device (0)->getPath(), unit->getPath());
    EXPECT_EQ (transport->device (0)->getState(), juce::HidDevice::closed);
    // The serial stays -1 until setSerial() is called; listing a device does not read it.
    EXPECT_EQ (transport->device (0)->getSerial(), -1);

    requestOpen (0, listener);
    pass();

    EXPECT_EQ (transport->device (0)->getState(), juce::HidDevice::open);
    EXPECT_EQ (listener.connections, std::vector<bool> { true });
    EXPECT_EQ (unit->getOpenCount(), 1);
    EXPECT_EQ (foreign1->getOpenCount(), 0);
    EXPECT_EQ (foreign2->getOpenCount(), 0);
}

TEST_F (HidTransport, ABurstOfDeviceChangesGivesOneRescan)
{
    makeTransport();
    // This one enumeration is the constructor's, so the burst below may raise the count to 2 and
    // no further.
    ASSERT_EQ (bus.getEnumerationCount(), 1);

    // Three arrivals before the message loop runs, as a hub with three units would report them.
    for (int i = 0; i < 3; ++i)
        bus.plug (unitIdentity (static_cast<std::uint32_t> (i)));

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return transport->deviceListCallbacks > 0; }));
    // Drains what is still queued after the first callback, so that a second rescan would show up
    // in the counts.
    qs::test::pumpPendingMessages();

    EXPECT_EQ (bus.getEnumerationCount(), 2);
    EXPECT_EQ (transport->numDevices(), 3u);
    EXPECT_EQ (transport->deviceListCallbacks, 1);

    // A rescan that finds the same paths changes nothing.
    transport->rescanDevices (true);
    EXPECT_EQ (transport->numDevices(), 3u);
}

TEST_F (HidTransport, AFailedOpenIsRetriedOnLaterPassesOnly)
{
    const auto unit = bus.plug (unitIdentity());
    makeTransport();
    unit->failNextOpens (2);

    // Trace of the two failures: the first pass() uses one, the pass without a clock advance uses
    // none, the second pass() uses the other, and the third opens the unit. If the early pass
    // tried to open, the unit would be open one step too soon.
    requestOpen (0, listener);

    pass();
    EXPECT_EQ (transport->device (0)->getState(), juce::HidDevice::openRequested);

    // Passes closer together than 10 ms do not open.
    hidThread.run ([this] { transport->runPass (0); });
    pass();
    EXPECT_EQ (transport->device (0)->getState(), juce::HidDevice::openRequested);
    EXPECT_TRUE (listener.connections.empty());

    pass();
    EXPECT_EQ (transport->device (0)->getState(), juce::HidDevice::open);
    EXPECT_EQ (listener.connections, std::vector<bool> { true });
    // Failed attempts are not counted; only the open that succeeded is.
    EXPECT_EQ (unit->getOpenCount(), 1);
}

TEST_F (HidTransport, AReplyIsWrittenAsAFullReportBehindAZeroReportId)
{
    const auto unit = bus.plug (unitIdentity());
    makeTransport();

    auto& first = listener;
    auto& second = other;
    requestOpen (0, first);
    // The second request comes before any pass, so one open serves both listeners.
    requestOpen (0, second);
    pass();

    Bytes reply (64);
    // Bytes 1 to 64 all differ, so a shifted or swapped byte would fail the comparison further
    // down.
    std::iota (reply.begin(), reply.end(), std::uint8_t (1));

    // Both listeners fill the same Reply in the order they were added, so the second can overrule
    // the first: a length of 64 followed by -1 writes nothing. Any positive length gives a full
    // 65-byte report, whether it was 1 or 5000.
    struct Case
    {
        const char* what;
        std::function<void (juce::HidDevice::Reply&)> firstReplies, secondReplies;
        int expectedWrittenLength; // 0: nothing written
    };

    const auto fullReply = [&reply] (juce::HidDevice::Reply& r)
    {
        std::copy (reply.begin(), reply.end(), r.data);
        r.length = 64;
    };

    const std::vector<Case> cases {
        { "a 64-byte reply", fullReply, nullptr, 65 },
        { "no reply", nullptr, nullptr, 0 },
        { "a length of 0", [] (auto& r) { r.length = 0; }, nullptr, 0 },
        { "the last length wins", fullReply, [] (auto& r) { r.length = -1; }, 0 },
        { "a shorter reply is padded", [] (auto& r) { r.data[0] = 0xAB; r.length = 1; }, nullptr, 65 },
        { "a length past the buffer is cut", [] (auto& r) { r.length = 5000; }, nullptr, 65 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        first.replyWith = c.firstReplies;
        second.replyWith = c.secondReplies;

        ASSERT_TRUE (unit->sendStatusReport());
        pass();

        // Both listeners see the report, without its report-id byte.
        ASSERT_FALSE (first.reports.empty());
        EXPECT_EQ (first.reports.back().size(), 64u);
        EXPECT_EQ (first.reports.back()[0], 0xC0);
        EXPECT_EQ (second.reports.size(), first.reports.size());

        // Taking the writes also empties the unit's record, so the next case counts only its own.
        const auto written = unit->takeWritten();

        if (c.expectedWrittenLength == 0)
        {
            EXPECT_TRUE (written.empty());
            continue;
        }

        ASSERT_EQ (written.size(), 1u);
        EXPECT_EQ (written[0].framed.size(), static_cast<std::size_t> (c.expectedWrittenLength));
        EXPECT_EQ (written[0].framed[0], 0x00);
    }

    // The 64-byte reply went out byte for byte; the padded one carries zeros after its byte.
    first.replyWith = fullReply;
    // The last case left the second listener without a reply function, so the first listener's
    // length stands.
    ASSERT_TRUE (unit->sendStatusReport());
    pass();
    const auto whole = unit->getWritten().at (0).framed;
    EXPECT_EQ (Bytes (whole.begin() + 1, whole.end()), reply);

    first.replyWith = [] (auto& r) { r.data[0] = 0xAB; r.length = 1; };
    // Removes the full reply written just before; otherwise at (0) below would still find that
    // one.
    unit->takeWritten();
    ASSERT_TRUE (unit->sendStatusReport());
    pass();
    const auto padded = unit->getWritten().at (0).framed;
    EXPECT_EQ (padded[1], 0xAB);
    EXPECT_TRUE (std::all_of (padded.begin() + 2, padded.end(), [] (std::uint8_t b) { return b == 0; }));
}

TEST_F (HidTransport, ShortAndFailedReadsAreNotDeliveredAndFailedWritesAreDropped)
{
    const auto unit = bus.plug (unitIdentity());
    makeTransport();

    listener.replyWith = [] (auto& r) { r.length = 64; };
    requestOpen (0, listener);
    pass();

    // All three reports are queued before one pass. The 30-byte and the 1-byte report are skipped,
    // and the pass goes on to deliver the complete one behind them.
    ASSERT_TRUE (unit->sendRawReport (Bytes (30, 0xC0)));
    ASSERT_TRUE (unit->sendRawReport (Bytes (1, 0x00)));
    ASSERT_TRUE (unit->sendStatusReport());
    pass();

    ASSERT_EQ (listener.reports.size(), 1u);
    EXPECT_EQ (listener.reports[0].size(), 64u);
    EXPECT_EQ (unit->takeWritten().size(), 1u);

    // A reply that cannot be written is dropped; the next report is answered again.
    unit->failNextWrites (1);
    ASSERT_TRUE (unit->sendStatusReport());
    ASSERT_TRUE (unit->sendStatusReport());
    pass();
    // One report from before plus these two makes 3: a failed write loses only its own reply, not
    // the report or the connection.
    EXPECT_EQ (listener.reports.size(), 3u);
    EXPECT_EQ (unit->takeWritten().size(), 1u);

    // After a failed read the unit is not read again until it is closed or removed.
    unit->failNextRead();
    ASSERT_TRUE (unit->sendStatusReport());
    pass();
    ASSERT_TRUE (unit->sendStatusReport());
    pass();

    // The count is still 3: neither the report waiting at the failed read nor the one sent
    // afterwards was delivered.
    EXPECT_EQ (listener.reports.size(), 3u);
    EXPECT_TRUE (unit->getWritten().empty());
}

TEST_F (HidTransport, AUnitWithOtherReportLengthsIsRefusedForGood)
{
    // Lengths come from the device; a report that does not fit the unit's 65 bytes would be read or
    // written out of bounds.
    const std::vector<std::pair<int, int>> lengths { { 9, 65 }, { 65, 9 }, { 65, 1 }, { 1025, 65 }, { 65, 66 } };

    // In each pair one length is 65 and the other is wrong, either too short or too long, so both
    // directions are checked on their own.
    for (const auto& [input, output] : lengths)
    {
        SCOPED_TRACE (std::to_string (input) + "/" + std::to_string (output));
        auto identity = unitIdentity();
        identity.inputReportLength = input;
        identity.outputReportLength = output;
        const auto unit = bus.plug (identity);
        makeTransport();

        listener.connections.clear();
        requestOpen (0, listener);
        pass();
        pass();

        // A count of 1 after two passes shows that the unit was opened once, found unfit and
        // closed, and that the second pass did not try again.
        EXPECT_EQ (unit->getOpenCount(), 1);
        EXPECT_FALSE (unit->isOpen());
        EXPECT_TRUE (listener.connections.empty());
        // The state stays openRequested after a refusal, so it does not by itself mean that
        // another attempt will follow.
        EXPECT_EQ (transport->device (0)->getState(), juce::HidDevice::openRequested);

        // The transport and the unit both go before the next round; a unit left on the bus would
        // be listed by the next transport too, and index 0 could then be the wrong one.
        transport.reset();
        bus.unplug (unit->getPath());
    }
}

TEST_F (HidTransport, UnpluggingRemovesTheDeviceAndReplugGivesANewOne)
{
    const auto unit = bus.plug (unitIdentity (42));
    makeTransport();

    requestOpen (0, listener);
    pass();
    // A serial set by hand makes the -1 after the replug proof that nothing was carried over.
    transport->device (0)->setSerial (42);

    bus.unplug (unit->getPath());
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return transport->numDevices() == 0; }));
    // The listener hears of the loss as soon as the device leaves the list, before the next HID
    // pass runs.
    EXPECT_EQ (listener.connections, (std::vector<bool> { true, false }));

    // The removed device is closed and deleted by the HID thread.
    pass();
    EXPECT_FALSE (unit->isOpen());

    // The path and identity are the same as before, so a device wrongly kept by path would show
    // its old state, serial or listeners.
    bus.plug (std::make_shared<Unit> (unit->getPath(), unit->getIdentity()));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return transport->numDevices() == 1; }));
    EXPECT_EQ (transport->device (0)->getState(), juce::HidDevice::closed);
    EXPECT_EQ (transport->device (0)->getSerial(), -1);
    // Listeners do not move to the new device; whoever wants its reports must register again.
    EXPECT_TRUE (transport->device (0)->getListeners().empty());
}

TEST_F (HidTransport, ClosingAndDestructionCloseOpenUnits)
{
    const auto first = bus.plug (unitIdentity (1));
    const auto second = bus.plug (unitIdentity (2));
    makeTransport();

    auto& a = listener;
    auto& b = other;
    // Devices are listed in the order they were plugged, so index 0 is the first unit and index 1
    // the second.
    requestOpen (0, a);
    requestOpen (1, b);
    pass();
    ASSERT_TRUE (first->isOpen() && second->isOpen());

    // Like an open, a close is only a request until the next pass carries it out.
    transport->device (0)->exchangeState (juce::HidDevice::closeRequested);
    pass();
    EXPECT_FALSE (first->isOpen());
    EXPECT_EQ (transport->device (0)->getState(), juce::HidDevice::closed);
    EXPECT_EQ (a.connections, (std::vector<bool> { true, false }));

    // No pass follows here: destroying the transport must itself close the unit that is still open
    // and tell its listener.
    transport.reset();
    EXPECT_FALSE (second->isOpen());
    EXPECT_EQ (b.connections, (std::vector<bool> { true, false }));
}
