/*
 * Keeps a list of the connected units, learns their serials and lends each unit to one owner at a
 * time. refreshEntries matches the list to the base class's devices; a new unit can start a probe,
 * in which the manager itself owns the unit, opens it, waits for its status report and has it
 * closed again. The attach methods lend a closed, unowned unit and detachProcessor takes it back.
 * These calls and getDeviceList hold the device lock, and list listeners hear of changes later,
 * through an asynchronous update.
 */
#include "Dialwise/hid/Dwis_HidDeviceManager.h"

#include "Dialwise/hid/QsdwHidBridgeWrapper.h"

#include <algorithm>

namespace
{

// The unit's status report (without its report-id byte): byte 0 the block id, bytes 9..12 the serial.
constexpr juce::uint8 statusReportId = 0xC0;
constexpr int serialOffset = 9;
constexpr int serialEnd = serialOffset + 4;

juce::HidManager::Settings unitSettings()
{
    return { "QSDW Hid Thread", Dwis_HidDeviceManager::unitVendorId, Dwis_HidDeviceManager::unitProductId,
             Dwis_HidDeviceManager::unitReportLength, Dwis_HidDeviceManager::unitReportLength };
}

int statusOf (int deviceState) noexcept
{
    switch (deviceState)
    {
        case juce::HidDevice::closed: return HidDeviceInfo::available;
        case juce::HidDevice::open:   return HidDeviceInfo::open;
        // Open and close requests still pending count as busy.
        default:                      return HidDeviceInfo::busy;
    }
}

} // namespace

Dwis_HidDeviceManager::Dwis_HidDeviceManager (std::unique_ptr<qs::platform::HidBackend> backend,
                                              const qs::platform::EngineClock& clock, bool startThread)
    : juce::HidManager (unitSettings(), std::move (backend), clock)
{
    // Set before the thread starts, so that its first pass already finds the callback.
    setDeviceListCallback ([this] { refreshEntries(); });

    if (startThread)
        startHidThread();
}

Dwis_HidDeviceManager::~Dwis_HidDeviceManager()
{
    // The thread stops before the lists are cleared; the pending update is cancelled last, so that
    // one triggered during the shutdown is not delivered.
    stopHidThread();
    listListeners.clear();

    {
        const juce::ScopedLock sl (getDeviceLock());
        entries.clear();
    }

    cancelPendingUpdate();
}

//==============================================================================
void Dwis_HidDeviceManager::refreshEntries()
{
    bool appended = false;

    {
        const juce::ScopedLock sl (getDeviceLock());

        // Mark and sweep: an entry whose device is no longer listed stays stale and is erased
        // below.
        for (auto& entry : entries)
            entry.stale = true;

        for (const auto& device : getDevices())
        {
            const auto found = std::find_if (entries.begin(), entries.end(),
                                             [&device] (const Entry& e) { return e.device == device.get(); });

            if (found != entries.end())
            {
                found->stale = false;
                continue;
            }

            entries.push_back ({ device.get(), nullptr, false });
            appended = true;
            triggerAsyncUpdate();
        }

        // Backwards, since an erase then shifts only entries already checked.
        for (auto i = entries.size(); i-- > 0;)
        {
            if (entries[i].stale)
            {
                entries.erase (entries.begin() + static_cast<std::ptrdiff_t> (i));
                triggerAsyncUpdate();
            }
        }

        // After the sweep, so that the probe cannot pick an entry about to be erased.
        if (appended)
            probeNextSerial();
    }
}

void Dwis_HidDeviceManager::deviceRemoved (juce::HidDevice& device)
{
    // The device is deleted at the HID thread's next pass: its entry goes now, not at the next
    // refresh, so that no attach or list reads a deleted device meanwhile.
    const auto removed = std::remove_if (entries.begin(), entries.end(), [&device] (const Entry& e) { return e.device == &device; });

    if (removed != entries.end())
    {
        entries.erase (removed, entries.end());
        triggerAsyncUpdate();
    }
}

void Dwis_HidDeviceManager::probeNextSerial()
{
    // One unit at a time: nothing while a probe runs.
    if (findOwnedBy (this) != nullptr)
        return;

    for (auto& entry : entries)
    {
        // A negative serial means not yet known. Owning the unit keeps both attach methods off it
        // while the probe runs.
        if (entry.owner == nullptr && entry.device->getSerial() < 0 && entry.device->getState() == juce::HidDevice::closed)
        {
            entry.device->exchangeState (juce::HidDevice::openRequested);
            entry.device->addListener (this);
            entry.owner = this;
            wakeHidThread();
            return;
        }
    }
}

Dwis_HidDeviceManager::Entry* Dwis_HidDeviceManager::findOwnedBy (const juce::HidDevice::Listener* owner)
{
    const auto found = std::find_if (entries.begin(), entries.end(), [owner] (const Entry& e) { return e.owner == owner; });
    return found != entries.end() ? &*found : nullptr;
}

// Expects a closed entry without an owner and takes no lock itself: both attach methods check this
// and call it under the same hold of the device lock, so no other attach can take the unit in
// between.
void Dwis_HidDeviceManager::lend (Entry& entry, juce::HidDevice::Listener& listener)
{
    entry.device->exchangeState (juce::HidDevice::openRequested);
    entry.device->addListener (&listener);
    entry.owner = &listener;
    triggerAsyncUpdate();
    wakeHidThread();
}

