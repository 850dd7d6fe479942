// Gallery pictures of the clock widgets: the clock face as the clock processor drives it from a
// hand-set wall clock (24 and 12 hour, the session timer running and in alarm), the seven-segment
// display's states, and the time picker closed and with its bubble open, at scales 1.0 and 2.0.
// Then the clock screen on both sides, running and in alarm, 24 and 12 hour, with its settings panel
// open and each of the panel's time pickers open; and the metronome screen on both sides, with its
// controls shown and hidden and its gear panel open.

#include "tests/gallery/Gallery.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/DwisNa.h"
#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "Dialwise/screens/Dwis_ScreenFactory.h"
#include "Dialwise/QSDW_ClockProcessor.h"
#include "Dialwise/screens/QSDW_ClockScr.h"
#include "Dialwise/screens/QSDW_MetroScr.h"
#include "Dialwise/widgets/Dwis_7SegDisplay.h"
#include "Dialwise/widgets/QSDW_ClockComponent.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "Dialwise/widgets/QsTimePicker.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/shared/kit/ManualFrameSource.h"

namespace qs::gallery
{

namespace
{

const juce::Colour clockMetroDesk { 0xFF202124 };

// 2024-03-05 00:00:00 UTC; the hand-set clock's local time is UTC.
constexpr juce::int64 clockMetroMidnightMs = 1709596800000;

struct ClockMetroFaceState
{
    int hour, minute;     // local time of day
    int sessionSeconds;   // how long the stopper has run
    bool use24Hour;
};

/** The clock face of a screen (760 x 370) after the clock processor has run the stopper for the
    session's length and ticked at the time of day. */
juce::Image clockMetroFace (const ClockMetroFaceState& s, float scale)
{
    Dwis_ParamsManager params (nullptr);
    QSDW_ManualWallClock clock (clockMetroMidnightMs + (s.hour * 60 + s.minute) * 60000 - s.sessionSeconds * 1000);
    QSDW_ClockProcessor clockProcessor (params, clock);
    QSDW_ClockComponent face (params, 0);
    face.setBounds (0, 0, 760, 370);

    params.setNaParam (nullptr, 498, s.use24Hour ? 1 : 0);
    params.setNaParam (nullptr, DwisNa::clockStopperStart, true);

    for (int left = s.sessionSeconds * 1000; left > 0; left -= 250000)
    {
        clock.advance (juce::jmin (left, 250000));
        clockProcessor.timerCallback();
    }

    clockProcessor.timerCallback();
    params.setNaParam (nullptr, DwisNa::clockStopperStart, false);
    return snapshot (face, scale);
}

juce::Image clockMetroFaces (float scale)
{
    // The default session is 480 minutes with the alarm 15 minutes before its end.
    return stack ({ clockMetroFace ({ 14, 7, 3725, true }, scale), clockMetroFace ({ 22, 7, 600, false }, scale),
                    clockMetroFace ({ 9, 41, 465 * 60 + 12, true }, scale), clockMetroFace ({ 0, 5, 59, false }, scale) },
                  clockMetroDesk);
}

const Picture clockFace1 ("clock-face-scale-1", [] { return clockMetroFaces (1.0f); });
const Picture clockFace2 ("clock-face-scale-2", [] { return clockMetroFaces (2.0f); });

/** One display per text, in the clock face's colours and in the display's own defaults. */
juce::Image clockMetroDisplays (float scale)
{
    std::vector<juce::Image> rows;

    for (const auto* text : { "--:--", "12:34", "12 34", "09:15 PM", "09:15 AM", "12:34:56", "09:15 pm", "88:88 AM" })
    {
        std::vector<juce::Image> pair;

        for (const bool faceColours : { true, false })
        {
            Dwis_7SegDisplay display;
            display.setBounds (0, 0, 300, 90);

            if (faceColours)
            {
                display.setColour (Dwis_7SegDisplay::backgroundColourId, juce::Colour (0xFF000000));
                display.setColour (Dwis_7SegDisplay::unlitColourId, juce::Colour (0xFF0B0909));
                display.setColour (Dwis_7SegDisplay::litColourId, juce::Colour (0xFF6FEA1F));
            }

            display.setDisplayText (text);
            pair.push_back (snapshot (display, scale));
        }

        juce::Image row (juce::Image::ARGB, pair[0].getWidth() * 2 + 8, pair[0].getHeight(), true);
        juce::Graphics g (row);
        g.drawImageAt (pair[0], 0, 0);
        g.drawImageAt (pair[1], pair[0].getWidth() + 8, 0);
        rows.push_back (row);
    }

    return stack (rows, clockMetroDesk);
}

const Picture displays1 ("seven-segment-display-scale-1", [] { return clockMetroDisplays (1.0f); });
const Picture displays2 ("seven-segment-display-scale-2", [] { return clockMetroDisplays (2.0f); });

/** A settings panel's 800 x 480 with two pickers at the clock panel's rows, one of them with its
    bubble open (below it), or a picker near the bottom with its bubble flipped above it. */
juce::Image clockMetroPickers (int open, float scale)
{
    struct Panel final : public juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xDD323030), 0.0f, static_cast<float> (getHeight()),
                                                     juce::Colour (0xDD111111), static_cast<float> (getWidth()), 0.0f, false));
            g.fillAll();
        }
    };

    Panel panel;
    panel.setBounds (0, 0, 800, 480);
    juce::QsTimePicker duration, alarm, late;

    for (auto* picker : { &duration, &alarm, &late })
        panel.addAndMakeVisible (picker);

    duration.setBounds (510, 110, 100, 40);
    alarm.setBounds (510, 160, 100, 40);
    late.setBounds (120, 420, 100, 40);
    duration.setMinuteOfDay (1440, false);
    alarm.setMinuteStep (5);
    alarm.setMinuteOfDay (15, false);
    late.setMinuteOfDay (23 * 60 + 59, false);

    if (open == 0)
        duration.showPopup();
    else if (open == 1)
        alarm.showPopup();
    else if (open == 2)
        late.showPopup();

    juce::Image image (juce::Image::ARGB, juce::roundToInt (800 * scale), juce::roundToInt (480 * scale), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xFF0B0909));
    g.drawImageAt (snapshot (panel, scale), 0, 0);
    return image;
}

