/*
 * Packs the session clock's parameters into the clock screen's report payload, writing the same 12
 * bytes into both halves. The constructor registers bindings that pair a conversion of the stored
 * value with a writer for a few payload bytes. The writers run later, when the HID thread pulls
 * values, and touch separate bytes, so their order does not matter.
 */
#include "Dialwise/hid/HidNaPrms_ClockData.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/hid/HidParamBinding.h"

#include <cmath>

namespace
{

constexpr int clockColourId = 21;
constexpr int alarmColourId = 22;

} // namespace

HidNaPrms_ClockData::HidNaPrms_ClockData (juce::QsParamsManager& params)
    : HidBindingBlock (HidBlockId::clockData)
{
    using namespace HidFieldConversion;

    for (int half = 0; half < 2; ++half)
    {
        // The writers keep this raw pointer, so the payload must stay at its address as long as
        // the bindings exist.
        auto* record = payload.data() + halfSize * half;

        // 13:45 arrives as 13 × 256 + 45 = 3373 and leaves as the bytes 0D 2D.
        addBinding (makeParamBinding (params, DwisNa::clockData, integerOf, [record] (std::int32_t value)
        {
            record[0] = static_cast<std::uint8_t> ((value >> 8) & 0xFF);
            record[1] = static_cast<std::uint8_t> (value & 0xFF);
        }));

        addBinding (makeParamBinding (params, DwisNa::clockCounter, integerOf, [record] (std::int32_t seconds)
        {
            // Remainders keep the sign of the dividend; the unit takes the low bytes.
            const auto t = static_cast<double> (seconds);
            // 3725 s gives 1 h, 2 min, 5 s; at 360000 s the hours wrap to 0.
            const auto hours = std::fmod (std::floor (t / 3600.0), 100.0);
            const auto minutes = std::fmod (std::floor (t / 60.0), 60.0);
            const auto secs = std::fmod (t, 60.0);
            // The step through a signed integer is needed for negative counts: converting a
            // negative double straight to an unsigned byte is undefined, while -1 masked this way
            // gives FF.
            record[2] = static_cast<std::uint8_t> (static_cast<std::int32_t> (hours) & 0xFF);
            record[3] = static_cast<std::uint8_t> (static_cast<std::int32_t> (minutes) & 0xFF);
            record[4] = static_cast<std::uint8_t> (static_cast<std::int32_t> (secs) & 0xFF);
        }));

        addBinding (makeParamBinding (params, clockColourId, integerOf, [record] (std::int32_t argb) { writeColour (record + 5, argb); }));
        addBinding (makeParamBinding (params, alarmColourId, integerOf, [record] (std::int32_t argb) { writeColour (record + 8, argb); }));

        // The unit lights its alarm once the session has reached its limit, which the parameter
        // tells as false.
        addBinding (makeParamBinding (params, DwisNa::clockAlarm,
                                      [] (const juce::var& v) { return booleanOf (v) ? 0 : 1; },
                                      [record] (std::int32_t alarm) { record[11] = alarm != 0 ? 1 : 0; }));
    }
}