//==============================================================================
void Dwis_HidDeviceManager::reportReceived (const juce::uint8* data, int length, juce::HidDevice::Reply&)
{
    // The report comes from the device: the serial is read only from a status report long enough to
    // hold it.
    if (data == nullptr || length < serialEnd || data[0] != statusReportId)
        return;

    auto* entry = findOwnedBy (this);

    if (entry == nullptr)
        return;

    juce::uint32 serial = 0;

    // Lowest byte first, so the loop runs from the last byte down: 78 56 34 12 (hex) in bytes
    // 9..12 gives 0x12345678. The value is unsigned, so as an int64 it cannot turn negative and
    // pass for unknown.
    for (int i = serialEnd; i-- > serialOffset;)
        serial = (serial << 8) | data[i];

    // The serial must be set and the owner cleared before the next probe: probeNextSerial returns
    // at once while the manager owns a unit, and it passes over units that have a serial.
    entry->device->setSerial (static_cast<juce::int64> (serial));
    entry->device->removeHidDeviceListener (this);
    entry->device->exchangeState (juce::HidDevice::closeRequested);
    entry->owner = nullptr;

    probeNextSerial();
    triggerAsyncUpdate();
}

void Dwis_HidDeviceManager::connectionChanged (bool connected)
{
    if (connected)
        return;

    // The probed unit closed or went away before it sent a status report.
    auto* entry = findOwnedBy (this);

    if (entry == nullptr)
        return;

    entry->device->removeHidDeviceListener (this);
    entry->device->exchangeState (juce::HidDevice::closeRequested);
    entry->owner = nullptr;
    // This unit still has no serial, but closeRequested is not closed, so the search goes on to
    // another unit.
    probeNextSerial();
}

//==============================================================================
bool Dwis_HidDeviceManager::attachProcessor (QsdwHidBridgeWrapper& listener, juce::int64& serial)
{
    const juce::ScopedLock sl (getDeviceLock());

    // Only a sole free unit is a clear choice: with none or several the call fails and leaves
    // serial as it was. Lent units and one being probed do not count as free.
    if (std::count_if (entries.begin(), entries.end(), [] (const Entry& e) { return e.owner == nullptr; }) != 1)
        return false;

    auto& entry = *std::find_if (entries.begin(), entries.end(), [] (const Entry& e) { return e.owner == nullptr; });

    // A unit still being opened or closed is not lent now; the processor asks again.
    if (entry.device->getState() != juce::HidDevice::closed)
        return false;

    lend (entry, listener);
    // Still negative if the unit has not been probed yet.
    serial = entry.device->getSerial();
    return true;
}

bool Dwis_HidDeviceManager::attachProcessorBySerial (QsdwHidBridgeWrapper& listener, juce::int64 serial)
{
    const juce::ScopedLock sl (getDeviceLock());

    for (auto& entry : entries)
    {
        if (entry.owner == nullptr && entry.device->getSerial() == serial && entry.device->getState() == juce::HidDevice::closed)
        {
            lend (entry, listener);
            return true;
        }
    }

    return false;
}

void Dwis_HidDeviceManager::detachProcessor (QsdwHidBridgeWrapper& listener)
{
    const juce::ScopedLock sl (getDeviceLock());
    auto* entry = findOwnedBy (&listener);

    if (entry == nullptr)
        return;

    auto& device = *entry->device;

    // An open unit is closed by the HID thread; an open still pending is withdrawn.
    if (! device.compareAndSetState (juce::HidDevice::open, juce::HidDevice::closeRequested))
        device.compareAndSetState (juce::HidDevice::openRequested, juce::HidDevice::closed);

    // Once removed, the listener hears nothing more from the device, so it is told of the
    // disconnection directly, with the device lock held and the unit still marked as its own.
    device.removeHidDeviceListener (&listener);
    listener.connectionChanged (false);
    entry->owner = nullptr;
    triggerAsyncUpdate();
    wakeHidThread();
}

std::vector<HidDeviceInfo> Dwis_HidDeviceManager::getDeviceList() const
{
    const juce::ScopedLock sl (getDeviceLock());
    std::vector<HidDeviceInfo> list;
    list.reserve (entries.size());

    for (const auto& entry : entries)
    {
        // Owners are compared with the wrappers (and this manager) that callers hold: only a probe is
        // owned by something else than a wrapper.
        const void* owner = nullptr;

        // A base class part can have another address than its whole object, so the owner is cast
        // to the wrapper before it becomes a plain pointer; otherwise comparing it with a
        // wrapper's address could fail.
        if (entry.owner == static_cast<const juce::HidDevice::Listener*> (this))
            owner = this;
        else if (entry.owner != nullptr)
            owner = static_cast<const QsdwHidBridgeWrapper*> (entry.owner);

        list.push_back ({ entry.device->getSerial(), statusOf (entry.device->getState()), owner });
    }

    return list;
}

void Dwis_HidDeviceManager::addListener (ConnectionListListener* listener)
{
    // No lock guards this list and handleAsyncUpdate reads it on the message thread, so add and
    // remove there too. A listener added twice is called twice; one removal takes out both.
    if (listener != nullptr)
        listListeners.push_back (listener);
}

void Dwis_HidDeviceManager::removeListener (ConnectionListListener* listener)
{
    listListeners.erase (std::remove (listListeners.begin(), listListeners.end(), listener), listListeners.end());
}

void Dwis_HidDeviceManager::handleAsyncUpdate()
{
    // A copy: a listener may remove itself while it is told.
    const auto listeners = listListeners;

    // Looked up again before each call, since an earlier listener may have removed this one.
    for (auto* listener : listeners)
        if (std::find (listListeners.begin(), listListeners.end(), listener) != listListeners.end())
            listener->connectionListChanged();
}
