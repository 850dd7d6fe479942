#pragma once

#include "platform/SharedMemory.h"
#include "shared/link/ShmLayout.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <string_view>

namespace juce
{

/** One process's mapping of the shared segment: the platform's view of the named object and this
    mapping's count in the header's attach count (+1 when opened, -1 when closed, never below 0).

    The owner (the segment handle) opens and closes it on one thread at a time; the label may be
    replaced from any thread. */
class ShmMapping
{
public:
    explicit ShmMapping (const juce::String& descriptiveLabel = {});
    ~ShmMapping();

    /** Any thread: one atomic exchange of the label, so readers never see a torn text. */
    void setDescriptiveName (const juce::String& label);
    juce::String getDescriptiveName() const;

    /** Owner thread: maps the segment's object (331840 bytes) under `osName`, creating it when it
        is missing or only dead processes held it. `setup` runs while no other process opens or
        closes the object (the initialisation); when it agrees, the attach count goes up by one.
        A mapping held before is closed first. Returns false, unmapped, on any failure. */
    bool createOrOpen (::qs::platform::SharedMemory& memory, std::string_view osName,
                       const ::qs::platform::SharedMemory::Setup& setup);

    /** Owner thread: the same for an object that a live process holds already; creates nothing. */
    bool openExisting (::qs::platform::SharedMemory& memory, std::string_view osName,
                       const ::qs::platform::SharedMemory::Setup& setup);

    /** Owner thread: counts this mapping out of the attach count (unless it is 0 already), then
        unmaps. Nothing happens while not mapped. */
    void close();

    bool isMapped() const noexcept { return view != nullptr; }

    /** The mapped segment, or null. */
    ShmSegmentLayout* layout() const noexcept;

    /** 331840 while mapped, else 0. */
    std::size_t mappedSize() const noexcept { return view != nullptr ? view->size() : 0; }

private:
    bool open (::qs::platform::SharedMemory& memory, std::string_view osName, ::qs::platform::SharedMemoryOpenMode mode,
               const ::qs::platform::SharedMemory::Setup& setup);

    std::atomic<std::shared_ptr<const juce::String>> label;
    std::unique_ptr<::qs::platform::SharedMemoryView> view;

    JUCE_DECLARE_NON_COPYABLE (ShmMapping)
};

} // namespace juce
