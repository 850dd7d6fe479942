#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace qs::test
{

/** How long a wait for a condition may take before the test counts as failed, in ms. It only bounds a
    failing test, so it is generous: a passing test returns as soon as its condition holds, and under
    a loaded machine (parallel tests, sanitizers, other builds) a worker thread may get little time. */
inline constexpr int failingWaitMs = 60000;

/** Runs the message loop until `condition` holds or `timeoutMs` of wall-clock time have passed.
    Returns whether the condition held. Message thread only. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs = failingWaitMs);

/** Polls `condition` every few milliseconds, without running messages, until it holds (true) or the
    cap passes (false): for conditions that another process or the X server makes true. The cap only
    bounds a failing test. */
bool waitForCondition (const std::function<bool()>& condition, int timeoutMs = failingWaitMs);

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
