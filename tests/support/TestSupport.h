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

} // namespace qs::test
