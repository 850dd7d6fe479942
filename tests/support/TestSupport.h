#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace qs::test
{

/** Runs the message loop until `condition` holds or `timeoutMs` of wall-clock time have passed.
    Returns whether the condition held. Message thread only. The deadline only bounds a failing
    test: a passing one returns as soon as the condition holds. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

/** Runs every message that is already queued (and whatever those post in turn) once. */
void pumpPendingMessages();

/** Call first in main, before JUCE starts. A program runs against an X server only when it is the
    X test program and the test command started a display for it (QS_TEST_DISPLAY, set by
    tools/dialwise.sh test). Every other run is headless, whatever display the machine happens to
    have: JUCE would otherwise fall back to ":0". */
void selectDisplayBeforeJuceStarts (bool isX11TestProgram);

/** True in the X test program when JUCE could open the test display. X tests skip themselves without. */
bool hasTestDisplay();

/** The message an X test skips with when `hasTestDisplay` is false. */
const char* noTestDisplayMessage();

} // namespace qs::test
