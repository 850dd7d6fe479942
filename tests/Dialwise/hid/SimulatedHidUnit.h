#pragma once

#include "platform/HidBackend.h"
#include "tests/Dialwise/hid/SimulatedUnitDisplay.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qs::test
{

/** A hardware unit as the host sees it through the HID backend: identity and serial, status reports
    that carry its state bytes and power bit, adoption of the host's state reply, a log of what the
    host wrote, decoded as block id and payload, and what the unit's screens show after it. Failure injection: opens that fail, short or failed
    reads, failed writes, report lengths of another device.

    Thread-safe: the test drives it from its thread while the host's HID thread reads and writes. */
class SimulatedHidUnit
{
public:
    struct Identity
    {
        std::uint16_t vendorId = 0x04D8;
        std::uint16_t productId = 0xF0A0;
        std::uint32_t serial = 0;
        int inputReportLength = 65;  // framed, report-id byte included
        int outputReportLength = 65;

        /** The default identity with another serial number. */
        static Identity withSerial (std::uint32_t serialNumber)
        {
            Identity id;
            id.serial = serialNumber;
            return id;
        }
    };

    /** One report the host wrote: the framed bytes, and the block id and payload behind the id byte. */
    struct WrittenReport
    {
        std::vector<std::uint8_t> framed;
        std::uint8_t blockId = 0;
        std::vector<std::uint8_t> payload; // the 63 bytes after the block id (fewer when the report was short)
    };

    /** The unit's state bytes: 1 and 2 the screen types, 3 the brightness, 4 the external I/O. */
    using StateBytes = std::array<std::uint8_t, 4>;

    SimulatedHidUnit (std::string path, Identity identity);

    const std::string& getPath() const noexcept { return path; }
    const Identity& getIdentity() const noexcept { return identity; }

    //==============================================================================
    // What the unit sends

    /** Queues a status report (0xC0, state bytes, serial at 9..12, power bit at 20). Reports wait
        only while the host has the unit open; returns false (nothing queued) otherwise. */
    bool sendStatusReport();

    /** Queues a report as it is (framed: report-id byte first), while open. */
    bool sendRawReport (std::vector<std::uint8_t> framed);

    void setStateBytes (const StateBytes& state);
    StateBytes getStateBytes() const;
    void setPoweredByDc (bool powered);

    //==============================================================================
    // What the host did

    bool isOpen() const;
    int getOpenCount() const;
    std::vector<WrittenReport> getWritten() const;
    std::vector<WrittenReport> takeWritten();

    /** What the screens show after every report written so far. */
    SimulatedUnitDisplay getDisplay() const;

    //==============================================================================
    // Failure injection

    void failNextOpens (int count);
    void failNextRead();
    void failNextWrites (int count);

    //==============================================================================
    // The backend's side (HID thread)

    bool tryOpen();               // false when the open fails
    void closeByHost();
    int read (std::uint8_t* buffer, int capacity);
    bool write (const std::uint8_t* report, int length);
    bool hasWaitingReport() const;
    void markUnplugged();

private:
    const std::string path;
    const Identity identity;

    mutable std::mutex lock;
    std::deque<std::vector<std::uint8_t>> queued;
    std::vector<WrittenReport> written;
    SimulatedUnitDisplay display;
    StateBytes state {};
    bool powered = false;
    bool open = false;
    bool unplugged = false;
    int openCount = 0;
    int opensToFail = 0;
    bool readToFail = false;
    int writesToFail = 0;
};

/** The bus the simulated units are plugged into, and the HID backend over it that the transport
    uses. Plugging and unplugging (message thread) tell the backend's change callback at once. The bus
    must outlive every backend made from it. */
class SimulatedHidBus
{
public:
    SimulatedHidBus();
    ~SimulatedHidBus();

    /** A backend over this bus; the transport owns it. */
    std::unique_ptr<platform::HidBackend> makeBackend();

    /** Message thread. */
    std::shared_ptr<SimulatedHidUnit> plug (SimulatedHidUnit::Identity identity);
    void plug (const std::shared_ptr<SimulatedHidUnit>& unit);
    void unplug (const std::string& path);

    /** How often the backend was asked to list the devices. */
    int getEnumerationCount() const;

    /** Tells waiting transports that input arrived (after a unit queued a report). */
    void notifyInput();

    //==============================================================================
    // The backend's side
    std::vector<platform::HidDeviceDescription> enumerate();
    void setChangeCallback (std::function<void()> callback);
    std::shared_ptr<SimulatedHidUnit> findUnit (const std::string& path) const;
    void waitForInput (const std::function<bool()>& hasInput, int timeoutMs);
    void wakeUp();

private:
    mutable std::mutex lock;
    std::condition_variable inputArrived;
    std::vector<std::shared_ptr<SimulatedHidUnit>> units;
    std::function<void()> changeCallback;
    int enumerations = 0;
    int nextPath = 0;
    bool woken = false;
};

} // namespace qs::test
