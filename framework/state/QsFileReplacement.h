#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace juce
{

/** Replaces a file's whole content without a moment in which the file is missing or half written:
    the bytes go into a hidden temporary file beside it, which is then renamed over it. When any
    step fails, the previous file stays as it was and the temporary file is removed.

    Unlike `juce::File::replaceWithData`, a failure is only reported by the result (no assertion),
    and an empty block writes an empty file instead of deleting it. Any thread. */
struct QsFileReplacement
{
    static bool replaceWithData (const juce::File& file, const void* data, std::size_t size);
};

} // namespace juce
