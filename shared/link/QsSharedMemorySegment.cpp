/*
 * Manages one process's mapping of the named shared segment. The public open calls all end in
 * openMapping, which drops the old mapping, applies the name rule and lets a setup callback check
 * or initialise the segment's bytes. Work on the slots then goes through short-lived
 * ShmSegmentAccess objects made by access(). headerPointer follows the mapping: it is set after a
 * successful open and cleared by close.
 */
#include "shared/link/QsSharedMemorySegment.h"

#include <cstdlib>

namespace juce
{

// The memory and the clock are held by reference, so both must outlive the handle. Nothing is
// mapped yet.
QsSharedMemorySegment::QsSharedMemorySegment (const juce::String& descriptiveLabel, ::qs::platform::SharedMemory& memory,
                                              const ::qs::platform::SegmentClock& clock)
    : label (std::make_shared<const juce::String> (descriptiveLabel)),
      sharedMemory (memory),
      segmentClock (clock),
      mapping (descriptiveLabel)
{
}

QsSharedMemorySegment::~QsSharedMemorySegment()
{
    headerPointer = reinterpret_cast<ShmSegmentHeader*> (mapping.layout());

    // The last counted mapping asks the nodes to let go; processes that died were never counted
    // out, so this is a hint, not the segment's end (which the platform decides).
    if (isMapped() && access().attachCount() == 1)
        access().setClosing (true);

    // Must come after the closing flag is written, because access() has no segment to work on once
    // the mapping is gone.
    close();
}

juce::String QsSharedMemorySegment::segmentName()
{
    // A variable that is set but empty counts as unset.
    if (const auto* name = std::getenv (nameOverrideVariable); name != nullptr && *name != 0)
        return juce::String::fromUTF8 (name);

    return fixedName;
}

std::optional<juce::String> QsSharedMemorySegment::osNameFor (const juce::String& name)
{
    if (name.isEmpty())
        return std::nullopt;

    // "Quillstrand_A" becomes "Local\Quillstrand_A" and "Global\Quillstrand_A" stays as it is,
    // while "Other" becomes "Local\Other" and is refused.
    auto result = name;

    if (! result.startsWith ("Local\\") && ! result.startsWith ("Global\\"))
        result = "Local\\" + result;

    if (! result.startsWith ("Local\\Quillstrand_") && ! result.startsWith ("Global\\Quillstrand_"))
        return std::nullopt;

    return result;
}

void QsSharedMemorySegment::setDescriptiveName (const juce::String& newLabel)
{
    label.store (std::make_shared<const juce::String> (newLabel));
    mapping.setDescriptiveName (newLabel);
}

juce::String QsSharedMemorySegment::getDescriptiveName() const
{
    // The loaded shared_ptr keeps the string alive while it is copied, even if setDescriptiveName
    // replaces the label at that moment.
    return *label.load();
}

bool QsSharedMemorySegment::openMapping (const juce::String& name, ::qs::platform::SharedMemoryOpenMode mode)
{
    // Closing comes before the name check, so a refused name also leaves the handle unmapped.
    close();

    const auto resolved = osNameFor (name);

    if (! resolved.has_value())
        return false;

    // Stored before the mapping is tried, so getOsName also gives the name of an attempt that then
    // failed.
    osName = *resolved;

    const auto setup = [this, mode] (std::uint8_t* bytes, bool)
    {
        ShmSegmentAccess segment (reinterpret_cast<ShmSegmentLayout*> (bytes), segmentClock);

        // Returns before anything is written, so opening an existing segment neither initialises
        // it nor touches the closing flag.
        if (mode == ::qs::platform::SharedMemoryOpenMode::openExisting)
            return segment.isReady();

        // Nobody else opens or closes the segment meanwhile, so a segment that is not ready here is
        // one nobody is initialising: fresh, left half-done by a process that died, or not ours.
        initialisedOnOpen = segment.initialiseIfNotReady();
        // An earlier handle may have raised the flag in its destructor while the segment lived on.
        segment.setClosing (false);
        return true;
    };

    const auto mapped = mode == ::qs::platform::SharedMemoryOpenMode::createOrOpen
                            ? mapping.createOrOpen (sharedMemory, osName.toStdString(), setup)
                            : mapping.openExisting (sharedMemory, osName.toStdString(), setup);

    if (! mapped)
        return false;

    headerPointer = reinterpret_cast<ShmSegmentHeader*> (mapping.layout());
    return true;
}

bool QsSharedMemorySegment::createOrOpen (const juce::String& name)
{
    // Reset here because setup, which sets it, does not run when the name is refused.
    initialisedOnOpen = false;
    return openMapping (name, ::qs::platform::SharedMemoryOpenMode::createOrOpen);
}

bool QsSharedMemorySegment::openExisting()
{
    return openMapping (segmentName(), ::qs::platform::SharedMemoryOpenMode::openExisting);
}

bool QsSharedMemorySegment::openSegment()
{
    return createOrOpen (segmentName());
}

// Leaves didInitialise() unchanged; only the return value tells the outcome.
bool QsSharedMemorySegment::initialiseOnce()
{
    return access().initialiseIfNotReady();
}

// openMapping also calls this on a handle that has nothing mapped.
void QsSharedMemorySegment::close()
{
    mapping.close();
    headerPointer = nullptr;
}

std::uint32_t QsSharedMemorySegment::generateInstanceId (std::uint32_t excluded) const
{
    // Without a mapping there are no slots to compare with, so only the excluded id is avoided.
    if (! isMapped())
        return InstanceIdGenerator::generate (excluded);

    const auto segment = access();
    return InstanceIdGenerator::generate (excluded, [&segment] (std::uint32_t id) { return segment.isInstanceIdInUse (id); });
}

InstanceIdGenerator::Resolution QsSharedMemorySegment::resolveInstanceId (std::uint32_t savedId) const
{
    if (! isMapped())
        return InstanceIdGenerator::resolve (savedId);

    const auto segment = access();
    return InstanceIdGenerator::resolve (savedId, [&segment] (std::uint32_t id) { return segment.isInstanceIdInUse (id); });
}

} // namespace juce
