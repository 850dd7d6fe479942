/*
 * Walks a descriptor's bytes once, item by item, and adds up how many bits each report id carries
 * in each direction. Global items only change the running state; an Input or Output item uses the
 * state of that moment to add its fields to the total of the current id. At the end the longest
 * total per direction becomes a framed length, while malformed or oversized input ends the walk
 * with nullopt.
 */
#include "platform/HidReportDescriptor.h"

#include <algorithm>
#include <array>

namespace qs::platform
{

namespace
{

// Item types and tags of the short items that decide report sizes.
constexpr int mainItem = 0, globalItem = 1;
constexpr int inputTag = 0x8, outputTag = 0x9;
constexpr int reportSizeTag = 0x7, reportIdTag = 0x8, reportCountTag = 0x9, pushTag = 0xA, popTag = 0xB;

constexpr std::uint8_t longItemPrefix = 0xFE;
constexpr int maxGlobalStackDepth = 8;
constexpr std::uint64_t maxReportBits = static_cast<std::uint64_t> (maxHidReportBytes) * 8;

struct GlobalState
{
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

// Bits per report id (0 = unnumbered).
using ReportBits = std::array<std::uint32_t, 256>;

int framedLength (const ReportBits& bits) noexcept
{
    std::uint32_t longest = 0;

    for (const auto b : bits)
        longest = std::max (longest, b);

    // Rounds bits up to whole bytes and adds the id byte: 12 bits give (12 + 7) / 8 = 2, framed 3.
    // Zero bits mean there is no report, so no id byte is counted either.
    return longest == 0 ? 0 : static_cast<int> ((longest + 7) / 8) + 1;
}

} // namespace

std::optional<HidReportLengths> parseHidReportLengths (std::span<const std::uint8_t> descriptor) noexcept
{
    ReportBits inputBits {}, outputBits {};
    GlobalState global;
    std::array<GlobalState, maxGlobalStackDepth> stack {};
    int stackDepth = 0;
    bool numbered = false;

    std::size_t pos = 0;

    while (pos < descriptor.size())
    {
        const auto prefix = descriptor[pos];

        if (prefix == longItemPrefix)
        {
            // Long item: prefix, data size, long tag, data.
            if (pos + 2 >= descriptor.size())
                return std::nullopt;

            pos += 3u + descriptor[pos + 1];

            if (pos > descriptor.size())
                return std::nullopt;

            continue;
        }

        static constexpr std::array<std::size_t, 4> dataSizes { 0, 1, 2, 4 };
        // The prefix packs size code, type and tag: 0x75 gives one data byte, type 1 (global) and
        // tag 7, a Report Size. Size code 3 stands for four bytes.
        const auto dataSize = dataSizes[prefix & 3u];
        const auto type = (prefix >> 2) & 3;
        const auto tag = prefix >> 4;

        if (pos + 1 + dataSize > descriptor.size())
            return std::nullopt;

        std::uint32_t value = 0;

        for (std::size_t i = 0; i < dataSize; ++i)
            value |= static_cast<std::uint32_t> (descriptor[pos + 1 + i]) << (8 * i);

        pos += 1 + dataSize;

        if (type == globalItem)
        {
            switch (tag)
            {
                case reportSizeTag:  global.reportSize = value; break;
                case reportCountTag: global.reportCount = value; break;

                case reportIdTag:
                    // Id 0 is reserved for devices without numbered reports.
                    if (value == 0 || value > 255)
                        return std::nullopt;

                    global.reportId = value;
                    numbered = true;
                    break;

                case pushTag:
                    if (stackDepth == maxGlobalStackDepth)
                        return std::nullopt;

                    // Saves size, count and id together, so the matching Pop restores all three.
                    stack[static_cast<std::size_t> (stackDepth++)] = global;
                    break;

                case popTag:
                    if (stackDepth == 0)
                        return std::nullopt;

                    global = stack[static_cast<std::size_t> (--stackDepth)];
                    break;

                default: break;
            }
        }
        else if (type == mainItem && (tag == inputTag || tag == outputTag))
        {
            // Items with the same id are parts of one report, so their bits add up: size 8 and
            // count 64 add 512 bits, framed as 65 bytes. Id 0 collects everything until a Report
            // ID item appears.
            auto& bits = (tag == inputTag ? inputBits : outputBits)[global.reportId];
            // Both factors come from the device; 64 bits hold their largest product plus the old
            // total, so the limit is compared with the true sum.
            const auto total = static_cast<std::uint64_t> (bits)
                             + static_cast<std::uint64_t> (global.reportSize) * global.reportCount;

            if (total > maxReportBits)
                return std::nullopt;

            bits = static_cast<std::uint32_t> (total);
        }
    }

    return HidReportLengths { framedLength (inputBits), framedLength (outputBits), numbered };
}

} // namespace qs::platform
