#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace qs::platform
{

/** Reads files whose content comes from outside (presets, the settings file) without trusting what
    the file system says about them: the file is opened once, without waiting (a FIFO's open waits
    for a writer), and read only when that open found a regular file (a link is followed to what it
    points at); the read stops one byte past the cap, whatever size the file reports or grows to
    meanwhile, so neither a pipe, nor a device without end, nor a file that grows can hold the caller
    or fill its memory. Stateless; any thread. */
struct RegularFileReader
{
    /** The whole content of `file` into `content` (replaced) when it is a regular file of at most
        maxBytes bytes. Returns false, with `content` empty, when it is missing, not a regular file,
        larger than maxBytes, or cannot be read. */
    static bool read (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& content);
};

} // namespace qs::platform