const Picture pickers1 ("time-picker-scale-1", [] {
    return stack ({ clockMetroPickers (-1, 1.0f), clockMetroPickers (0, 1.0f), clockMetroPickers (1, 1.0f), clockMetroPickers (2, 1.0f) },
                  clockMetroDesk);
});
const Picture pickers2 ("time-picker-scale-2", [] {
    return stack ({ clockMetroPickers (0, 2.0f), clockMetroPickers (2, 2.0f) }, clockMetroDesk);
});

//==============================================================================
/** What of a clock screen is open: nothing, its settings panel, or the panel with one picker's bubble. */
enum class ClockMetroOpen
{
    nothing,
    panel,
    durationBubble,
    alarmBubble
};

/** A clock screen of a side as the editor builds it, showing a time of day and a session timer (the
    values the clock processor keeps; a session past its limit shows in the alarm colour). */
juce::Image clockMetroClockScreen (int side, const ClockMetroFaceState& s, ClockMetroOpen open, float scale)
{
    qs::test::QuietProcessor processor;
    qs::test::ManualFrameSource frames;
    Dwis_ScreenAnimator animator (frames);
    auto& params = processor.getDwisParamsManager();

    // The time format is a setting of the whole machine: given back once the picture is taken.
    const auto machineFormat = params.getNaValue (498);
    params.setNaParam (nullptr, 498, s.use24Hour ? 1 : 0);
    params.setNaParam (nullptr, DwisNa::clockDurationOfSession, 1440);
    params.setNaParam (nullptr, DwisNa::clockAlarmThreshold, 45);

    // No message loop runs here, so the processor's own clock never ticks over these values.
    params.setNaParam (nullptr, DwisNa::clockStopperStart, true);
    params.setNaParam (nullptr, DwisNa::clockData, s.hour * 256 + s.minute);
    params.setNaParam (nullptr, DwisNa::clockCounter, s.sessionSeconds);

    auto built = createScreen (1, side, QSDW_MeterContext::of (processor, animator));
    auto& screen = dynamic_cast<QSDW_ClockScr&> (*built);
    screen.setBounds (0, 0, 800, 480);

    if (open != ClockMetroOpen::nothing)
    {
        auto& panel = screen.getPanel();
        panel.setBounds (0, 0, 800, 480);
        panel.setVisible (true);

        if (open == ClockMetroOpen::durationBubble)
            panel.getDurationPicker().showPopup();
        else if (open == ClockMetroOpen::alarmBubble)
            panel.getAlarmPicker().showPopup();
    }

    auto image = snapshot (screen, scale);
    params.setNaParam (nullptr, DwisNa::clockStopperStart, false);
    params.setNaParam (nullptr, 498, machineFormat);
    return image;
}

