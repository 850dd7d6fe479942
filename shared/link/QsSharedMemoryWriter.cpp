/*
 * Builds the writer around a segment handle that is still unmapped; the slot starts at -1.
 */
#include "shared/link/QsSharedMemoryWriter.h"

namespace juce
{

QsSharedMemoryWriter::QsSharedMemoryWriter (const juce::String& descriptiveLabel, ::qs::platform::SharedMemory& memory,
                                            const ::qs::platform::SegmentClock& clock)
    : segment (descriptiveLabel, memory, clock)
{
}

} // namespace juce
