#pragma once

#include "platform/HidBackend.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qs::platform
{

/** What udev tells about one hidraw device: its device node and the HID_ID property of its parent
    HID device ("BBBB:VVVVVVVV:PPPPPPPP", bus, vendor and product in hexadecimal). */
struct UdevHidrawRecord
{
    std::string devnode;
    std::string hidId;
};

/** Bus, vendor and product of a HID_ID value; nullopt when it is not three hexadecimal fields or the
    vendor or product does not fit 16 bits. */
struct HidIdentity
{
    std::uint32_t bus = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

std::optional<HidIdentity> parseUdevHidId (std::string_view hidId) noexcept;

/** The devices of the records that have a device node and a readable HID_ID, in record order. */
std::vector<HidDeviceDescription> describeHidrawDevices (std::span<const UdevHidrawRecord> records);

} // namespace qs::platform
