/*
 * Runs the blink from one timer: setBlinking sets both flags together, then each tick flips only
 * the phase and repaints.
 */
#include "Dialwise/widgets/QSDW_LufsPauseButton.h"

QSDW_LufsPauseButton::~QSDW_LufsPauseButton()
{
    stopTimer();
}

void QSDW_LufsPauseButton::setBlinking (bool on)
{
    blinkOn = blinkPhase = on;

    if (on)
        startTimer (blinkIntervalMs);
    else
        stopTimer();

    repaint();
}

void QSDW_LufsPauseButton::timerCallback()
{
    blinkPhase = ! blinkPhase;
    repaint();
}
