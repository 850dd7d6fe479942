/*
 * Checks that the clock face shows the time, session counter and colours held in a parameter
 * store, and that it follows each change without a repaint being asked for. The fixture joins a
 * settable clock, the processor that turns ticks into stored values, and a face listening to the
 * same store. A test either moves the clock and calls the timer callback by hand, or writes a
 * parameter directly, then reads the text or colour from the display. No real timer or message
 * loop takes part, so a clock change shows only after a tick, while a parameter change shows at
 * once.
 */
#include "Dialwise/widgets/QSDW_ClockComponent.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/DwisNa.h"
#include "Dialwise/QSDW_ClockProcessor.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace
{

// 2024-03-05 00:00:00 UTC; the manual clock's local time is UTC.
constexpr juce::int64 clockFaceTestMidnightMs = 1709596800000;

constexpr int clockFaceTestColourId = 21;
constexpr int clockFaceTestAlarmColourId = 22;
constexpr int clockFaceTestFormatId = 498;

class QSDW_ClockComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a fresh store and face, so values set in one test never reach the next.
        face.emplace (manager, 0);
        face->setBounds (0, 0, 760, 370);
    }

    // The tests read the display straight after this call, so they rely on listeners being told
    // before it returns.
    void set (int id, juce::var value) { manager.setNaParam (nullptr, id, value); }

    /** The processor's tick at a local time of day. */
    void tickAt (int hour, int minute)
    {
        // 13:30 gives 810 minutes, or 48,600,000 ms after midnight. The largest case, 23:59, gives
        // 86,340,000, so the int arithmetic cannot overflow before it is added to the 64-bit
        // midnight.
        clock.set (clockFaceTestMidnightMs + (hour * 60 + minute) * 60000);
        clockProcessor.timerCallback();
    }

    juce::Colour lit (const Dwis_7SegDisplay& display) const { return display.findColour (Dwis_7SegDisplay::litColourId); }

    Dwis_ParamsManager manager { nullptr };
    QSDW_ManualWallClock clock { clockFaceTestMidnightMs, 0 };
    QSDW_ClockProcessor clockProcessor { manager, clock };
    // Declared last so that it is destroyed first, while the manager it was built with still
    // exists. It is optional so that a test can destroy it early.
    std::optional<QSDW_ClockComponent> face;
};

} // namespace

TEST_F (QSDW_ClockComponentTest, ShowsTheWallTimeOfTheClockProcessorIn24And12HourForm)
{
    struct Case
    {
        int hour, minute;
        const char* in24;
        const char* in12;
    };

    // The hours around midnight and noon are where the 12-hour form departs from a plain
    // remainder: 0 and 12 both read as 12, and only the half of the day tells them apart.
    const Case cases[] = {
        { 9, 5, "09:05", "09:05 AM" },   { 0, 5, "00:05", "12:05 AM" },  { 0, 0, "00:00", "12:00 AM" },
        { 11, 59, "11:59", "11:59 AM" }, { 12, 0, "12:00", "12:00 PM" }, { 12, 30, "12:30", "12:30 PM" },
        { 13, 30, "13:30", "01:30 PM" }, { 22, 7, "22:07", "10:07 PM" }, { 23, 59, "23:59", "11:59 PM" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in24);
        // The case before this one left the 12-hour format set, so the 24-hour one has to be put
        // back first.
        set (clockFaceTestFormatId, 1);
        tickAt (c.hour, c.minute);
        EXPECT_EQ (face->getClockDisplay().getDisplayText(), c.in24);

        // The format applies at once, without waiting for the next tick.
        set (clockFaceTestFormatId, 0);
        EXPECT_EQ (face->getClockDisplay().getDisplayText(), c.in12);
        // 1 stands for the morning and 2 for the afternoon; noon itself, hour 12, already counts
        // as 2.
        EXPECT_EQ (face->getClockDisplay().getState().amPm, c.hour < 12 ? 1 : 2);

        tickAt (c.hour, c.minute);
        EXPECT_EQ (face->getClockDisplay().getDisplayText(), c.in12);
    }
}

