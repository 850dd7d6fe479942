#pragma once

#include "shared/link/ShmLayout.h"

#include <cstddef>
#include <cstdint>
#include <string>

/*  The harness for damaged segment contents, shared by the seeded randomized test of the normal
    suite and the fuzz target. It builds only on the segment code that reads outside input (slot,
    entry and record operations, texts, times, configuration and payload decoders), none of JUCE.

    An image starts as a working segment (slots in use, subscribers, bodies and records of every
    kind) and is then damaged by patches; every operation a plug-in performs on a segment is run on
    it, and every answer is checked: indices in range, texts valid UTF-8 within their fields,
    floats finite, flags 0 or 1, band vectors keeping their sizes. */

namespace qs::test
{

/** Fills `image` as a working segment at the given clock reading. */
void fillWorkingSegment (juce::ShmSegmentLayout& image, std::uint32_t clockMs);

/** Applies patches taken from `data`: each is a target byte (header, a slot's head, an entry, a
    record, or anywhere), a slot, an index, an offset, a length and that many bytes. Bytes past the
    last complete patch are ignored. Returns the slots whose bytes were patched, one bit each. */
std::uint64_t applyPatches (juce::ShmSegmentLayout& image, const std::uint8_t* data, std::size_t size);

/** Runs every reading and writing operation over the image at the clock reading and checks every
    answer: the operations on the slots of `slots` (one bit each; the slot indices -1 and 64 are
    always tried), the segment-wide ones, and, when `initialiseAgain`, a new initialisation at the
    end that must leave a ready segment with every slot free. Returns an empty text when all held,
    else what went wrong first. */
std::string exerciseSegment (juce::ShmSegmentLayout& image, std::uint32_t clockMs,
                             std::uint64_t slots = ~std::uint64_t { 0 }, bool initialiseAgain = true);

/** The fuzz input's whole road: the clock reading from its first four bytes, a working segment,
    the patches from the rest, then exerciseSegment over the patched slots and slot 0. The
    initialisation, the costliest step and the one that depends least on the input, runs for one
    input in sixteen (chosen by the clock reading). */
std::string exerciseFuzzInput (juce::ShmSegmentLayout& image, const std::uint8_t* data, std::size_t size);

} // namespace qs::test
