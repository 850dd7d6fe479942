#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace qs::platform
{

/** What a HID report descriptor says about the sizes of a device's reports. */
struct HidReportLengths
{
    /** Length of the longest input and output report, framed: one report-id byte (0 for a device
        without numbered reports) followed by the report's bytes. 0 when the device has none. */
    int inputReportLength = 0;
    int outputReportLength = 0;

    /** True when the reports carry an id (a Report ID item appears). */
    bool numberedReports = false;

    bool operator== (const HidReportLengths&) const noexcept = default;
};

/** Reads the report lengths out of a report descriptor as the kernel hands it over
    (HIDIOCGRDESC). The descriptor comes from the device: items that run past its end, a Pop without
    a Push, a stack deeper than the standard allows or reports longer than `maxReportBytes` make it
    unreadable (nullopt); long items are skipped. Any thread; allocation-free. */
std::optional<HidReportLengths> parseHidReportLengths (std::span<const std::uint8_t> descriptor) noexcept;

/** Longest report the parser accepts, in bytes (without the id byte); full-speed HID tops out far
    below. */
inline constexpr int maxHidReportBytes = 4096;

} // namespace qs::platform