TEST_F (QSDW_ClockComponentTest, ShowsTheSessionCounterAsHoursMinutesAndSeconds)
{
    // The stopper counts wall-clock time between the processor's ticks.
    set (DwisNa::clockStopperStart, true);
    // 100 s and then 25 s make 125 s, which reads 00:02:05. Two unequal steps show that the
    // elapsed time is added up, not the number of ticks.
    clock.advance (100000);
    clockProcessor.timerCallback();
    clock.advance (25000);
    clockProcessor.timerCallback();
    EXPECT_EQ (face->getSessionDisplay().getDisplayText(), "00:02:05");

    // Any counter from the store, saved states included, reads as a valid time.
    struct Case
    {
        juce::var counter;
        const char* text;
    };

    // 3725 is 3600 + 2 * 60 + 5. Hours wrap at 100, so 360000 s more changes nothing. Negative and
    // unreadable values give zero, fractions round to the nearest second, and 2147483647 s is
    // 596523 h 14 min 7 s, of which the hours keep 23.
    const Case cases[] = {
        { 0, "00:00:00" },
        { 3725, "01:02:05" },
        { 359999, "99:59:59" },
        { 360000 + 3725, "01:02:05" },
        { -5, "00:00:00" },
        { 7.6, "00:00:08" },
        { std::numeric_limits<double>::quiet_NaN(), "00:00:00" },
        { 1.0e12, "23:14:07" }, // saturates at 2147483647 s
        { "61", "00:01:01" },
        { juce::var(), "00:00:00" },
    };

    // Traced by place: the text of a NaN is undefined behaviour in JUCE.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (&c - cases);
        set (DwisNa::clockCounter, c.counter);
        EXPECT_EQ (face->getSessionDisplay().getDisplayText(), c.text);
    }
}

TEST_F (QSDW_ClockComponentTest, TheSessionTimerTakesTheAlarmColourOnceTheSessionReachesItsLimit)
{
    // Colours as the settings write them: RGB with alpha 0.
    set (clockFaceTestColourId, 0x0000FF00);
    set (clockFaceTestAlarmColourId, 0x00FF0000);
    EXPECT_EQ (lit (face->getClockDisplay()), juce::Colour (0xFF00FF00));
    EXPECT_EQ (lit (face->getSessionDisplay()), juce::Colour (0xFF00FF00));

    // Duration 480 minutes, alarm 15 before the end: the limit is 465 minutes.
    set (DwisNa::clockCounter, 465 * 60 - 2);
    set (DwisNa::clockStopperStart, true);
    clock.advance (1000);
    clockProcessor.timerCallback();
    EXPECT_EQ (lit (face->getSessionDisplay()), juce::Colour (0xFF00FF00));

    clock.advance (1000);
    clockProcessor.timerCallback();
    EXPECT_EQ (face->getSessionDisplay().getDisplayText(), "07:45:00");
    EXPECT_EQ (lit (face->getSessionDisplay()), juce::Colour (0xFFFF0000));
    EXPECT_EQ (lit (face->getClockDisplay()), juce::Colour (0xFF00FF00));

    // Colour changes while the alarm shows.
    set (clockFaceTestAlarmColourId, 0x000000FF);
    EXPECT_EQ (lit (face->getSessionDisplay()), juce::Colour (0xFF0000FF));
    set (clockFaceTestColourId, 0x00FFFF00);
    EXPECT_EQ (lit (face->getClockDisplay()), juce::Colour (0xFFFFFF00));
    EXPECT_EQ (lit (face->getSessionDisplay()), juce::Colour (0xFF0000FF));

    // A longer session takes the alarm back; so does a reset.
    set (DwisNa::clockDurationOfSession, 600);
    // With 600 minutes the limit moves to 585, or 35100 s, above the 27900 s on the counter. No
    // tick is needed for the colour to follow.
    EXPECT_EQ (lit (face->getSessionDisplay()), juce::Colour (0xFFFFFF00));
    set (DwisNa::clockDurationOfSession, 480);
    EXPECT_EQ (lit (face->getSessionDisplay()), juce::Colour (0xFF0000FF));
    set (DwisNa::clockStopperReset, true);
    EXPECT_EQ (face->getSessionDisplay().getDisplayText(), "00:00:00");
    EXPECT_EQ (lit (face->getSessionDisplay()), juce::Colour (0xFFFFFF00));
}

