#include "Dialwise/hid/HidManager.h"

#include <algorithm>

namespace juce
{

namespace
{

// Opens and closes are batched into passes at least this far apart.
constexpr double openClosePassInterval = 0.010;

// Device-list changes within this time give one callback, system changes one rescan.
constexpr int debounceMs = 100;

// The HID thread's wait for input when nothing wakes it.
constexpr int threadWaitMs = 10;

// A unit sends a report per frame; more than this many waiting in one pass are left for the next,
// so one device cannot starve the others or the open and close steps.
constexpr int maxReportsPerPass = 16;

// The thread leaves its wait at once when told to stop; this only bounds a stuck device call.
constexpr int threadStopTimeoutMs = 4000;

} // namespace

/** Restarting it postpones the callback; it stops itself before it calls. Message thread. */
class HidManager::DebounceTimer final : public juce::Timer
{
public:
    std::function<void()> callback;

    void timerCallback() override
    {
        stopTimer();

        if (callback != nullptr)
            callback();
    }
};

HidManager::HidManager (const Settings& s, std::unique_ptr<::qs::platform::HidBackend> deviceBackend,
                        const ::qs::platform::EngineClock& engineClock)
    : juce::Thread (s.threadName),
      settings (s),
      backend (std::move (deviceBackend)),
      clock (engineClock),
      deviceListTimer (std::make_unique<DebounceTimer>()),
      deviceChangeTimer (std::make_unique<DebounceTimer>())
{
    jassert (backend != nullptr);
    writeBuffer.resize (static_cast<std::size_t> (std::max (settings.outputReportLength, 1)));

    deviceChangeTimer->callback = [this] { rescanDevices (false); };
    backend->setDeviceChangeCallback ([this] { deviceChangeTimer->startTimer (debounceMs); });

    rescanDevices (true);
}

HidManager::~HidManager()
{
    backend->setDeviceChangeCallback ({});
    deviceChangeTimer->stopTimer();
    deviceListTimer->stopTimer();

    stopHidThread();

    const juce::ScopedLock sl (deviceLock);
    devices.clear();
    retiredDevices.clear();
}

//==============================================================================
void HidManager::setDeviceListCallback (std::function<void()> callback)
{
    deviceListTimer->callback = std::move (callback);
}

void HidManager::startHidThread()
{
    startThread (juce::Thread::Priority::normal);
}

void HidManager::stopHidThread()
{
    if (isThreadRunning())
    {
        signalThreadShouldExit();
        backend->wakeUp();
        stopThread (threadStopTimeoutMs);
    }

    // Without a thread (stopped, never started) what is still open is closed here.
    const juce::ScopedLock sl (deviceLock);
    closeAllDevices();
}

void HidManager::wakeHidThread() noexcept
{
    backend->wakeUp();
}

//==============================================================================
void HidManager::rescanDevices (bool clearKnown)
{
    if (clearKnown)
        knownPaths.clear();

    std::vector<std::string> present;

    for (const auto& description : backend->enumerateDevices())
        if (description.vendorId == settings.vendorId && description.productId == settings.productId)
            present.push_back (description.path);

    const auto isPresent = [&present] (const std::string& path)
    {
        return std::find (present.begin(), present.end(), path) != present.end();
    };

    std::vector<std::string> removed;

    for (const auto& path : knownPaths)
        if (! isPresent (path) && std::find (removed.begin(), removed.end(), path) == removed.end())
            removed.push_back (path);

    for (const auto& path : removed)
    {
        knownPaths.erase (std::remove (knownPaths.begin(), knownPaths.end(), path), knownPaths.end());
        removeDevice (path);
    }

    for (const auto& path : present)
    {
        if (std::find (knownPaths.begin(), knownPaths.end(), path) != knownPaths.end())
            continue;

        knownPaths.push_back (path);
        addDevice (path);
    }
}

void HidManager::addDevice (const std::string& path)
{
    {
        const juce::ScopedLock sl (deviceLock);

        if (std::any_of (devices.begin(), devices.end(), [&path] (const auto& d) { return d->getPath() == path; }))
            return;

        devices.push_back (std::make_unique<HidDevice> (path));
    }

    deviceListTimer->startTimer (debounceMs);
}

void HidManager::removeDevice (const std::string& path)
{
    bool removedAny = false;

    {
        const juce::ScopedLock sl (deviceLock);

        for (auto i = devices.size(); i-- > 0;)
        {
            if (devices[i]->getPath() != path)
                continue;

            notifyConnection (*devices[i], false);
            deviceRemoved (*devices[i]);
            retiredDevices.push_back (std::move (devices[i]));
            devices.erase (devices.begin() + static_cast<std::ptrdiff_t> (i));
            removedAny = true;
        }
    }

    if (removedAny)
    {
        backend->wakeUp();
        deviceListTimer->startTimer (debounceMs);
    }
}

//==============================================================================
void HidManager::run()
{
    while (! threadShouldExit())
        runPass (threadWaitMs);

    {
        const juce::ScopedLock sl (deviceLock);
        closeAllDevices();
    }
}

void HidManager::runPass (int waitMs)
{
    {
        const juce::ScopedLock sl (deviceLock);
        deleteRetiredDevices();

        const auto now = clock.nowSeconds();

        if (now - lastOpenClosePass > openClosePassInterval)
        {
            for (auto i = devices.size(); i-- > 0;)
            {
                auto& device = *devices[i];

                if (device.getState() == HidDevice::openRequested)
                    openDevice (device);
                else if (device.getState() == HidDevice::closeRequested)
                    closeDevice (device);
            }

            lastOpenClosePass = now;
        }

        waitConnections.clear();
        waitDevices.clear();

        for (const auto& device : devices)
        {
            if (device->connection != nullptr && ! device->readFailed)
            {
                waitConnections.push_back (device->connection.get());
                waitDevices.push_back (device.get());
            }
        }
    }

    backend->waitForInput (waitConnections, waitMs);

    const juce::ScopedLock sl (deviceLock);

    // A device may have been removed during the wait: only those still listed are read. Removed ones
    // wait, undeleted, in retiredDevices until the next pass, so the pointers stay unique.
    for (auto* device : waitDevices)
    {
        const auto listed = std::any_of (devices.begin(), devices.end(), [device] (const auto& d) { return d.get() == device; });

        if (listed && device->connection != nullptr && ! device->readFailed)
            readReports (*device);
    }
}

void HidManager::openDevice (HidDevice& device)
{
    if (device.refused)
        return;

    auto connection = backend->openDevice (device.getPath());

    // A failed open leaves the request standing; the next pass tries again.
    if (connection == nullptr)
        return;

    // Report lengths come from the device. One that does not have the unit's would be read or
    // written out of bounds, so it is refused for good (reopening would not change its descriptor).
    if (connection->getInputReportLength() != settings.inputReportLength
        || connection->getOutputReportLength() != settings.outputReportLength)
    {
        device.refused = true;
        return;
    }

    device.connection = std::move (connection);
    device.readBuffer.assign (static_cast<std::size_t> (settings.inputReportLength), 0);
    device.readFailed = false;

    notifyConnection (device, true);

    // A listener that withdrew the request while it was told gets the unit closed again at once.
    if (! device.compareAndSetState (HidDevice::openRequested, HidDevice::open))
    {
        notifyConnection (device, false);
        device.connection.reset();
    }
}

void HidManager::closeDevice (HidDevice& device)
{
    notifyConnection (device, false);
    device.connection.reset();
    device.exchangeState (HidDevice::closed);
}

void HidManager::readReports (HidDevice& device)
{
    auto* buffer = device.readBuffer.data();
    const auto capacity = static_cast<int> (device.readBuffer.size());

    for (int i = 0; i < maxReportsPerPass && device.connection != nullptr; ++i)
    {
        const auto n = device.connection->readReport (buffer, capacity);

        if (n == 0)
            return;

        if (n < 0)
        {
            // Unplugged or failed: nothing more is read until the device is closed or removed.
            device.readFailed = true;
            return;
        }

        // Only a full report is delivered; a short one carries no status worth answering.
        if (n == capacity)
            deliverReport (device, n);
    }
}

void HidManager::deliverReport (HidDevice& device, int length)
{
    // Bytes 1.. of the write buffer are the reply; byte 0 is the report id, 0x00.
    HidDevice::Reply reply;
    reply.data = writeBuffer.data() + 1;
    reply.capacity = static_cast<int> (writeBuffer.size()) - 1;
    reply.length = -1;

    // Listeners may remove themselves (the serial probe does): they are called from a copy.
    device.deliveryListeners = device.listeners;

    for (auto* listener : device.deliveryListeners)
        listener->reportReceived (device.readBuffer.data() + 1, length - 1, reply);

    if (reply.length < 1 || device.connection == nullptr)
        return;

    const auto replyLength = std::min (reply.length, reply.capacity);
    writeBuffer[0] = 0x00;
    std::fill (writeBuffer.begin() + 1 + replyLength, writeBuffer.end(), juce::uint8 (0));

    // A failed write is not retried: the unit asks again with its next status report.
    device.connection->writeReport (writeBuffer.data(), static_cast<int> (writeBuffer.size()));
}

void HidManager::deleteRetiredDevices()
{
    retiredDevices.clear();
}

void HidManager::closeAllDevices()
{
    for (auto i = devices.size(); i-- > 0;)
    {
        auto& device = *devices[i];
        const auto state = device.getState();

        if (device.connection != nullptr || state == HidDevice::open || state == HidDevice::closeRequested)
            closeDevice (device);
    }

    deleteRetiredDevices();
}

void HidManager::notifyConnection (HidDevice& device, bool connected)
{
    // A copy: listeners may leave the device while they are told.
    const auto listeners = device.listeners;

    for (auto* listener : listeners)
        listener->connectionChanged (connected);
}

} // namespace juce
