#pragma once

#include "Dialwise/widgets/QSDW_ConvexButton.h"

/** The PAUSE button of the loudness screen: a convex button whose body, while blinking (the
    measurement is paused), is lit and dark by turns, 400 ms each; the loudness screen starts and
    ends the blink. Message thread only. */
class QSDW_LufsPauseButton final : public QSDW_ConvexButton,
                                   private juce::Timer
{
public:
    static constexpr int blinkIntervalMs = 400;

    QSDW_LufsPauseButton() = default;
    ~QSDW_LufsPauseButton() override;

    /** On: lit now and blinking every 400 ms; off: unlit and still. */
    void setBlinking (bool on);

    bool isBlinkOn() const noexcept { return blinkOn; }
    bool isBlinkPhase() const noexcept { return blinkPhase; }
    bool isBlinkTimerRunning() const noexcept { return isTimerRunning(); }

    bool isLit() const noexcept override { return blinkOn && blinkPhase; }

    /** The blink clock's step. */
    void timerCallback() override;

private:
    bool blinkOn = false;
    bool blinkPhase = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_LufsPauseButton)
};
