#include "platform/HidrawBackend.h"
#include "platform/HidrawDeviceList.h"

#include <gtest/gtest.h>

#include <vector>

using qs::platform::UdevHidrawRecord;

TEST (HidrawDeviceList, DescribesTheRecordsUdevGives)
{
    // What udev reports for hidraw nodes: the node and the HID_ID of the parent HID device.
    const std::vector<UdevHidrawRecord> records {
        { "/dev/hidraw0", "0003:000004D8:0000F0A0" },  // the unit on USB
        { "/dev/hidraw1", "0005:0000046D:0000B023" },  // a Bluetooth mouse
        { "", "0003:000004D8:0000F0A0" },              // no device node (not created yet)
        { "/dev/hidraw2", "" },                        // no parent HID device
        { "/dev/hidraw3", "0003:000004D8" },           // two fields
        { "/dev/hidraw4", "0003:000104D8:0000F0A0" },  // a vendor beyond 16 bits
        { "/dev/hidraw5", "0003:0000zzzz:0000F0A0" },  // not hexadecimal
        { "/dev/hidraw6", "0003::0000F0A0" },          // an empty field
        { "/dev/hidraw7", "0003:000004D8:0000F0A0:1" }, // a trailing field
        { "/dev/hidraw8", "0003:000004d8:0000f0a0" },  // lower case
    };

    const auto devices = qs::platform::describeHidrawDevices (records);

    ASSERT_EQ (devices.size(), 3u);
    EXPECT_EQ (devices[0].path, "/dev/hidraw0");
    EXPECT_EQ (devices[0].vendorId, 0x04D8);
    EXPECT_EQ (devices[0].productId, 0xF0A0);
    EXPECT_EQ (devices[1].path, "/dev/hidraw1");
    EXPECT_EQ (devices[1].vendorId, 0x046D);
    EXPECT_EQ (devices[1].productId, 0xB023);
    EXPECT_EQ (devices[2].path, "/dev/hidraw8");
    EXPECT_EQ (devices[2].productId, 0xF0A0);
}

TEST (HidrawDeviceList, TheRealBackendListsAndFailsQuietly)
{
    // These machines have no unit (and may have no udev daemon): listing works and finds no unit,
    // opening a node that does not exist fails, and a wait with nothing to wait for returns.
    qs::platform::HidrawBackend backend;

    for (const auto& device : backend.enumerateDevices())
        EXPECT_FALSE (device.path.empty());

    EXPECT_EQ (backend.openDevice ("/dev/hidraw-does-not-exist"), nullptr);

    backend.setDeviceChangeCallback ([] {});
    backend.wakeUp();
    backend.waitForInput ({}, 1000);
    backend.setDeviceChangeCallback ({});
}
