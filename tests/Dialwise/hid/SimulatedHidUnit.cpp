/*
 * Plays the HID device layer in memory, so that a transport can run without hardware. The backend
 * lists and opens the units of a bus, and an open connection passes reads and writes to its unit.
 * The unit hands out reports the test has queued, and logs, adopts and displays what the host
 * writes. The bus and each unit have their own mutex; the bus calls into units while it holds its
 * own, and units do not call the bus, so the lock order is bus first, then unit. Queuing a report
 * does not wake a waiting host: notifyInput() has to follow.
 */
#include "tests/Dialwise/hid/SimulatedHidUnit.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace qs::test
{

namespace
{

// Framed offsets: the report-id byte comes first.
constexpr std::size_t blockIdOffset = 1;
// The state sits right behind the block id in both directions, so write() finds it at the start of
// the payload.
constexpr std::size_t stateOffset = 2;
constexpr std::size_t serialOffset = 10;
constexpr std::size_t poweredOffset = 21;

constexpr std::uint8_t statusReportId = 0xC0;

/** An open simulated unit. */
class SimulatedConnection final : public platform::HidConnection
{
public:
    explicit SimulatedConnection (std::shared_ptr<SimulatedHidUnit> u) : unit (std::move (u)) {}
    // Closing also drops the reports still queued. The shared pointer keeps the unit valid here
    // even when the bus has already removed it.
    ~SimulatedConnection() override { unit->closeByHost(); }

    int getInputReportLength() const noexcept override { return unit->getIdentity().inputReportLength; }
    int getOutputReportLength() const noexcept override { return unit->getIdentity().outputReportLength; }

    int readReport (std::uint8_t* buffer, int capacity) noexcept override { return unit->read (buffer, capacity); }
    bool writeReport (const std::uint8_t* report, int length) noexcept override { return unit->write (report, length); }

    const std::shared_ptr<SimulatedHidUnit> unit;
};

class SimulatedBackend final : public platform::HidBackend
{
public:
    explicit SimulatedBackend (SimulatedHidBus& b) : bus (b) {}
    // The bus outlives its backends. Without this, a later plug() or unplug() would still call a
    // callback whose owner may be gone.
    ~SimulatedBackend() override { bus.setChangeCallback ({}); }

    std::vector<platform::HidDeviceDescription> enumerateDevices() override { return bus.enumerate(); }

    void setDeviceChangeCallback (std::function<void()> callback) override { bus.setChangeCallback (std::move (callback)); }

    std::unique_ptr<platform::HidConnection> openDevice (const std::string& path) override
    {
        auto unit = bus.findUnit (path);

        // The connection is made only after the open succeeded, because its destructor closes the
        // unit: a refused second open must not close the first one.
        if (unit == nullptr || ! unit->tryOpen())
            return nullptr;

        return std::make_unique<SimulatedConnection> (std::move (unit));
    }

    void waitForInput (std::span<platform::HidConnection* const> connections, int timeoutMs) override
    {
        // Blocks until the wait is over, so the captured span stays valid. The connections must be
        // non-null and come from this kind of backend, or the cast below is wrong. The predicate
        // runs under the bus lock and takes each unit's lock in turn.
        bus.waitForInput ([connections]
        {
            return std::any_of (connections.begin(), connections.end(), [] (platform::HidConnection* c)
            {
                return static_cast<SimulatedConnection*> (c)->unit->hasWaitingReport();
            });
        }, timeoutMs);
    }

    void wakeUp() noexcept override { bus.wakeUp(); }

private:
    SimulatedHidBus& bus;
};

} // namespace

//==============================================================================
SimulatedHidUnit::SimulatedHidUnit (std::string unitPath, Identity unitIdentity)
    : path (std::move (unitPath)), identity (unitIdentity)
{
}

bool SimulatedHidUnit::sendStatusReport()
{
    std::vector<std::uint8_t> report (static_cast<std::size_t> (std::max (identity.inputReportLength, 1)), 0);

    {
        const std::lock_guard<std::mutex> sl (lock);

        // The power byte is the last one filled in, at offset 21, so a report needs at least 22
        // bytes. A shorter one goes out as zeros, without a block id.
        if (report.size() > poweredOffset)
        {
            report[blockIdOffset] = statusReportId;
            std::copy (state.begin(), state.end(), report.begin() + stateOffset);

            // Low byte first: serial 0x12345678 is sent as 78 56 34 12.
            for (std::size_t i = 0; i < 4; ++i)
                report[serialOffset + i] = static_cast<std::uint8_t> (identity.serial >> (8 * i));

            report[poweredOffset] = powered ? 1 : 0;
        }
    }

    // sendRawReport() takes the same non-recursive mutex, so the block above must have released
    // it. The check for an open unit is made there too.
    return sendRawReport (std::move (report));
}

bool SimulatedHidUnit::sendRawReport (std::vector<std::uint8_t> framed)
{
    const std::lock_guard<std::mutex> sl (lock);

    if (! open || unplugged)
        return false;

    queued.push_back (std::move (framed));
    return true;
}

void SimulatedHidUnit::setStateBytes (const StateBytes& newState)
{
    const std::lock_guard<std::mutex> sl (lock);
    state = newState;
}

SimulatedHidUnit::StateBytes SimulatedHidUnit::getStateBytes() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return state;
}

