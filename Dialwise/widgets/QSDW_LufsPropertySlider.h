#pragma once

#include "Dialwise/widgets/QSDW_FlatSlider.h"
#include "Dialwise/widgets/ScreenPalette.h"
#include "framework/params/QsParamsManager.h"

#include <array>
#include <cstdint>

class Dwis_ParamsManager;

/** The value box of the loudness screen that edits the selected loudness property of one side (NA
    371 left / 378 right: 1 target, 2 short-term minimum, 3 short-term maximum, 4 true-peak limit) or,
    for property 0 ("TIMER"), shows the measured time, which the loudness display writes into the box.

    Selecting a property loads its range, default (a double-click or a click with the reset modifier
    returns to it) and current value, and copies the shown value to "LUFS MESSAGE A" (NA 266 / 267). A
    drag or a typed value writes the property's parameter (372..375 / 379..382), whose change the box
    then shows; a typed number outside the range is limited to it and snapped to 0.1. Values that
    change elsewhere are shown while their property is selected.

    The play state its screen shows (showPlayState) colours the value: steady in the numbers colour
    while READY, STOPPED or PLAYING; while PAUSED it alternates every 400 ms with grey, starting with
    800 ms in the numbers colour. Every colour shown is also written, as RGB, to "LUFS NUMBERS COLOR"
    (270 / 271).

    Message thread only. */
class QSDW_LufsPropertySlider final : public QSDW_FlatSlider,
                                      private juce::Timer,
                                      public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    static constexpr int blinkIntervalMs = 400;

    /** side: 0 left, anything else right. */
    QSDW_LufsPropertySlider (Dwis_ParamsManager& params, int side);
    ~QSDW_LufsPropertySlider() override;

    /** Property 1..4: the value with one decimal (-23.0). Otherwise the value read as milliseconds,
        "hh:mm:ss:t" (01:02:03:4), or "t > 99 h" from 100 hours on. */
    juce::String valueToText (float value) override;

    /** Property 1..4: limited to the property's range and snapped to its 0.1 grid; otherwise as typed. */
    float typedNumberToValue (float typedNumber) override;

    void paramChanged (int id, juce::var value) override;

    /** The play state the screen shows (0 READY, 1 STOPPED, 2 PLAYING, 3 PAUSED); another value
        changes nothing. A PAUSED starts the blink afresh. */
    void showPlayState (int state);

    /** The blink clock's step (called by the timer every 400 ms while paused). */
    void timerCallback() override;

    /** Starts (on) or ends the blink; ending it shows and writes the numbers colour. */
    void setBlinking (bool on);

    int getProperty() const noexcept { return property; }
    int getPlayState() const noexcept { return playState; }
    bool isBlinkOn() const noexcept { return blinkOn; }
    bool isBlinkTimerRunning() const noexcept { return isTimerRunning(); }
    juce::Colour getNumbersColour() const noexcept { return numbersColour; }
    juce::Colour getShownColour() const { return valueBox.findColour (juce::Label::textColourId); }

    /** The two time counters of the measurement, which the loudness screen clears on a new
        integration time. */
    std::array<std::int64_t, 2> timerCounters {};

private:
    int propertyIdOf (int p) const noexcept { return targetId + (p - 1); }
    void showColour (juce::Colour colour);

    Dwis_ParamsManager& paramsManager;
    const int propertyId, targetId, messageId, numbersColourId;
    int property = 0;
    int playState = 0;
    std::array<juce::NormalisableRange<double>, 4> propertyRanges;
    bool blinkOn = false;
    bool blinkPhase = false;
    juce::Colour numbersColour { ScreenPalette::cream };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_LufsPropertySlider)
};
