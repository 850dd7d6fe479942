/*
 * Fills the loudness block of one screen side by walking the field numbers and binding each one to
 * its place in payload. fieldParamId turns a field number into a parameter id, and the constructor
 * picks a conversion and a writer by the kind of field: number, text, colour or switch. The
 * writers hold pointers into payload, so the block must stay where it was built while its bindings
 * live.
 */
#include "Dialwise/hid/HidNaPrms_LufsData.h"

#include "Dialwise/hid/HidFieldDefaults.h"
#include "Dialwise/hid/HidParamBinding.h"

#include <algorithm>

int HidNaPrms_LufsData::fieldParamId (int side, int field) noexcept
{
    if ((side != 0 && side != 1) || field < 0 || field >= numFields)
        return -1;

    // The sides alternate, so neighbouring ids belong to the same field: field 7 is 258 on the
    // left and 259 on the right.
    return 244 + 2 * field + side;
}

HidNaPrms_LufsData::HidNaPrms_LufsData (juce::QsParamsManager& params, int side)
    : HidBindingBlock (side == 0 || side == 1 ? static_cast<std::uint8_t> (HidBlockId::lufsDataLeft + side)
                                              : HidBlockId::stateReply)
{
    using namespace HidFieldConversion;
    using Message = HidNonAutomatableParameter_BUF<16>;

    const auto tenths = [] (const juce::var& v) -> std::int32_t { return tenthsOf (static_cast<double> (v)); };
    const auto int16At = [this] (int offset)
    {
        auto* field = payload.data() + offset;
        // The mask keeps the low 16 bits, so -1 stays -1 while a count of 70000 becomes 4464.
        return [field] (std::int32_t value) { writeInt16 (field, static_cast<std::int16_t> (value & 0xFFFF)); };
    };

    // Fields 0..10: numbers.
    for (int field = 0; field <= 10; ++field)
    {
        const auto isCount = field == 7 || field == 8;
        // The two conversions have different types, so both are wrapped in FromParameter to give
        // the conditional one common type.
        addBinding (makeParamBinding (params, fieldParamId (side, field),
                                      isCount ? HidNonAutomatableParameter_INT::FromParameter (integerOf)
                                              : HidNonAutomatableParameter_INT::FromParameter (tenths),
                                      int16At (2 * field)));
    }

    // Fields 11, 12: the two message lines.
    for (const auto offset : { 22, 38 })
    {
        auto* line = payload.data() + offset;
        // All 16 bytes of the buffer are copied, its zero fill included, so a shorter message
        // leaves nothing of the longer one before it.
        addBinding (std::make_unique<Message> (params, fieldParamId (side, offset == 22 ? 11 : 12),
            [] (const juce::var& v, Message::Bytes& text) { writeText (v, 15, 15, text); },
            [line] (const Message::Bytes& text) { std::copy (text.begin(), text.end(), line); }));
    }

    // Fields 13, 14: colours.
    for (const auto& [field, offset] : { std::pair { 13, 54 }, std::pair { 14, 57 } })
    {
        auto* colour = payload.data() + offset;
        addBinding (makeParamBinding (params, fieldParamId (side, field), integerOf,
                                      [colour] (std::int32_t argb) { writeColour (colour, argb); }));
    }

    // Fields 15..21: the switches, bits 0..6 of byte 60; unit and scale are set only by the value 1.
    auto* switches = payload.data() + 60;

    for (int field = 15; field < numFields; ++field)
    {
        // Field 15 takes bit 0, so field 18 sets 1 << 3 = 0x08.
        const auto bit = static_cast<std::uint8_t> (1u << (field - 15));
        const auto byValueOne = field == 16 || field == 17;

        addBinding (makeParamBinding (params, fieldParamId (side, field),
                                      [byValueOne] (const juce::var& v) -> std::int32_t
                                      {
                                          // Fields 16 and 17 are compared with 1, so a value of 2
                                          // leaves their bit clear.
                                          return byValueOne ? (integerOf (v) == 1 ? 1 : 0) : (booleanOf (v) ? 1 : 0);
                                      },
                                      [switches, bit] (std::int32_t on)
                                      {
                                          // The seven bindings share this byte; each changes its
                                          // own bit, and the mask keeps bit 7 at 0.
                                          writeFlag (*switches, bit, on != 0);
                                          *switches &= 0x7F;
                                      }));
    }

    initHidMessageLines (std::span<std::uint8_t, HidFieldDefaults::loudnessPayloadSize> (payload));
}
