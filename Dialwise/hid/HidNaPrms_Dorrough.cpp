/*
 * Builds the two payloads of the Dorrough screen: a configuration with name, colour and scale type
 * for both sides, and the LED masks, packed as 20-bit fields without gaps. Both constructors first
 * bind the parameters and then write default records straight into the payload, where they stand
 * until a pull replaces them. The LED fields do not end on byte boundaries, so access goes bit by
 * bit through readMask and writeMask. The default configuration also draws on a process-wide
 * counter, so successive records differ in their scale type.
 */
#include "Dialwise/hid/HidNaPrms_Dorrough.h"

#include "Dialwise/hid/HidParamBinding.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{

// The name binding limits its text to one byte less than this, which leaves room for a closing
// zero.
constexpr int nameSize = 26;

/** Steps 0, 1, 2, 0, ... over every default configuration record of the process. */
std::atomic<std::uint8_t> defaultColourIndex { 0 };

} // namespace

void initHidDorroughText (std::span<std::uint8_t, HidNaPrms_DorroughCfg::recordSize> record) noexcept
{
    std::fill (record.begin(), record.end(), std::uint8_t (0));

    // Copies 18 characters without their terminator; the zero fill above supplies it.
    const char* text = "Dorrough text test";
    std::memcpy (record.data(), text, std::strlen (text));

    record[25] = 0x00;
    record[26] = 0x66;
    record[27] = 0x00;
    record[28] = 0x66;

    // The loop retries until this thread has moved the counter itself, so two threads building
    // records at once take different steps. `c` then holds the value before the step: the first
    // block of a process gets 0 on the left and 1 on the right, the next one 2 and 0.
    auto c = defaultColourIndex.load();
    while (! defaultColourIndex.compare_exchange_weak (c, static_cast<std::uint8_t> ((c + 1) % 3))) {}
    record[29] = std::min<std::uint8_t> (c & 7, 4);
}

// The four masks land on bits 0, 22-23, 44-45 and 79, so the record reads 01 00 C0 00 00 30 00 00
// 00 80.
void initHidFlagsField (std::span<std::uint8_t, HidNaPrms_DorroughData::recordSize> record) noexcept
{
    std::fill (record.begin(), record.end(), std::uint8_t (0));
    HidNaPrms_DorroughData::writeMask (record, 0, 0x00001);
    HidNaPrms_DorroughData::writeMask (record, 1, 0x0000C);
    HidNaPrms_DorroughData::writeMask (record, 2, 0x00030);
    HidNaPrms_DorroughData::writeMask (record, 3, 0x80000);
}

//==============================================================================
std::uint8_t HidNaPrms_DorroughCfg::scaleTypeByte (std::int32_t type) noexcept
{
    // The low bits are taken before the limit: 5 gives 4, but 9 gives 1, and -1 gives 7 and so 4.
    return std::min<std::uint8_t> (static_cast<std::uint8_t> (type & 7), 4);
}

HidNaPrms_DorroughCfg::HidNaPrms_DorroughCfg (juce::QsParamsManager& params)
    : HidBindingBlock (HidBlockId::dorroughConfig)
{
    using namespace HidFieldConversion;
    using Name = HidNonAutomatableParameter_BUF<nameSize>;

    for (int side = 0; side < 2; ++side)
    {
        auto* record = payload.data() + recordSize * side;

        addBinding (std::make_unique<Name> (params, 355 + side,
            [] (const juce::var& v, Name::Bytes& name) { writeText (v, nameSize - 1, nameSize - 1, name); },
            [record] (const Name::Bytes& name) { std::copy (name.begin(), name.end(), record); }));

        addBinding (makeParamBinding (params, 357 + side, integerOf, [record] (std::int32_t argb) { writeColour (record + 26, argb); }));
        addBinding (makeParamBinding (params, 359 + side, integerOf, [record] (std::int32_t type) { record[29] = scaleTypeByte (type); }));
    }

    for (int side = 0; side < 2; ++side)
        initHidDorroughText (bytes (static_cast<std::size_t> (recordSize * side), recordSize).first<recordSize>());

    // Lies behind both 30-byte records and has no binding, so it keeps this value.
    payload[60] = 0;
}

//==============================================================================
std::uint32_t HidNaPrms_DorroughData::readMask (std::span<const std::uint8_t, recordSize> record, int field) noexcept
{
    // A field outside 0..3 reads as an empty mask; it would otherwise index beyond the 10 bytes.
    if (field < 0 || field > 3)
        return 0;

    std::uint32_t mask = 0;

    for (int bit = 0; bit < 20; ++bit)
    {
        // Field 1 starts at bit 20, which is bit 4 of byte 2; field 3 ends at bit 79, the top bit
        // of byte 9.
        const auto k = 20 * field + bit;
        mask |= static_cast<std::uint32_t> ((record[static_cast<std::size_t> (k / 8)] >> (k % 8)) & 1) << bit;
    }

    return mask;
}

void HidNaPrms_DorroughData::writeMask (std::span<std::uint8_t, recordSize> record, int field, std::uint32_t mask) noexcept
{
    if (field < 0 || field > 3)
        return;

    // Fields 0 and 1 share byte 2, and fields 2 and 3 share byte 7. Setting or clearing single
    // bits leaves the neighbour's half of such a byte alone, so the four bindings can be pulled in
    // any order.
    for (int bit = 0; bit < 20; ++bit)
    {
        const auto k = 20 * field + bit;
        auto& byte = record[static_cast<std::size_t> (k / 8)];
        const auto b = static_cast<std::uint8_t> (1u << (k % 8));
        byte = static_cast<std::uint8_t> (((mask >> bit) & 1) != 0 ? (byte | b) : (byte & ~b));
    }
}

HidNaPrms_DorroughData::HidNaPrms_DorroughData (juce::QsParamsManager& params)
    : HidBindingBlock (HidBlockId::dorroughData)
{
    using namespace HidFieldConversion;

    for (int side = 0; side < 2; ++side)
    {
        const auto record = bytes (static_cast<std::size_t> (recordSize * side), recordSize).first<recordSize>();

        for (int field = 0; field < 4; ++field)
        {
            // The ids run by side, then by field: higher A on the right is 361 + 4 + 1 = 366.
            addBinding (makeParamBinding (params, 361 + 4 * side + field,
                                          [] (const juce::var& v) { return static_cast<std::int32_t> (static_cast<std::uint32_t> (integerOf (v)) & maskBits); },
                                          [record, field] (std::int32_t mask) { writeMask (record, field, static_cast<std::uint32_t> (mask)); }));
        }
    }

    for (int side = 0; side < 2; ++side)
        initHidFlagsField (bytes (static_cast<std::size_t> (recordSize * side), recordSize).first<recordSize>());
}
