#pragma once

#include <juce_core/juce_core.h>

namespace juce
{

/** Turns what a user typed into a slider's text box into a plain number text, in place.

    Accepts a unit suffix that matches `unit` (case-insensitive; "s" for "ms" means seconds, "b" for
    "db" means bels, "khz" for "hz" means kilohertz), a comma as decimal separator, spaces, a leading
    minus and one arithmetic operation (3*4, 1/2, 1:2, 3+4, 3-4). A division by zero gives 1000.

    Returns true with `text` holding the number (two decimals after an operation); returns false for
    text it cannot read, and for results that are not finite, leaving `text` lower-cased and cleaned
    (unchanged when it was empty). Any thread. */
bool evaluateValueText (String& text, const String& unit);

} // namespace juce
