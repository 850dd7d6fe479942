/*
 * Connects the HID interface to Linux: libudev lists the nodes and reports changes, hidraw
 * descriptors carry the reports, and an eventfd interrupts waits. Opening a node reads its report
 * descriptor first, since the parsed result decides how the connection frames what it reads. The
 * change monitor lives in a shared, locked object that the message loop's callback also holds, so
 * it can outlast the backend. A finished wait does not say which connection is ready, so
 * readReport has to be tried on each.
 */
#include "platform/HidrawBackend.h"

#include "platform/HidReportDescriptor.h"
#include "platform/HidrawDeviceList.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <mutex>
#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qs::platform
{

namespace
{

/** One open hidraw node. HID thread. */
class HidrawConnection final : public HidConnection
{
public:
    // Takes over the descriptor; the destructor closes it, so the number must not be used after
    // that.
    HidrawConnection (int fileDescriptor, const HidReportLengths& reportLengths) noexcept
        : fd (fileDescriptor), lengths (reportLengths)
    {
    }

    ~HidrawConnection() override { ::close (fd); }

    int getFileDescriptor() const noexcept { return fd; }

    int getInputReportLength() const noexcept override { return lengths.inputReportLength; }
    int getOutputReportLength() const noexcept override { return lengths.outputReportLength; }

    int readReport (std::uint8_t* buffer, int capacity) noexcept override
    {
        if (buffer == nullptr || capacity < 2)
            return -1;

        // The kernel leaves the id byte out for a device without numbered reports; put it back.
        const auto offset = lengths.numberedReports ? 0 : 1;
        buffer[0] = 0;

        const auto n = ::read (fd, buffer + offset, static_cast<std::size_t> (capacity - offset));

        // The node is opened non-blocking, so an empty queue shows up as EAGAIN, which means "no
        // report yet" and not a failure.
        if (n < 0)
            return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;

        // For unnumbered reports 64 bytes from the kernel return 65; numbered ones already contain
        // their id, so the offset is 0.
        return n == 0 ? 0 : static_cast<int> (n) + offset;
    }

    bool writeReport (const std::uint8_t* report, int length) noexcept override
    {
        if (report == nullptr || length <= 0)
            return false;

        for (;;)
        {
            const auto n = ::write (fd, report, static_cast<std::size_t> (length));

            if (n < 0 && errno == EINTR)
                continue;

            // Only an interrupted write is repeated; any other error or a partial write counts as
            // failure.
            return n == length;
        }
    }

private:
    const int fd;
    const HidReportLengths lengths;
};

} // namespace

struct HidrawBackend::PollSet
{
    std::vector<pollfd> entries;
};

struct HidrawBackend::Monitor
{
    std::mutex lock;
    udev_monitor* udevMonitor = nullptr; // null while stopped
    int fd = -1;
    std::function<void()> callback;

    /** Message thread (the message loop saw the socket readable). */
    void handleEvents()
    {
        const std::lock_guard<std::mutex> sl (lock);

        if (udevMonitor == nullptr)
            return;

        // The socket does not block: take every queued event, then tell once.
        while (auto* device = udev_monitor_receive_device (udevMonitor))
            udev_device_unref (device);

        // Runs with the lock held, so stopMonitor cannot release the monitor until the callback
        // has returned. The callback must not call setDeviceChangeCallback itself, which takes the
        // same non-recursive mutex.
        if (callback != nullptr)
            callback();
    }
};

HidrawBackend::HidrawBackend()
    : udevContext (udev_new()),
      wakeFd (::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC)),
      monitor (std::make_shared<Monitor>()),
      pollSet (std::make_unique<PollSet>())
{
}

HidrawBackend::~HidrawBackend()
{
    // The monitor goes first, while the udev context it was made from is still held.
    stopMonitor();

    if (wakeFd >= 0)
        ::close (wakeFd);

    if (udevContext != nullptr)
        udev_unref (udevContext);
}

std::vector<HidDeviceDescription> HidrawBackend::enumerateDevices()
{
    if (udevContext == nullptr)
        return {};

    auto* enumeration = udev_enumerate_new (udevContext);

    if (enumeration == nullptr)
        return {};

    std::vector<UdevHidrawRecord> records;

    if (udev_enumerate_add_match_subsystem (enumeration, "hidraw") >= 0
        && udev_enumerate_scan_devices (enumeration) >= 0)
    {
        udev_list_entry* entry = nullptr;

        udev_list_entry_foreach (entry, udev_enumerate_get_list_entry (enumeration))
        {
            auto* device = udev_device_new_from_syspath (udevContext, udev_list_entry_get_name (entry));

            if (device == nullptr)
                continue;

            // The ids live on the HID device above the hidraw node; the parent belongs to `device`.
            auto* hidParent = udev_device_get_parent_with_subsystem_devtype (device, "hid", nullptr);
            const char* devnode = udev_device_get_devnode (device);
            const char* hidId = hidParent != nullptr ? udev_device_get_property_value (hidParent, "HID_ID") : nullptr;

            // The strings belong to the udev device, so they are copied into the record before the
            // unref. A missing one becomes empty, and describeHidrawDevices then drops the record.
            records.push_back ({ devnode != nullptr ? devnode : "", hidId != nullptr ? hidId : "" });
            udev_device_unref (device);
        }
    }

    udev_enumerate_unref (enumeration);
    return describeHidrawDevices (records);
}

