#include "platform/SharedMemory.h"

#include "platform/ProcessId.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs::platform
{

namespace
{

/*  Lifetime of a named object on POSIX
    ------------------------------------
    POSIX objects outlive their users, crashed ones too. Each memory object therefore has a holder
    object whose open file description carries two one-byte OFD locks, which the kernel drops when
    the description closes, however the process ends:

    - byte 0, "hold": every live mapping keeps a shared lock on it. Whoever can take it exclusively
      is alone: no live mapping exists.
    - byte 1, "guard": taken exclusively around every open and close, so that a decision "I am
      alone, so I remove (or recreate) the object" cannot race with another process joining.

    A closer that finds itself alone removes the memory object, then the holder. An opener that
    finds itself alone removes what dead processes left and creates a fresh object. Removing the
    holder while another process waits on its guard is detected by that process (the file it locked
    has no link any more), which then starts over with the new holder. */

constexpr off_t holdByte = 0;
constexpr off_t guardByte = 1;

// Another process's open or close keeps the guard for a moment (the segment's initialisation).
// A guard held for seconds belongs to a stopped process: give up and let the caller retry later.
constexpr auto guardWaitLimit = std::chrono::seconds (3);
constexpr auto guardRetryPause = std::chrono::microseconds (200);

constexpr int maxHolderAttempts = 64;
constexpr std::size_t maxRestLength = 200;

bool setLock (int fd, off_t byte, short type) noexcept
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;

    for (;;)
    {
        if (::fcntl (fd, F_OFD_SETLK, &lock) == 0)
            return true;

        if (errno != EINTR)
            return false;
    }
}

bool takeGuard (int fd) noexcept
{
    const auto deadline = std::chrono::steady_clock::now() + guardWaitLimit;

    while (! setLock (fd, guardByte, F_WRLCK))
    {
        if ((errno != EAGAIN && errno != EACCES) || std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (guardRetryPause);
    }

    return true;
}

void releaseGuard (int fd) noexcept
{
    setLock (fd, guardByte, F_UNLCK);
}

/** True when the object may be used: a regular file, and under a per-user name the user's own. */
bool isAcceptable (const struct stat& st, bool perUser) noexcept
{
    return S_ISREG (st.st_mode) && (! perUser || st.st_uid == static_cast<uid_t> (currentUserId()));
}

mode_t creationMode (bool perUser) noexcept
{
    return perUser ? 0600 : 0666;
}

/** Opens or creates the holder object and takes its guard. Returns the descriptor, or -1. */
int openHolderWithGuard (const SharedMemoryObjectNames& names) noexcept
{
    for (int attempt = 0; attempt < maxHolderAttempts; ++attempt)
    {
        const int fd = ::shm_open (names.holder.c_str(), O_RDWR | O_CREAT, creationMode (names.perUser));

        if (fd < 0)
            return -1;

        struct stat st {};

        if (::fstat (fd, &st) != 0 || ! isAcceptable (st, names.perUser))
        {
            ::close (fd);
            return -1;
        }

        // A Global object must be usable by every user, whatever this process's umask.
        if (! names.perUser && st.st_uid == static_cast<uid_t> (currentUserId()))
            ::fchmod (fd, creationMode (false));

        if (! takeGuard (fd))
        {
            ::close (fd);
            return -1;
        }

        // A last closer removed this holder while we waited: start over with the current one.
        if (::fstat (fd, &st) == 0 && st.st_nlink > 0)
            return fd;

        ::close (fd);
    }

    return -1;
}

int createMemoryObject (const SharedMemoryObjectNames& names, std::size_t size) noexcept
{
    const int fd = ::shm_open (names.memory.c_str(), O_RDWR | O_CREAT | O_EXCL, creationMode (names.perUser));

    if (fd < 0)
        return -1;

    if (! names.perUser)
        ::fchmod (fd, creationMode (false));

    // The pages are reserved now, not sized only: a sized object has no pages behind it yet, and on
    // a full shared-memory folder (a container's small one, or one that leaked objects filled) the
    // first write to it would kill the process with SIGBUS. A folder without room fails the open.
    int error = 0;

    do
        error = ::posix_fallocate (fd, 0, static_cast<off_t> (size));
    while (error == EINTR);

    if (error != 0)
    {
        ::close (fd);
        ::shm_unlink (names.memory.c_str());
        return -1;
    }

    return fd;
}

/** Gives up a holder descriptor (guard held or not): when no other mapping holds the object, the
    memory object and then the holder are removed first. */
void leave (int holder, const SharedMemoryObjectNames& names) noexcept
{
    if (setLock (holder, holdByte, F_WRLCK))
    {
        // The memory first: a new holder (and with it a new memory object) can only appear once the
        // old holder's name is gone.
        ::shm_unlink (names.memory.c_str());
        ::shm_unlink (names.holder.c_str());
    }

    ::close (holder);
}

class PosixSharedMemoryView final : public SharedMemoryView
{
public:
    PosixSharedMemoryView (std::uint8_t* bytesIn, std::size_t sizeIn, int holderIn, SharedMemoryObjectNames namesIn)
        : mapped (bytesIn), mappedSize (sizeIn), holder (holderIn), names (std::move (namesIn))
    {
    }

    ~PosixSharedMemoryView() override
    {
        ::munmap (mapped, mappedSize);

        // Without the guard another process could be joining right now: then only let go.
        if (takeGuard (holder))
            leave (holder, names);
        else
            ::close (holder);
    }

    std::uint8_t* bytes() const noexcept override { return mapped; }
    std::size_t size() const noexcept override { return mappedSize; }

private:
    std::uint8_t* mapped;
    std::size_t mappedSize;
    int holder;
    SharedMemoryObjectNames names;
};

class PosixSharedMemory final : public SharedMemory
{
public:
    std::unique_ptr<SharedMemoryView> open (std::string_view name, std::size_t size, SharedMemoryOpenMode mode,
                                            const Setup& setup) override
    {
        const auto names = sharedMemoryObjectNames (name, currentUserId());

        if (! names.has_value() || size == 0)
            return nullptr;

        const int holder = openHolderWithGuard (*names);

        if (holder < 0)
            return nullptr;

        // Alone: no live mapping. Whatever carries the name was left by processes that died.
        const bool alone = setLock (holder, holdByte, F_WRLCK);
        bool fresh = false;
        int memory = -1;

        if (alone)
        {
            ::shm_unlink (names->memory.c_str());

            if (mode == SharedMemoryOpenMode::createOrOpen)
            {
                memory = createMemoryObject (*names, size);
                fresh = true;
            }
        }
        else if (setLock (holder, holdByte, F_RDLCK))
        {
            memory = ::shm_open (names->memory.c_str(), O_RDWR, 0);

            if (memory < 0 && errno == ENOENT && mode == SharedMemoryOpenMode::createOrOpen)
            {
                memory = createMemoryObject (*names, size);
                fresh = true;
            }
        }

        if (memory < 0)
        {
            leave (holder, *names);
            return nullptr;
        }

        // Mapping an object shorter than the view would fault on touch; a longer one is not ours.
        struct stat st {};
        const bool usable = ::fstat (memory, &st) == 0 && isAcceptable (st, names->perUser)
                         && st.st_size == static_cast<off_t> (size);

        void* mapped = usable ? ::mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0) : MAP_FAILED;
        ::close (memory);

        if (mapped == MAP_FAILED)
        {
            leave (holder, *names);
            return nullptr;
        }

        // From here on this mapping holds the object like every other one.
        setLock (holder, holdByte, F_RDLCK);

        auto* bytes = static_cast<std::uint8_t*> (mapped);

        if (setup != nullptr && ! setup (bytes, fresh))
        {
            ::munmap (mapped, size);
            leave (holder, *names);
            return nullptr;
        }

        releaseGuard (holder);
        return std::make_unique<PosixSharedMemoryView> (bytes, size, holder, *names);
    }
};

} // namespace

