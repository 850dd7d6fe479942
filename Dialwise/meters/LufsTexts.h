#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The texts of the loudness screens (the unit's message line and the editor's loudness screen).
    Pure functions; any thread. */

/** A measuring time in tenths of a second as "hh:mm:ss.t": "00:00:00.0" for 0 or less, "t > 99 h"
    from 100 hours on. */
juce::String formatDuration (std::int64_t tenths);

/** A loudness value (LUFS, LU, dB) with `decimals` decimals, as every loudness text writes one: a
    value that rounds to zero reads without a sign ("0.0", never "-0.0"). */
juce::String formatLoudness (double value, int decimals);

/** The value of a loudness property (1 target, 2 short-term minimum, 3 short-term maximum, 4 true-peak
    limit) with one decimal; "E_R_R_O_R" for another property. */
juce::String formatDecimals (int property, double value);

/** A loudness play state (0 READY, 1 STOPPED, 2 PLAYING, 3 PAUSED) as the unit's second message line
    shows it; any other value reads as READY. */
juce::String formatPlayState (int state);
