/*
 * Replaces the global operator new and delete and, where QS_COUNT_C_ALLOCATIONS is set, the C
 * allocation functions, so that requests can be tallied per thread. The tally moves only while a
 * counter object has switched it on for its thread, and that object reports the growth since its
 * construction. Releases are not counted.
 */
#include "tests/support/AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// Replacing the C allocation functions too (QS_COUNT_C_ALLOCATIONS) counts the allocations that
// never pass operator new (JUCE's HeapBlock uses malloc).

namespace
{

thread_local bool countingOnThisThread = false;
thread_local std::size_t allocationsOnThisThread = 0;

inline void noteAllocation() noexcept
{
    if (countingOnThisThread)
        ++allocationsOnThisThread;
}

/** operator new counts only where malloc itself does not. */
inline void noteNewAllocation() noexcept
{
    // With malloc replaced, operator new reaches the replacement through std::malloc, so counting
    // here too would score one new as two.
    if (! QS_COUNT_C_ALLOCATIONS)
        noteAllocation();
}

void* allocateCounted (std::size_t size)
{
    noteNewAllocation();

    // malloc (0) may return null, which would look like a failure here, while operator new must
    // return a non-null pointer even for size zero.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateCountedAligned (std::size_t size, std::align_val_t alignment)
{
    noteNewAllocation();

    const auto align = static_cast<std::size_t> (alignment);
    // Rounds up to a multiple of the alignment, as C11 asks of aligned_alloc: 20 bytes at
    // alignment 16 give 35 / 16 * 16 = 32.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, rounded))
        return p;

    throw std::bad_alloc();
}

} // namespace

#if QS_COUNT_C_ALLOCATIONS
// glibc's own entry points, which a program that replaces malloc forwards to.
extern "C"
{
void* __libc_malloc (std::size_t) noexcept;
void* __libc_calloc (std::size_t, std::size_t) noexcept;
void* __libc_realloc (void*, std::size_t) noexcept;
void* __libc_memalign (std::size_t, std::size_t) noexcept;
void __libc_free (void*) noexcept;

void* malloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();

    // Zero fails the first test and 24 the second, as 24 & 23 is 16; 32 & 31 is 0 and passes. On
    // error *out stays untouched.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    auto* p = __libc_memalign (alignment, size);

    if (p == nullptr)
        return ENOMEM;

    *out = p;
    return 0;
}

void free (void* p) noexcept { __libc_free (p); }
}
#endif

// Replacing the global allocation functions is the standard's own hook for this; every test
// executable links this file through the test support library.
void* operator new (std::size_t size) { return allocateCounted (size); }
void* operator new[] (std::size_t size) { return allocateCounted (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateCountedAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateCountedAligned (size, a); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The exception has to stop here, because one that leaves a noexcept function ends the
    // program.
    try { return allocateCounted (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocateCounted (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace qs::test
{

// Keeps the earlier flag for nesting: an inner counter's destructor restores true, so the outer
// one goes on counting. Counters on one thread must end in reverse order of creation.
AllocationCounter::AllocationCounter() noexcept
    : startCount (allocationsOnThisThread), wasCounting (countingOnThisThread)
{
    countingOnThisThread = true;
}

AllocationCounter::~AllocationCounter() { countingOnThisThread = wasCounting; }

// Reads the calling thread's tally, so call it on the thread that made the counter. Started at 5
// and now at 8, it gives 3.
std::size_t AllocationCounter::count() const noexcept { return allocationsOnThisThread - startCount; }

} // namespace qs::test