SharedMemory& systemSharedMemory()
{
    static PosixSharedMemory memory;
    return memory;
}

std::optional<SharedMemoryObjectNames> sharedMemoryObjectNames (std::string_view name, std::uint32_t userId)
{
    constexpr std::string_view localPrefix = "Local\\";
    constexpr std::string_view globalPrefix = "Global\\";

    SharedMemoryObjectNames names;
    std::string_view rest;

    if (name.starts_with (localPrefix))
    {
        rest = name.substr (localPrefix.size());
        names.perUser = true;
    }
    else if (name.starts_with (globalPrefix))
    {
        rest = name.substr (globalPrefix.size());
        names.perUser = false;
    }
    else
    {
        return std::nullopt;
    }

    // The rest becomes one file name under the shared-memory folder.
    if (rest.empty() || rest.size() > maxRestLength || rest.find_first_of (std::string_view ("/\0", 2)) != std::string_view::npos)
        return std::nullopt;

    names.memory.reserve (rest.size() + 20);
    names.memory.append ("/").append (rest);

    if (names.perUser)
        names.memory.append (".u").append (std::to_string (userId));
    else
        names.memory.append (".global");

    names.holder = names.memory;
    names.holder.append (".holder");
    return names;
}

std::string sharedMemoryFolder()
{
    return "/dev/shm/";
}

} // namespace qs::platform
