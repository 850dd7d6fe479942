#pragma once

#include "shared/link/ShmConfigCodec.h"

#include <juce_core/juce_core.h>

/*  The settings mappers of the main plug-in: they keep the settings records that the nodes manager
    packs into request bodies equal to the main plug-in's NA parameters. Each takes a changed NA (id
    and new value) and stores it into its field of the record of the side (or level slot) that the
    caller chose; both sides' ids map to the same field. Each returns whether the id belongs to the
    record; other ids change nothing. Message thread (the callers' parameter listeners). */

/** Loudness: messages A 266/267 and B 268/269 (texts cut to 15 bytes, never inside a character),
    colours 270/271 and 272/273 (integers), flags 274..287 in pairs and 384/386, integration time
    383/385, property button 371/378, play state 369/376, auto play 370/377, target 372/379,
    short-term minimum 373/380 and maximum 374/381, true-peak limit 375/382 (as f32), reset triggers
    446/447, 448/449 and 450/451. */
bool applyLufsScreenParam (int naId, juce::ShmLufsSettings& record, const juce::var& value);

/** K-meter: mode 24/30, SD colour, show overs, peaks, dBFS and ITU-R 25..29/31..35, and the peak
    hold time 387 that both sides share. */
bool applyKmeterScreenParam (int naId, juce::ShmKmeterSettings& record, const juce::var& value);

/** Levels: RMS mode 80-83, 100-103, 120-123, 140-143; stereo 84-87, 104-107, 124-127, 144-147;
    reset trigger 452-467. Which level slot an id belongs to is the caller's business. */
bool applyLevelScreenParam (int naId, juce::ShmLevelSettings& record, const juce::var& value);
