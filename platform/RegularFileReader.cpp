#include "platform/RegularFileReader.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs::platform
{

namespace
{

/** Closes the descriptor when it goes. */
struct Descriptor
{
    explicit Descriptor (int f) noexcept : fd (f) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }

    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    const int fd;
};

/** The rest of the descriptor's content, up to `limit` bytes in all. Returns false on a read error. */
bool readUpTo (int fd, std::size_t limit, std::size_t expected, juce::MemoryBlock& content)
{
    // Sized by what the file claims at first, grown as it turns out longer, never beyond the limit.
    std::size_t used = 0;
    content.setSize (std::min (limit, std::max<std::size_t> (expected + 1, 4096)), false);

    while (used < limit)
    {
        if (used == content.getSize())
            content.setSize (std::min (limit, content.getSize() * 2), false);

        const auto n = ::read (fd, static_cast<char*> (content.getData()) + used, content.getSize() - used);

        if (n == 0)
            break;

        if (n < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        used += static_cast<std::size_t> (n);
    }

    content.setSize (used, false);
    return true;
}

} // namespace

bool RegularFileReader::read (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& content)
{
    content.reset();

    if (file == juce::File() || maxBytes == static_cast<std::size_t> (-1))
        return false;

    // O_NONBLOCK: the open of a FIFO returns at once instead of waiting for a writer (reads of a
    // regular file never wait anyway). O_NOCTTY: a terminal never becomes the host's.
    const Descriptor descriptor (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));

    if (descriptor.fd < 0)
        return false;

    struct stat st {};

    if (::fstat (descriptor.fd, &st) != 0 || ! S_ISREG (st.st_mode))
        return false;

    // One byte past the cap tells a file of exactly maxBytes from a larger one.
    const auto limit = maxBytes + 1;

    if (! readUpTo (descriptor.fd, limit, static_cast<std::size_t> (std::max<off_t> (st.st_size, 0)), content)
        || content.getSize() > maxBytes)
    {
        content.reset();
        return false;
    }

    return true;
}

} // namespace qs::platform