void SimulatedHidUnit::setPoweredByDc (bool isPowered)
{
    const std::lock_guard<std::mutex> sl (lock);
    powered = isPowered;
}

bool SimulatedHidUnit::isOpen() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return open;
}

int SimulatedHidUnit::getOpenCount() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return openCount;
}

std::vector<SimulatedHidUnit::WrittenReport> SimulatedHidUnit::getWritten() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return written;
}

std::vector<SimulatedHidUnit::WrittenReport> SimulatedHidUnit::takeWritten()
{
    const std::lock_guard<std::mutex> sl (lock);
    // Empties the log only; the display keeps what the reports have drawn.
    return std::exchange (written, {});
}

SimulatedUnitDisplay SimulatedHidUnit::getDisplay() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return display;
}

void SimulatedHidUnit::failNextOpens (int count)
{
    const std::lock_guard<std::mutex> sl (lock);
    // Replaces what is left of an earlier count and does not add to it.
    opensToFail = count;
}

void SimulatedHidUnit::failNextRead()
{
    const std::lock_guard<std::mutex> sl (lock);
    readToFail = true;
}

void SimulatedHidUnit::failNextWrites (int count)
{
    const std::lock_guard<std::mutex> sl (lock);
    writesToFail = count;
}

bool SimulatedHidUnit::tryOpen()
{
    const std::lock_guard<std::mutex> sl (lock);

    // A refusal for these reasons does not use up an injected failure, and openCount counts
    // successful opens only.
    if (unplugged || open)
        return false;

    if (opensToFail > 0)
    {
        --opensToFail;
        return false;
    }

    open = true;
    ++openCount;
    return true;
}

void SimulatedHidUnit::closeByHost()
{
    const std::lock_guard<std::mutex> sl (lock);
    open = false;
    queued.clear();
}

int SimulatedHidUnit::read (std::uint8_t* buffer, int capacity)
{
    const std::lock_guard<std::mutex> sl (lock);

    // -1 is a failed read, 0 means that nothing is waiting. An unplugged unit fails each read,
    // while an injected failure is used up by one; the queued reports survive it.
    if (unplugged || std::exchange (readToFail, false))
        return -1;

    if (queued.empty())
        return 0;

    const auto report = std::move (queued.front());
    queued.pop_front();

    // A report longer than the buffer is cut, and its rest is lost because it has already left the
    // queue.
    const auto n = std::min (static_cast<int> (report.size()), capacity);
    std::copy (report.begin(), report.begin() + n, buffer);
    return n;
}

bool SimulatedHidUnit::write (const std::uint8_t* report, int length)
{
    const std::lock_guard<std::mutex> sl (lock);

    if (unplugged || ! open)
        return false;

    // A failed write leaves no trace in the log, the state or the display.
    if (writesToFail > 0)
    {
        --writesToFail;
        return false;
    }

    WrittenReport w;
    w.framed.assign (report, report + length);

    // A lone report-id byte has no block id: it is logged with id 0 and an empty payload and does
    // not reach the display. A full report of 65 bytes gives a payload of 63.
    if (length > static_cast<int> (blockIdOffset))
    {
        w.blockId = report[blockIdOffset];
        w.payload.assign (report + blockIdOffset + 1, report + length);
    }

    // The unit takes the state the host tells it.
    if (w.blockId == statusReportId && w.payload.size() >= state.size())
        std::copy (w.payload.begin(), w.payload.begin() + static_cast<std::ptrdiff_t> (state.size()), state.begin());

    if (length > static_cast<int> (blockIdOffset))
        display.apply (w.blockId, w.payload);

    // Moves `w` away, so the state and the display must be updated before this.
    written.push_back (std::move (w));
    return true;
}