TEST_F (QSDW_ClockComponentTest, AFaceBuiltLaterShowsTheStoredValuesAtOnce)
{
    // A screen switched to the clock builds a new face while the session runs.
    set (clockFaceTestFormatId, 0);
    set (clockFaceTestColourId, 0x00112233);
    set (clockFaceTestAlarmColourId, 0x00445566);
    // One minute past the 465-minute limit, so the new face must find the alarm by itself, without
    // a counter change to tell it.
    set (DwisNa::clockCounter, 466 * 60);
    tickAt (13, 30);

    QSDW_ClockComponent later (manager, 1);
    EXPECT_EQ (later.getClockDisplay().getDisplayText(), "01:30 PM");
    EXPECT_EQ (later.getSessionDisplay().getDisplayText(), "07:46:00");
    EXPECT_EQ (lit (later.getClockDisplay()), juce::Colour (0xFF112233));
    EXPECT_EQ (lit (later.getSessionDisplay()), juce::Colour (0xFF445566));
}

TEST_F (QSDW_ClockComponentTest, ColourValuesFromTheStoreAlwaysGiveAnOpaqueColour)
{
    struct Case
    {
        juce::var value;
        juce::uint32 colour;
    };

    // Only the low 24 bits count and alpha is forced to FF: 0x1FF00FF00 keeps 00FF00, and
    // 16711680.0 is 0xFF0000. A value that is not a number, or is too large for one, gives opaque
    // black.
    const Case cases[] = {
        { static_cast<int> (0xFF6FEA1Fu), 0xFF6FEA1F },
        { 0x00123456, 0xFF123456 },
        { 16711680.0, 0xFFFF0000 },
        { static_cast<juce::int64> (0x1FF00FF00), 0xFF00FF00 },
        { "255", 0xFF0000FF },
        { std::numeric_limits<double>::quiet_NaN(), 0xFF000000 },
        { 1.0e300, 0xFF000000 },
        { juce::var(), 0xFF000000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (&c - cases);
        set (clockFaceTestColourId, c.value);
        EXPECT_EQ (lit (face->getClockDisplay()), juce::Colour (c.colour));
    }
}

TEST_F (QSDW_ClockComponentTest, PaintsBothDisplaysBlackWithDarkUnlitSegmentsAtBothScales)
{
    EXPECT_EQ (face->getClockDisplay().getBounds(), juce::Rectangle<int> (40, 30, 680, 141));
    EXPECT_EQ (face->getSessionDisplay().getBounds(), juce::Rectangle<int> (40, 221, 680, 141));

    set (clockFaceTestColourId, 0x00FFA000);
    // The format is left at its default, which has to be 24-hour here: 02:07 would start with a 0,
    // whose top segment is lit.
    tickAt (14, 7);
    const auto& display = face->getClockDisplay();
    const auto u = display.getUnit();
    ASSERT_GT (u, 50.0f);

    // The '1' of 14:07: segment b (upper right) lit, a (top) unlit; a point of the display's own
    // background left of the digits; the face beside the displays.
    const auto inFace = [&] (juce::Point<float> p) { return p + display.getPosition().toFloat(); };
    // Digit positions are given for upright digits; slanted() moves a point to where it is drawn,
    // and inFace adds the display's place in the face.
    const auto litPoint = inFace (display.slanted ({ display.getDigitX (0) + 0.51f * u, display.getTop() + 0.26f * u }));
    const auto unlitPoint = inFace (display.slanted ({ display.getDigitX (0) + 0.28f * u, display.getTop() + 0.05f * u }));
    const auto displayBackground = inFace ({ 4.0f, 4.0f });
    const juce::Point<float> faceBackground { 20.0f, 100.0f };

    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto image = qs::test::renderComponent (*face, scale);
        const auto at = [&] (juce::Point<float> p)
        {
            return image.getPixelAt (static_cast<int> (p.x * scale), static_cast<int> (p.y * scale));
        };

        EXPECT_EQ (at (litPoint), juce::Colour (0xFFFFA000));
        EXPECT_EQ (at (unlitPoint), juce::Colour (0xFF0B0909));
        EXPECT_EQ (at (displayBackground), juce::Colour (0xFF000000));
        EXPECT_EQ (at (faceBackground), juce::Colour (0xFF0B0909));
    }
}

TEST_F (QSDW_ClockComponentTest, AFaceThatIsGoneHearsNothing)
{
    face.reset();

    // Each of these would reach a listener left behind.
    for (const auto id : { clockFaceTestColourId, clockFaceTestAlarmColourId, DwisNa::clockAlarm, clockFaceTestFormatId,
                           DwisNa::clockData, DwisNa::clockCounter })
        set (id, 1);

    clockProcessor.timerCallback();
    // Reaching this line is the whole check: a call into the destroyed face would be undefined
    // behaviour, not a failed expectation.
    SUCCEED();
}
