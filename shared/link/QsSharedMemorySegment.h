#pragma once

#include "platform/SegmentClock.h"
#include "platform/SharedMemory.h"
#include "shared/link/InstanceIdGenerator.h"
#include "shared/link/ShmMapping.h"
#include "shared/link/ShmSegmentAccess.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <optional>

namespace juce
{

/** A process's handle on the shared segment "Local\Quillstrand_Dialwise_SHM_v1", the one channel
    between all plug-in instances of the machine. Held by the main plug-in's segment reader and by
    the node's writer; both plug-ins compile it from one source.

    The segment lives while any process maps it: the first mapping creates and initialises it, the
    last one's close removes it, and a segment that only dead processes held is started afresh by
    the next opener (::qs::platform::SharedMemory).

    Threads: the owner opens, closes and destroys the handle on one thread (the message thread); the
    owner also makes sure no other thread uses access() across a close. setDescriptiveName may be
    called from any thread. */
class QsSharedMemorySegment
{
public:
    /** The segment's name. */
    static constexpr const char* fixedName = "Local\\Quillstrand_Dialwise_SHM_v1";

    /** An environment variable that replaces the fixed name, so that parallel test runs never share
        a segment. The name rule applies to it like to any other name. */
    static constexpr const char* nameOverrideVariable = "QS_DIALWISE_SHM_NAME";

    explicit QsSharedMemorySegment (const juce::String& descriptiveLabel = {},
                                    ::qs::platform::SharedMemory& memory = ::qs::platform::systemSharedMemory(),
                                    const ::qs::platform::SegmentClock& clock = ::qs::platform::systemSegmentClock());

    /** Raises the closing flag when this is the last counted mapping, then closes. */
    ~QsSharedMemorySegment();

    /** The name that openExisting and openSegment use: the fixed name, or the override. */
    static juce::String segmentName();

    /** The name rule: the OS name for `name`, or nothing when it is refused. Empty names are
        refused; a name that begins with neither "Local\" nor "Global\" gets "Local\" in front; the
        result must then begin with "Local\Quillstrand_" or "Global\Quillstrand_" (case-sensitive). */
    static std::optional<juce::String> osNameFor (const juce::String& name);

    /** Any thread: replaces the label of the handle and of its mapping (diagnostics only; no part of
        the OS name), each in one atomic exchange. */
    void setDescriptiveName (const juce::String& label);
    juce::String getDescriptiveName() const;

    /** Main side: maps the segment under `name` (name rule), creating it when missing, and makes it
        ready (initialiseOnce); then clears the closing flag. A mapping held before is closed first.
        Returns false, unmapped, on failure. */
    bool createOrOpen (const juce::String& name);

    /** Main side: maps the segment under segmentName() only if it exists and is ready and valid
        (state 2, magic, version and size); initialises nothing, leaves the closing flag alone and
        leaves the attach count as it found it when it fails. */
    bool openExisting();

    /** Node side: createOrOpen with segmentName(). */
    bool openSegment();

    /** Makes a mapped segment ready unless it already is (ShmSegmentAccess::initialiseIfNotReady).
        createOrOpen calls it while no other process opens or closes the segment. Returns whether it
        initialised. */
    bool initialiseOnce();

    /** Whether the last successful createOrOpen of this handle initialised the segment. */
    bool didInitialise() const noexcept { return initialisedOnOpen; }

    /** Closes the mapping (the attach count goes down); no closing signal. */
    void close();

    bool isMapped() const noexcept { return mapping.isMapped(); }

    /** The mapped header, or null. */
    ShmSegmentHeader* header() const noexcept { return headerPointer; }

    /** The OS name of the last open ("" before any). */
    juce::String getOsName() const { return osName; }

    /** The operations on the mapped segment (every one does nothing while unmapped). */
    ShmSegmentAccess access() const noexcept { return ShmSegmentAccess (mapping.layout(), segmentClock); }

    //==============================================================================
    // Main-side slot operations (message thread)

    /** Releases a slot (ShmSegmentAccess::clearNodeSlot). */
    void clearNodeSlot (int slot) noexcept { access().clearNodeSlot (slot); }

    /** The entry of subscriber `id` in the slot, claimed when needed; -1 when none. */
    int registerSubscriber (int slot, std::uint32_t id) noexcept { return access().registerSubscriber (slot, id); }

    /** True while the slot's node is alive (heartbeat less than 10 s old, across the clock's wrap). */
    bool heartbeatAge (int slot) const noexcept { return access().isAlive (slot); }

    /** True when the segment is mapped, id is not 0 and an in-use slot carries it. */
    bool isInstanceIdInUse (std::uint32_t id) const noexcept { return access().isInstanceIdInUse (id); }

    /** A new instance id: never 0, never `excluded`, and while mapped never the id of an in-use slot. */
    std::uint32_t generateInstanceId (std::uint32_t excluded) const;

    /** The id for this run from a saved id (InstanceIdGenerator::resolve against the mapped slots). */
    InstanceIdGenerator::Resolution resolveInstanceId (std::uint32_t savedId) const;

private:
    bool openMapping (const juce::String& name, ::qs::platform::SharedMemoryOpenMode mode);

    std::atomic<std::shared_ptr<const juce::String>> label;
    ::qs::platform::SharedMemory& sharedMemory;
    const ::qs::platform::SegmentClock& segmentClock;
    ShmMapping mapping;
    ShmSegmentHeader* headerPointer = nullptr;
    juce::String osName;
    bool initialisedOnOpen = false;

    JUCE_DECLARE_NON_COPYABLE (QsSharedMemorySegment)
};

} // namespace juce
