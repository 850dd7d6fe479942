#pragma once

#include "platform/HidBackend.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace juce
{

class HidManager;

/** One unit known to the HID transport (`juce::HidManager`): its path, its open connection, its
    state and its listeners.

    Threads: the transport creates and deletes devices on the message thread and opens, reads, writes
    and closes them on the HID thread. Everything but the state and the serial is guarded by the
    transport's device lock (`HidManager::getDeviceLock`), which every caller of the listener and
    connection operations holds. The state and the serial are atomics any thread may read. */
class HidDevice
{
public:
    /** Device states; they change only by atomic exchange. */
    enum State : int
    {
        closed = 0,
        openRequested = 1,
        open = 2,
        closeRequested = 3
    };

    /** The reply a listener may give to an input report. */
    struct Reply
    {
        juce::uint8* data = nullptr; // the reply bytes, written from the start
        int capacity = 0;            // bytes available at `data` (the output report without its id byte)
        int length = -1;             // arrives as -1; below 1 means no reply; never above capacity
    };

    /** Receives a device's input reports and hears when it opens and closes. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** HID thread, device lock held: one full input report, without its report-id byte. `length`
            bytes are readable at `data`. To answer, write the reply into `reply.data` (at most
            `reply.capacity` bytes) and set `reply.length`. Every listener of the device sees the same
            reply, in listener order; the last length set wins. */
        virtual void reportReceived (const juce::uint8* data, int length, Reply& reply) = 0;

        /** Device lock held: true on the HID thread when the device opened; false when it closed (HID
            thread), was unplugged (message thread) or was taken back from the listener (message
            thread). */
        virtual void connectionChanged (bool connected) { juce::ignoreUnused (connected); }
    };

    explicit HidDevice (std::string devicePath);
    ~HidDevice();

    const std::string& getPath() const noexcept { return path; }

    /** Any thread. */
    int getState() const noexcept { return state.load (std::memory_order_acquire); }

    /** Any thread: stores a new state and returns the previous one. */
    int exchangeState (int newState) noexcept { return state.exchange (newState, std::memory_order_acq_rel); }

    /** Any thread: stores `desired` when the state is `expected`; returns whether it did. */
    bool compareAndSetState (int expected, int desired) noexcept
    {
        return state.compare_exchange_strong (expected, desired, std::memory_order_acq_rel);
    }

    /** The unit's serial, -1 until the device manager has read it. Any thread. */
    juce::int64 getSerial() const noexcept { return serial.load (std::memory_order_acquire); }
    void setSerial (juce::int64 newSerial) noexcept { serial.store (newSerial, std::memory_order_release); }

    /** Device lock held: adds the listener unless it is present already. */
    void addListener (Listener* listener);

    /** Device lock held: removes every occurrence of the listener, keeping the order of the rest. */
    void removeHidDeviceListener (Listener* listener);

    /** Device lock held. */
    bool hasListener (const Listener* listener) const noexcept;
    const std::vector<Listener*>& getListeners() const noexcept { return listeners; }

    /** Device lock held: whether the device has an open connection. */
    bool isConnected() const noexcept { return connection != nullptr; }

private:
    friend class HidManager;

    const std::string path;
    std::atomic<int> state { closed };
    std::atomic<juce::int64> serial { -1 };
    std::vector<Listener*> listeners;

    // The HID thread's side, under the device lock.
    std::unique_ptr<::qs::platform::HidConnection> connection; // null while closed
    std::vector<juce::uint8> readBuffer;                      // one framed input report
    std::vector<Listener*> deliveryListeners;                 // the listeners of one delivery
    bool refused = false;    // its report lengths are not the unit's: never opened again
    bool readFailed = false; // a read failed since the open: not read until it closes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HidDevice)
};

} // namespace juce
