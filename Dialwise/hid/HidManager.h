#pragma once

#include "Dialwise/hid/HidDevice.h"
#include "platform/EngineClock.h"
#include "platform/HidBackend.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace juce
{

/** The USB HID transport: keeps the list of attached units of one vendor and product id, follows
    plugging and unplugging, opens and closes units on request on its own thread, reads every open
    unit and answers each full input report with at most one output report that the device's
    listeners compose. It knows nothing of the report contents; a derived class picks the ids, names
    the thread and lends the units.

    Devices are reached only through a `qs::platform::HidBackend`. The HID thread runs `runPass` in a
    loop; tests call it directly (on a thread of their own) with an injected clock instead.

    Threads
    - Message thread: construction and destruction, `rescanDevices`, the add and remove steps (and so
      `connectionChanged (false)` for unplugged units), both debounce timers and the device-list
      callback.
    - HID thread: `runPass`: opens, closes, reads and writes, every `reportReceived`, every
      `connectionChanged (true)` and the `connectionChanged (false)` of closes.
    - The device lock serialises the two: the message thread holds it while it changes the device
      array, the HID thread for the whole pass but its wait. Device states change by atomic exchange.
      A removed device is handed to the HID thread, which closes and deletes it. */
class HidManager : private juce::Thread
{
public:
    /** What the derived class fixes. */
    struct Settings
    {
        juce::String threadName;
        juce::uint16 vendorId = 0;
        juce::uint16 productId = 0;

        /** The framed report lengths (report-id byte included) that the units must have; a device
            that reports others is refused and never opened again. */
        int inputReportLength = 0;
        int outputReportLength = 0;
    };

    /** Message thread. The backend is owned; the clock must outlive the manager. Lists the devices
        present now (their devices are added) but does not start the thread (`startHidThread`). */
    HidManager (const Settings& settings, std::unique_ptr<::qs::platform::HidBackend> backend,
                const ::qs::platform::EngineClock& clock);

    /** Message thread: stops the thread, which closes every open device (listeners told
        `connectionChanged (false)`), then deletes every device. */
    ~HidManager() override;

    /** Message thread: enumerates the units, removes the devices of paths that went away and adds
        devices for new paths. clearKnown forgets the known paths first, so every unit listed now is
        offered to `addDevice` again (a path still present keeps its device). */
    void rescanDevices (bool clearKnown);

    /** HID thread (or a test's stand-in for it): one pass. Every 10 ms of the clock or more, opens the
        devices whose open was requested and closes those whose close was requested (last device
        first); waits up to `waitMs` for input; then reads the waiting reports of every open device,
        delivers each full one to the device's listeners and writes their reply. */
    void runPass (int waitMs);

    /** Any thread: makes the HID thread run its next pass at once (after a state request). */
    void wakeHidThread() noexcept;

    /** The lock that guards the device array, the listeners of every device and whatever a derived
        class puts under it. */
    juce::CriticalSection& getDeviceLock() const noexcept { return deviceLock; }

    /** Device lock held: the devices in the order they were added. */
    const std::vector<std::unique_ptr<HidDevice>>& getDevices() const noexcept { return devices; }

protected:
    /** Message thread: the callback that runs 100 ms after the last device was added or removed. */
    void setDeviceListCallback (std::function<void()> callback);

    /** Message thread: starts the HID thread; the derived class calls it once it is complete. */
    void startHidThread();

    /** Message thread: stops the HID thread (which closes every open device) and closes what is left.
        The derived class calls it first in its destructor, so no callback reaches a half-destroyed
        listener. */
    void stopHidThread();

    /** Message thread: adds a device for a path unless one exists; restarts the device-list timer. */
    void addDevice (const std::string& path);

    /** Message thread: tells the listeners of every device of that path `connectionChanged (false)`,
        takes it out of the array and hands it to the HID thread for closing; restarts the device-list
        timer. */
    void removeDevice (const std::string& path);

    /** Message thread, device lock held: `device` has just left the device array (its listeners were
        told) and must not be used any more; it is deleted at the HID thread's next pass. */
    virtual void deviceRemoved (HidDevice& device) { juce::ignoreUnused (device); }

private:
    class DebounceTimer;

    void run() override;

    // HID thread, device lock held.
    void openDevice (HidDevice& device);
    void closeDevice (HidDevice& device);
    void readReports (HidDevice& device);
    void deliverReport (HidDevice& device, int length);
    void deleteRetiredDevices();
    void closeAllDevices();

    static void notifyConnection (HidDevice& device, bool connected);

    const Settings settings;
    const std::unique_ptr<::qs::platform::HidBackend> backend;
    const ::qs::platform::EngineClock& clock;

    mutable juce::CriticalSection deviceLock;

    // Under the device lock.
    std::vector<std::unique_ptr<HidDevice>> devices;
    std::vector<std::unique_ptr<HidDevice>> retiredDevices; // removed; the HID thread closes them

    // Message thread.
    std::vector<std::string> knownPaths;
    std::unique_ptr<DebounceTimer> deviceListTimer;   // device added or removed -> device-list callback
    std::unique_ptr<DebounceTimer> deviceChangeTimer; // the system reported a change -> rescan

    // HID thread (and the device lock).
    double lastOpenClosePass = -1.0e9;
    std::vector<::qs::platform::HidConnection*> waitConnections;
    std::vector<HidDevice*> waitDevices;
    std::vector<juce::uint8> writeBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HidManager)
};

} // namespace juce
