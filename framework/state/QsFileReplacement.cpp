/*
 * Writes a block to a temporary file, then renames it over the target.
 */
#include "framework/state/QsFileReplacement.h"

namespace juce
{

bool QsFileReplacement::replaceWithData (const juce::File& file, const void* data, std::size_t size)
{
    if (file == juce::File() || (data == nullptr && size > 0))
        return false;

    // Removed by its destructor unless it was renamed into place.
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        // The inner scope closes the stream before the rename, which Windows can refuse for an
        // open file.
        juce::FileOutputStream stream (temporary.getFile());

        if (! stream.openedOk() || (size > 0 && ! stream.write (data, size)))
            return false;

        // Buffered bytes may fail only here, after write succeeded.
        stream.flush();

        if (stream.getStatus().failed())
            return false;
    }

    return temporary.getFile().existsAsFile() && temporary.overwriteTargetFileWithTemporary();
}

} // namespace juce
