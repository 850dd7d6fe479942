/*
 * Maps the shared segment through the platform's named memory and keeps this mapping's share of
 * the header's attach count in step with it. Both public openers differ only in their mode and
 * meet in open(), which drops an earlier view, runs the caller's setup and then counts itself in.
 * close() undoes that and also runs on destruction. The label is independent of the view.
 */
#include "shared/link/ShmMapping.h"

#include "shared/link/ShmSegmentAccess.h"

namespace juce
{

ShmMapping::ShmMapping (const juce::String& descriptiveLabel)
    : label (std::make_shared<const juce::String> (descriptiveLabel))
{
}

ShmMapping::~ShmMapping()
{
    close();
}

void ShmMapping::setDescriptiveName (const juce::String& newLabel)
{
    label.store (std::make_shared<const juce::String> (newLabel));
}

juce::String ShmMapping::getDescriptiveName() const
{
    // The temporary shared_ptr keeps the text alive until it is copied, even if another thread
    // replaces the label meanwhile.
    return *label.load();
}

bool ShmMapping::createOrOpen (::qs::platform::SharedMemory& memory, std::string_view osName,
                               const ::qs::platform::SharedMemory::Setup& setup)
{
    return open (memory, osName, ::qs::platform::SharedMemoryOpenMode::createOrOpen, setup);
}

bool ShmMapping::openExisting (::qs::platform::SharedMemory& memory, std::string_view osName,
                               const ::qs::platform::SharedMemory::Setup& setup)
{
    return open (memory, osName, ::qs::platform::SharedMemoryOpenMode::openExisting, setup);
}

bool ShmMapping::open (::qs::platform::SharedMemory& memory, std::string_view osName,
                       ::qs::platform::SharedMemoryOpenMode mode, const ::qs::platform::SharedMemory::Setup& setup)
{
    close();

    view = memory.open (osName, ShmLayout::segmentSize, mode, [&] (std::uint8_t* bytes, bool fresh)
    {
        // A refusing setup leaves before the count is touched.
        if (setup != nullptr && ! setup (bytes, fresh))
            return false;

        ShmSegmentAccess::countAttach (reinterpret_cast<ShmSegmentLayout*> (bytes));
        return true;
    });

    if (view != nullptr && view->size() != ShmLayout::segmentSize)
        view.reset();

    return view != nullptr;
}

void ShmMapping::close()
{
    if (view == nullptr)
        return;

    // The count lives inside the mapping, so it has to drop before the view goes.
    ShmSegmentAccess::countDetach (layout());
    view.reset();
}

ShmSegmentLayout* ShmMapping::layout() const noexcept
{
    return view != nullptr ? reinterpret_cast<ShmSegmentLayout*> (view->bytes()) : nullptr;
}

} // namespace juce
