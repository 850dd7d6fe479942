#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qs::platform
{

/** One mapping of a named shared-memory object into this process. Destroying it unmaps the bytes
    and gives up this mapping's hold on the object; when no mapping of any process holds the object
    any more, the object is removed (as a named mapping disappears with its last handle). Owned by
    one thread at a time. */
class SharedMemoryView
{
public:
    virtual ~SharedMemoryView() = default;

    /** The first mapped byte (page aligned). */
    virtual std::uint8_t* bytes() const noexcept = 0;

    /** The mapped size in bytes. */
    virtual std::size_t size() const noexcept = 0;
};

/** Whether `SharedMemory::open` may create a missing object. */
enum class SharedMemoryOpenMode
{
    createOrOpen,
    openExisting
};

/** Named shared memory between processes, with the lifetime of a named mapping: the object lives
    while at least one mapping holds it. A process that dies, however it dies, stops holding it; the
    next opener then finds no live holder and starts from a fresh, zero-filled object.

    Names are "Local\<rest>" (one object per user of the machine) or "Global\<rest>" (one object
    for every user). An object of a size other than the one asked for is never mapped. */
class SharedMemory
{
public:
    virtual ~SharedMemory() = default;

    /** Called with the mapped bytes while no other mapping of the object is being opened or closed,
        in any process: `fresh` is true when this open created the object (all bytes zero). Returns
        false to refuse the mapping. */
    using Setup = std::function<bool (std::uint8_t* bytes, bool fresh)>;

    /** Maps the object `name` of exactly `size` bytes, creating it when `mode` allows and it does
        not exist (or only processes that died held it). Runs `setup` before returning the view.
        Returns null on any failure (refused name, missing object, another size, an object of
        another user under a per-user name, no room for a new object's pages, setup refused,
        operating-system error). A new object's pages are reserved before it is mapped, so that
        writing to the view never faults. Any thread; may
        wait a few seconds at most for another process's open or close to finish. */
    virtual std::unique_ptr<SharedMemoryView> open (std::string_view name, std::size_t size,
                                                    SharedMemoryOpenMode mode, const Setup& setup) = 0;
};

/** The machine's POSIX shared memory (objects under /dev/shm). */
SharedMemory& systemSharedMemory();

/** The two POSIX objects behind one name: the memory itself and the small holder object whose
    locks tell whether any live process maps the memory. */
struct SharedMemoryObjectNames
{
    std::string memory;   // "/<rest>.u<uid>" or "/<rest>.global"
    std::string holder;   // the memory name followed by ".holder"
    bool perUser = true;  // created 0600 and owned by the user; Global objects are created 0666
};

/** The POSIX names for "Local\<rest>" (carrying the user id) or "Global\<rest>". Nothing for any
    other prefix, an empty rest, a rest with '/' or NUL, or a rest longer than 200 bytes. */
std::optional<SharedMemoryObjectNames> sharedMemoryObjectNames (std::string_view name, std::uint32_t userId);

/** The folder where the POSIX objects appear as files ("/dev/shm/"), for tests that check what is
    left behind. */
std::string sharedMemoryFolder();

} // namespace qs::platform