bool SimulatedHidUnit::hasWaitingReport() const
{
    const std::lock_guard<std::mutex> sl (lock);
    // Unplugging counts as input: it ends the host's wait, and the read that follows returns -1,
    // which tells the host of the loss.
    return ! queued.empty() || unplugged;
}

void SimulatedHidUnit::markUnplugged()
{
    const std::lock_guard<std::mutex> sl (lock);
    // The flag is not reset anywhere here, so the unit refuses to open from now on, even if it is
    // plugged in again.
    unplugged = true;
    queued.clear();
}

//==============================================================================
SimulatedHidBus::SimulatedHidBus() = default;
SimulatedHidBus::~SimulatedHidBus() = default;

std::unique_ptr<platform::HidBackend> SimulatedHidBus::makeBackend()
{
    return std::make_unique<SimulatedBackend> (*this);
}

std::shared_ptr<SimulatedHidUnit> SimulatedHidBus::plug (SimulatedHidUnit::Identity identity)
{
    std::string path;

    {
        const std::lock_guard<std::mutex> sl (lock);
        path = "/dev/hidraw-sim" + std::to_string (nextPath++);
    }

    auto unit = std::make_shared<SimulatedHidUnit> (path, identity);
    // Takes the bus lock itself, which is why the path is made in a block of its own.
    plug (unit);
    return unit;
}

void SimulatedHidBus::plug (const std::shared_ptr<SimulatedHidUnit>& unit)
{
    std::function<void()> callback;

    {
        const std::lock_guard<std::mutex> sl (lock);
        units.push_back (unit);
        // Copied under the lock but called after it is released: a callback that lists the devices
        // at once would otherwise lock the same mutex twice.
        callback = changeCallback;
    }

    if (callback != nullptr)
        callback();
}

void SimulatedHidBus::unplug (const std::string& path)
{
    std::function<void()> callback;

    {
        const std::lock_guard<std::mutex> sl (lock);

        // Units are marked before they leave the list, because an open connection still holds its
        // unit and learns of the unplugging only through this flag.
        for (auto& unit : units)
            if (unit->getPath() == path)
                unit->markUnplugged();

        units.erase (std::remove_if (units.begin(), units.end(), [&path] (const auto& u) { return u->getPath() == path; }),
                     units.end());
        callback = changeCallback;
    }

    // Lets waiting threads check their units again and find the unplugged one.
    inputArrived.notify_all();

    if (callback != nullptr)
        callback();
}

int SimulatedHidBus::getEnumerationCount() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return enumerations;
}

void SimulatedHidBus::notifyInput()
{
    inputArrived.notify_all();
}

std::vector<platform::HidDeviceDescription> SimulatedHidBus::enumerate()
{
    const std::lock_guard<std::mutex> sl (lock);
    ++enumerations;

    std::vector<platform::HidDeviceDescription> devices;

    for (const auto& unit : units)
        devices.push_back ({ unit->getPath(), unit->getIdentity().vendorId, unit->getIdentity().productId });

    return devices;
}

void SimulatedHidBus::setChangeCallback (std::function<void()> callback)
{
    const std::lock_guard<std::mutex> sl (lock);
    changeCallback = std::move (callback);
}

std::shared_ptr<SimulatedHidUnit> SimulatedHidBus::findUnit (const std::string& path) const
{
    const std::lock_guard<std::mutex> sl (lock);
    const auto found = std::find_if (units.begin(), units.end(), [&path] (const auto& u) { return u->getPath() == path; });
    return found != units.end() ? *found : nullptr;
}

void SimulatedHidBus::waitForInput (const std::function<bool()>& hasInput, int timeoutMs)
{
    std::unique_lock<std::mutex> sl (lock);

    // `woken` remembers a wakeUp() that came before the wait began, so that it is not lost.
    const auto ready = [&] { return woken || hasInput(); };

    // With a timeout of 0 or less nothing is waited for or asked; the call only clears a pending
    // wake-up.
    if (timeoutMs > 0)
        inputArrived.wait_for (sl, std::chrono::milliseconds (timeoutMs), ready);

    woken = false;
}

void SimulatedHidBus::wakeUp()
{
    {
        const std::lock_guard<std::mutex> sl (lock);
        woken = true;
    }

    inputArrived.notify_all();
}

} // namespace qs::test
