/*
 * Keeps a device's listeners in the order they were added, with no null and no duplicates.
 */
#include "Dialwise/hid/HidDevice.h"

#include <algorithm>

namespace juce
{

HidDevice::HidDevice (std::string devicePath)
    : path (std::move (devicePath))
{
}

HidDevice::~HidDevice() = default;

void HidDevice::addListener (Listener* listener)
{
    if (listener != nullptr && ! hasListener (listener))
        listeners.push_back (listener);
}

void HidDevice::removeHidDeviceListener (Listener* listener)
{
    // remove moves the kept entries forward and erase cuts off the rest; an absent listener
    // changes nothing.
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

bool HidDevice::hasListener (const Listener* listener) const noexcept
{
    return std::find (listeners.begin(), listeners.end(), listener) != listeners.end();
}

} // namespace juce
