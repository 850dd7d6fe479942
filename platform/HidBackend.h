#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qs::platform
{

/** One HID device as the system lists it: the path that identifies it and the ids it reports. */
struct HidDeviceDescription
{
    std::string path;            // the key of the device (a device node such as /dev/hidraw3)
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

/** An open HID device. Reports are framed as one report-id byte followed by the report's bytes,
    both ways: a device without numbered reports reads as 0x00 followed by its bytes and expects
    0x00 in front of what is written.

    Everything but the destructor runs on the HID thread that opened it; the destructor closes the
    device and runs there too. */
class HidConnection
{
public:
    virtual ~HidConnection() = default;

    /** Length of a framed input report (the report-id byte included), as the device describes it. */
    virtual int getInputReportLength() const noexcept = 0;

    /** Length of a framed output report (the report-id byte included), as the device describes it. */
    virtual int getOutputReportLength() const noexcept = 0;

    /** Reads one waiting report into `buffer` without blocking. Returns the framed length (which may
        be shorter than a full report), 0 when no report waits, -1 when the device failed or is gone.
        Never writes beyond `capacity` bytes. */
    virtual int readReport (std::uint8_t* buffer, int capacity) noexcept = 0;

    /** Writes one framed report; true when all `length` bytes went out. */
    virtual bool writeReport (const std::uint8_t* report, int length) noexcept = 0;
};

/** The system's HID devices: lists them, tells when the list may have changed, opens them and waits
    for their reports. The transport talks to devices only through this; the hidraw backend is the
    real one, tests put a simulated unit behind it. */
class HidBackend
{
public:
    virtual ~HidBackend() = default;

    /** Message thread: every HID device present now, in the system's order. */
    virtual std::vector<HidDeviceDescription> enumerateDevices() = 0;

    /** Message thread: `callback` (message thread) runs whenever devices may have been plugged in or
        out; an empty one stops the calls. One call may stand for several changes. */
    virtual void setDeviceChangeCallback (std::function<void()> callback) = 0;

    /** HID thread: opens the device at `path`; null when it cannot be opened. */
    virtual std::unique_ptr<HidConnection> openDevice (const std::string& path) = 0;

    /** HID thread: returns once one of `connections` (all opened by this backend) has a report
        waiting, `wakeUp` was called, or `timeoutMs` passed (0 returns at once). */
    virtual void waitForInput (std::span<HidConnection* const> connections, int timeoutMs) = 0;

    /** Any thread: makes a running or the next `waitForInput` return early. */
    virtual void wakeUp() noexcept = 0;
};

} // namespace qs::platform
