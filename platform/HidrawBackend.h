#pragma once

#include "platform/HidBackend.h"


struct udev;
struct udev_monitor;

namespace qs::platform
{

/** The Linux HID backend: devices are hidraw nodes listed by libudev, plugging and unplugging come
    from a udev monitor whose socket the JUCE message loop watches, and the HID thread waits on the
    device nodes with poll().

    A hidraw node is readable by root only unless a udev rule grants access (the project ships one
    for the unit). Nodes that cannot be opened fail like any other open. Construction, destruction,
    `enumerateDevices` and `setDeviceChangeCallback` run on the message thread; the rest as
    `HidBackend` says. */
class HidrawBackend final : public HidBackend
{
public:
    HidrawBackend();
    ~HidrawBackend() override;

    std::vector<HidDeviceDescription> enumerateDevices() override;
    void setDeviceChangeCallback (std::function<void()> callback) override;
    std::unique_ptr<HidConnection> openDevice (const std::string& path) override;
    void waitForInput (std::span<HidConnection* const> connections, int timeoutMs) override;
    void wakeUp() noexcept override;

private:
    struct Monitor;

    void startMonitor();
    void stopMonitor();

    udev* udevContext = nullptr; // null when libudev could not start: nothing is ever listed
    int wakeFd = -1;             // eventfd that ends a wait early; -1 when it could not be made

    // Shared with the message loop's callback, which may still run on the message thread while a
    // host destroys the backend on another thread; its lock makes the two wait for each other.
    std::shared_ptr<Monitor> monitor;

    struct PollSet;
    std::unique_ptr<PollSet> pollSet; // HID thread; kept to avoid an allocation per wait
};

} // namespace qs::platform
