#include "platform/HidReportDescriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using DescriptorBytes = std::vector<std::uint8_t>;
using qs::platform::HidReportLengths;
using qs::platform::parseHidReportLengths;

// A vendor-defined device with one 64-byte input and one 64-byte output report, no report ids: the
// shape of the unit.
const DescriptorBytes hidReportDescriptorUnitDescriptor {
    0x06, 0x00, 0xFF,       // usage page (vendor 0xFF00)
    0x09, 0x01,             // usage 1
    0xA1, 0x01,             // collection (application)
    0x15, 0x00,             //   logical minimum 0
    0x26, 0xFF, 0x00,       //   logical maximum 255
    0x75, 0x08,             //   report size 8
    0x95, 0x40,             //   report count 64
    0x09, 0x01, 0x81, 0x02, //   usage, input (data, variable, absolute)
    0x95, 0x40,             //   report count 64
    0x09, 0x01, 0x91, 0x02, //   usage, output
    0xC0                    // end collection
};

} // namespace

TEST (HidReportDescriptor, ReadsTheFramedReportLengths)
{
    struct Case
    {
        const char* what;
        DescriptorBytes descriptor;
        HidReportLengths expected;
    };

    const std::vector<Case> cases {
        { "the unit", hidReportDescriptorUnitDescriptor, { 65, 65, false } },
        { "numbered reports: the longest counts, the id byte is the frame's",
          { 0x85, 0x01, 0x75, 0x08, 0x95, 0x10, 0x81, 0x02,    // id 1: 16 input bytes
            0x85, 0x02, 0x95, 0x20, 0x81, 0x02,                // id 2: 32 input bytes
            0x85, 0x03, 0x95, 0x04, 0x91, 0x02 },              // id 3: 4 output bytes
          { 33, 5, true } },
        { "bits round up to bytes", { 0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x75, 0x05, 0x95, 0x01, 0x81, 0x03 }, { 2, 0, false } },
        { "push and pop restore the globals",
          { 0x75, 0x08, 0x95, 0x02, 0xA4, 0x95, 0x10, 0x81, 0x02, 0xB4, 0x91, 0x02 }, { 17, 3, false } },
        { "a long item is skipped", { 0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02 }, { 2, 0, false } },
        { "four-byte item data", { 0x77, 0x08, 0x00, 0x00, 0x00, 0x97, 0x02, 0x00, 0x00, 0x00, 0x91, 0x02 }, { 0, 3, false } },
        { "feature reports do not count", { 0x75, 0x08, 0x95, 0x40, 0xB1, 0x02 }, { 0, 0, false } },
        { "empty", {}, { 0, 0, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto lengths = parseHidReportLengths (c.descriptor);
        ASSERT_TRUE (lengths.has_value());
        EXPECT_EQ (*lengths, c.expected);
    }
}

TEST (HidReportDescriptor, RefusesDescriptorsItCannotReadSafely)
{
    DescriptorBytes deepPush;

    for (int i = 0; i < 9; ++i)
        deepPush.push_back (0xA4);

    const std::vector<std::pair<const char*, DescriptorBytes>> cases {
        { "item data past the end", { 0x75, 0x08, 0x96, 0x40 } },
        { "four-byte data cut short", { 0x97, 0x01, 0x00 } },
        { "long item past the end", { 0xFE, 0x10, 0x01, 0x00 } },
        { "long item without its header", { 0xFE, 0x01 } },
        { "pop without push", { 0xB4 } },
        { "push stack overflow", deepPush },
        { "report id 0", { 0x85, 0x00 } },
        { "report id beyond a byte", { 0x86, 0x00, 0x01 } },
        { "a report longer than any HID report",
          { 0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02 } },
        { "reports that add up past the limit",
          { 0x75, 0x08, 0x96, 0x00, 0x0C, 0x81, 0x02, 0x81, 0x02 } }, // 3072 + 3072 bytes
    };

    for (const auto& [what, descriptor] : cases)
    {
        SCOPED_TRACE (what);
        EXPECT_FALSE (parseHidReportLengths (descriptor).has_value());
    }

    // Every prefix of a valid descriptor is read without going out of bounds (ASan watches).
    for (std::size_t n = 0; n <= hidReportDescriptorUnitDescriptor.size(); ++n)
        parseHidReportLengths (std::span<const std::uint8_t> (hidReportDescriptorUnitDescriptor.data(), n));
}