void HidrawBackend::setDeviceChangeCallback (std::function<void()> callback)
{
    const auto start = callback != nullptr;

    {
        // The scope ends before startMonitor or stopMonitor, which lock the same mutex. A monitor
        // that is already running uses the new callback from its next event on.
        const std::lock_guard<std::mutex> sl (monitor->lock);
        monitor->callback = std::move (callback);
    }

    if (start)
        startMonitor();
    else
        stopMonitor();
}

void HidrawBackend::startMonitor()
{
    if (udevContext == nullptr)
        return;

    {
        const std::lock_guard<std::mutex> sl (monitor->lock);

        if (monitor->udevMonitor != nullptr)
            return;

        auto* m = udev_monitor_new_from_netlink (udevContext, "udev");

        // Without a monitor (no udev daemon, a sandbox) devices are still listed at start.
        if (m == nullptr)
            return;

        // The steps run in order and the first failure yields -1, after which the half-prepared
        // monitor is released below.
        const auto fd = udev_monitor_filter_add_match_subsystem_devtype (m, "hidraw", nullptr) >= 0
                            && udev_monitor_enable_receiving (m) >= 0
                        ? udev_monitor_get_fd (m)
                        : -1;

        if (fd < 0)
        {
            udev_monitor_unref (m);
            return;
        }

        monitor->udevMonitor = m;
        monitor->fd = fd;
    }

    // The lambda holds its own reference to the Monitor, so a late call still finds a valid lock
    // and a null udevMonitor.
    juce::LinuxEventLoop::registerFdCallback (monitor->fd, [state = monitor] (int) { state->handleEvents(); });
}

void HidrawBackend::stopMonitor()
{
    int fd = -1;

    {
        // Held only to read the descriptor number; releasing it before unregistering lets a
        // handler already under way take the lock and finish.
        const std::lock_guard<std::mutex> sl (monitor->lock);

        if (monitor->udevMonitor == nullptr)
            return;

        fd = monitor->fd;
    }

    // The loop stops watching the socket before it closes, so its number is never watched twice.
    // A callback already under way finishes first or finds the monitor gone.
    juce::LinuxEventLoop::unregisterFdCallback (fd);

    const std::lock_guard<std::mutex> sl (monitor->lock);
    udev_monitor_unref (monitor->udevMonitor);
    monitor->udevMonitor = nullptr;
    monitor->fd = -1;
}

std::unique_ptr<HidConnection> HidrawBackend::openDevice (const std::string& path)
{
    const auto fd = ::open (path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return nullptr;

    int descriptorSize = 0;
    hidraw_report_descriptor descriptor {};

    // The descriptor is copied into a fixed array of HID_MAX_DESCRIPTOR_SIZE bytes, so a size
    // outside 1 to that limit is refused.
    if (::ioctl (fd, HIDIOCGRDESCSIZE, &descriptorSize) < 0 || descriptorSize <= 0
        || descriptorSize > HID_MAX_DESCRIPTOR_SIZE)
    {
        ::close (fd);
        return nullptr;
    }

    // The kernel reads this field to know how many bytes to copy, so it must be set before the
    // next ioctl.
    descriptor.size = static_cast<__u32> (descriptorSize);

    if (::ioctl (fd, HIDIOCGRDESC, &descriptor) < 0)
    {
        ::close (fd);
        return nullptr;
    }

    const auto lengths = parseHidReportLengths ({ descriptor.value, static_cast<std::size_t> (descriptorSize) });

    if (! lengths.has_value())
    {
        ::close (fd);
        return nullptr;
    }

    // From here the connection owns the descriptor; the failure paths after the open close it by
    // hand.
    return std::make_unique<HidrawConnection> (fd, *lengths);
}

void HidrawBackend::waitForInput (std::span<HidConnection* const> connections, int timeoutMs)
{
    auto& entries = pollSet->entries;
    entries.clear();

    // Goes in first because the check after poll looks for the wake-up in the front entry.
    if (wakeFd >= 0)
        entries.push_back ({ wakeFd, POLLIN, 0 });

    // Every connection was opened here, so it is a hidraw connection.
    for (auto* connection : connections)
        if (connection != nullptr)
            entries.push_back ({ static_cast<HidrawConnection*> (connection)->getFileDescriptor(), POLLIN, 0 });

    if (entries.empty())
        return;

    // A timeout, an interrupting signal and an error all end the wait here, with no wake-up to
    // drain.
    if (::poll (entries.data(), static_cast<nfds_t> (entries.size()), timeoutMs) <= 0)
        return;

    if (wakeFd >= 0 && (entries.front().revents & POLLIN) != 0)
    {
        // Reading resets the eventfd's counter to zero, so several wakeUp calls merge into one
        // early return. Left unread, it would make each later poll return at once.
        std::uint64_t count = 0;
        [[maybe_unused]] const auto n = ::read (wakeFd, &count, sizeof (count));
    }
}

void HidrawBackend::wakeUp() noexcept
{
    if (wakeFd < 0)
        return;

    // Adds one to the counter, which stays readable until drained, so a wake-up sent before the
    // wait starts is not lost.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write (wakeFd, &one, sizeof (one));
}

} // namespace qs::platform
