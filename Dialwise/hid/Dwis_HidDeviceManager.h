#pragma once

#include "Dialwise/hid/Dwis_HidManager.h"
#include "Dialwise/hid/HidManager.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

/** The process's one HID transport for the hardware unit (vendor 0x04D8, product 0xF0A0, 65-byte
    framed reports), shared by every main-plug-in instance. It mirrors the transport's devices into
    entries, reads each unit's serial by opening it until its first status report, lends each unit to
    at most one instance's bridge wrapper and tells the list listeners when the list or an assignment
    changes.

    Entry states: free, probing (the manager reads the serial), lent (a wrapper holds the unit).

    Threads: attach, detach, the entry refresh, the device list and the list listeners run on the
    message thread; the probe's report and connection calls on the HID thread "QSDW Hid Thread".
    The entries are guarded by the transport's device lock, as the devices' listener lists are. */
class Dwis_HidDeviceManager final : public Dwis_HidManager,
                                    public juce::HidManager,
                                    private juce::HidDevice::Listener,
                                    private juce::AsyncUpdater
{
public:
    static constexpr juce::uint16 unitVendorId = 0x04D8;
    static constexpr juce::uint16 unitProductId = 0xF0A0;

    /** The unit's reports: one report-id byte and 64 bytes, both ways. */
    static constexpr int unitReportLength = 65;

    /** Message thread. Lists the units present now; starts the HID thread unless `startThread` is
        false (tests then run the transport's passes themselves). */
    Dwis_HidDeviceManager (std::unique_ptr<qs::platform::HidBackend> backend, const qs::platform::EngineClock& clock,
                           bool startThread = true);

    /** Message thread: stops the HID thread (closing every unit), forgets the listeners and entries. */
    ~Dwis_HidDeviceManager() override;

    // Dwis_HidManager, message thread.
    bool attachProcessor (QsdwHidBridgeWrapper& listener, juce::int64& serial) override;
    bool attachProcessorBySerial (QsdwHidBridgeWrapper& listener, juce::int64 serial) override;
    void detachProcessor (QsdwHidBridgeWrapper& listener) override;
    std::vector<HidDeviceInfo> getDeviceList() const override;
    void addListener (ConnectionListListener* listener) override;
    void removeListener (ConnectionListListener* listener) override;

    /** Message thread, 100 ms after the transport added or removed devices: appends an entry for each
        new device, drops those of removed ones and starts a serial probe when one was appended. */
    void refreshEntries();

private:
    struct Entry
    {
        juce::HidDevice* device = nullptr;          // the transport's, not owned
        juce::HidDevice::Listener* owner = nullptr; // null: free; this: probing; else the wrapper holding it
        bool stale = false;                         // only inside refreshEntries
    };

    // Device lock held.
    void probeNextSerial();
    Entry* findOwnedBy (const juce::HidDevice::Listener* owner);
    void lend (Entry& entry, juce::HidDevice::Listener& listener);

    // The serial probe (HID thread).
    void reportReceived (const juce::uint8* data, int length, juce::HidDevice::Reply& reply) override;
    void connectionChanged (bool connected) override;

    void deviceRemoved (juce::HidDevice& device) override;
    void handleAsyncUpdate() override;

    std::vector<Entry> entries;                          // device lock
    std::vector<ConnectionListListener*> listListeners;  // message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_HidDeviceManager)
};
