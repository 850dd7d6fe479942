/*
 * Turns raw udev records into device descriptions, leaving out those without a node or with an id
 * text that does not parse strictly. It makes no udev calls itself.
 */
#include "platform/HidrawDeviceList.h"

#include <array>
#include <charconv>

namespace qs::platform
{

std::optional<HidIdentity> parseUdevHidId (std::string_view hidId) noexcept
{
    std::array<std::uint32_t, 3> fields {};
    std::size_t pos = 0;

    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        // The last field runs to the end of the text, so a fourth field leaves a colon in it and
        // fails the full-match check below.
        const auto end = i + 1 < fields.size() ? hidId.find (':', pos) : hidId.size();

        // Eight hexadecimal digits are the most that fit 32 bits. "0003:00001234:0000ABCD" gives
        // bus 3, vendor 0x1234 and product 0xABCD.
        if (end == std::string_view::npos || end == pos || end - pos > 8)
            return std::nullopt;

        const auto* first = hidId.data() + pos;
        const auto* last = hidId.data() + end;
        const auto [stop, error] = std::from_chars (first, last, fields[i], 16);

        if (error != std::errc() || stop != last)
            return std::nullopt;

        pos = end + 1;
    }

    if (fields[1] > 0xFFFF || fields[2] > 0xFFFF)
        return std::nullopt;

    return HidIdentity { fields[0], static_cast<std::uint16_t> (fields[1]), static_cast<std::uint16_t> (fields[2]) };
}

std::vector<HidDeviceDescription> describeHidrawDevices (std::span<const UdevHidrawRecord> records)
{
    std::vector<HidDeviceDescription> devices;

    for (const auto& record : records)
    {
        if (record.devnode.empty())
            continue;

        if (const auto identity = parseUdevHidId (record.hidId))
            devices.push_back ({ record.devnode, identity->vendorId, identity->productId });
    }

    return devices;
}

} // namespace qs::platform
