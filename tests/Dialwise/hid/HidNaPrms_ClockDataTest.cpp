/*
 * Checks the 24-byte clock block, whose two 12-byte halves carry the same content. The tests set
 * parameters, call updateChanged() to refresh the image, and compare its bytes.
 */
#include "Dialwise/hid/HidNaPrms_ClockData.h"
#include "Dialwise/DwisNa.h"
#include "tests/Dialwise/hid/BlockTestSupport.h"

namespace
{

using ClockBlock = qs::test::BlockFixture;
using qs::test::Bytes;
using qs::test::payloadBytes;

} // namespace

TEST_F (ClockBlock, BothHalvesCarryTheClockTheCounterTheColoursAndTheAlarm)
{
    HidNaPrms_ClockData block (params);
    EXPECT_EQ (block.getBlockId(), 0xC1);
    EXPECT_EQ (block.size(), 24);

    setNa (DwisNa::clockData, 0x1234);
    setNa (21, static_cast<int> (0xFF6FEA1Fu));
    setNa (22, static_cast<int> (0xFFEF4206u));
    setNa (DwisNa::clockAlarm, true);
    setNa (DwisNa::clockCounter, 3725);
    EXPECT_TRUE (block.updateChanged());

    // The clock value goes high byte first, 0x1234 as 12 34. The counter 3725 is 1 h, 2 min and 5
    // s. Colours go blue, green, red without alpha, so 0xFF6FEA1F becomes 1F EA 6F.
    const Bytes half { 0x12, 0x34, 1, 2, 5, 0x1F, 0xEA, 0x6F, 0x06, 0x42, 0xEF, 0 };
    EXPECT_EQ (payloadBytes (block, 0, 12), half);
    EXPECT_EQ (payloadBytes (block, 12, 12), half);
    EXPECT_FALSE (block.updateChanged());

    // The alarm byte lights once the limit is reached, which the parameter says as false.
    setNa (DwisNa::clockAlarm, false);
    EXPECT_TRUE (block.updateChanged());
    EXPECT_EQ (block.data()[11], 1);
    EXPECT_EQ (block.data()[23], 1);
}

TEST_F (ClockBlock, TheCounterWrapsAtOneHundredHours)
{
    HidNaPrms_ClockData block (params);

    const std::vector<std::pair<int, Bytes>> cases {
        { 0, { 0, 0, 0 } },
        { 3725, { 1, 2, 5 } },
        { 359999, { 99, 59, 59 } },
        { 360000, { 0, 0, 0 } },
        { 363599, { 0, 59, 59 } },
    };

    // Hours are taken modulo 100: 363599 is 360000 + 3599 seconds, which shows as 0, 59, 59.
    for (const auto& [seconds, fields] : cases)
    {
        SCOPED_TRACE (seconds);
        setNa (DwisNa::clockCounter, seconds);
        block.updateChanged();
        EXPECT_EQ (payloadBytes (block, 2, 3), fields);
        EXPECT_EQ (payloadBytes (block, 14, 3), fields);
    }
}
