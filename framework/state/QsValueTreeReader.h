#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace juce
{

/** Reads a `juce::ValueTree` from its binary stream form (what `ValueTree::writeToStream` writes)
    when the bytes come from outside: a host's state block, a preset file, the settings file.

    JUCE's own reader trusts its input: counts and sizes read from the bytes size its allocations
    (a few bytes can ask for gigabytes), children and nested arrays recurse without limit, and
    damaged data trips its assertions or reads past the end of a text. This reader first walks the
    bytes and checks every count, size, text and nesting level against what the bytes can hold;
    only bytes that pass are handed to JUCE's reader, which then reads exactly what was checked.

    Accepted is what `ValueTree::writeToStream` writes: a non-empty type, property names that are
    not empty, valid UTF-8 texts, compressed integers of at most four bytes and never negative,
    fixed-size numbers of their exact size, arrays whose elements fill their declared size, at most
    `maxDepth` levels of children and nested arrays. Bytes after the tree are ignored, as JUCE does.

    Stateless; any thread. */
class QsValueTreeReader
{
public:
    /** The largest block read at all (16 MiB); a saved state of this product is a few tens of kB. */
    static constexpr std::size_t defaultMaxBytes = std::size_t { 16 } << 20;

    /** Levels of children (and of arrays nested in values) accepted below the root. */
    static constexpr int maxDepth = 32;

    /** The tree the bytes hold, or an invalid tree when they hold none, are damaged, or are longer
        than maxBytes. Never asserts, never reads outside the block, and allocates no more than the
        block's size suggests. */
    static juce::ValueTree read (const void* data, std::size_t sizeInBytes, std::size_t maxBytes = defaultMaxBytes);

    /** Whether the bytes hold a tree that read would return (the check alone). */
    static bool isWellFormed (const void* data, std::size_t sizeInBytes, std::size_t maxBytes = defaultMaxBytes);
};

} // namespace juce