/** Left: 24 hour, the session running; right: 12 hour, the session past its limit (23:15 of 24 h
    with the alarm 45 minutes before the end). */
std::vector<juce::Image> clockMetroClockScreens (float scale, bool withPanels)
{
    const ClockMetroFaceState running { 14, 7, 3725, true }, alarm { 22, 7, 23 * 3600 + 15 * 60 + 12, false };
    std::vector<juce::Image> images { clockMetroClockScreen (0, running, ClockMetroOpen::nothing, scale),
                                      clockMetroClockScreen (1, alarm, ClockMetroOpen::nothing, scale) };

    if (withPanels)
    {
        images.push_back (clockMetroClockScreen (0, running, ClockMetroOpen::panel, scale));
        images.push_back (clockMetroClockScreen (1, alarm, ClockMetroOpen::durationBubble, scale));
        images.push_back (clockMetroClockScreen (0, running, ClockMetroOpen::alarmBubble, scale));
    }

    return images;
}

const Picture clockScreens1 ("clock-screen-scale-1", [] { return stack (clockMetroClockScreens (1.0f, true), clockMetroDesk); });
const Picture clockScreens2 ("clock-screen-scale-2", [] { return stack (clockMetroClockScreens (2.0f, true), clockMetroDesk); });

//==============================================================================
/** A metronome screen of a side as the editor builds it: its controls shown or hidden (NA 438), its
    gear panel open or not. */
juce::Image clockMetroMetroScreen (int side, bool controls, bool panelOpen, float scale)
{
    qs::test::QuietProcessor processor;
    qs::test::ManualFrameSource frames;
    Dwis_ScreenAnimator animator (frames);
    processor.getDwisParamsManager().setNaParam (nullptr, 438, controls);

    auto built = createScreen (2, side, QSDW_MeterContext::of (processor, animator));
    auto& screen = dynamic_cast<QSDW_MetroScr&> (*built);
    screen.setBounds (0, 0, 800, 480);

    if (panelOpen)
    {
        screen.getPanel().openOverScreen();
        screen.getPanel().getTestSwitch().setSelectedIndex (1, false);
    }

    return snapshot (screen, scale);
}

std::vector<juce::Image> clockMetroMetroScreens (float scale)
{
    return { clockMetroMetroScreen (0, true, false, scale), clockMetroMetroScreen (1, true, false, scale),
             clockMetroMetroScreen (1, false, false, scale), clockMetroMetroScreen (0, true, true, scale) };
}

const Picture metroScreens1 ("metro-screen-scale-1", [] { return stack (clockMetroMetroScreens (1.0f), clockMetroDesk); });
const Picture metroScreens2 ("metro-screen-scale-2", [] { return stack (clockMetroMetroScreens (2.0f), clockMetroDesk); });

} // namespace

} // namespace qs::gallery
