#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{

thread_local bool countingOnThisThread = false;
thread_local std::size_t allocationsOnThisThread = 0;

void* allocateCounted (std::size_t size)
{
    if (countingOnThisThread)
        ++allocationsOnThisThread;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateCountedAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingOnThisThread)
        ++allocationsOnThisThread;

    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, rounded))
        return p;

    throw std::bad_alloc();
}

} // namespace

// Replacing the global allocation functions is the standard's own hook for this; every test
// executable links this file through the test support library.
void* operator new (std::size_t size) { return allocateCounted (size); }
void* operator new[] (std::size_t size) { return allocateCounted (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateCountedAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateCountedAligned (size, a); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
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

AllocationCounter::AllocationCounter() noexcept
    : startCount (allocationsOnThisThread), wasCounting (countingOnThisThread)
{
    countingOnThisThread = true;
}

AllocationCounter::~AllocationCounter() { countingOnThisThread = wasCounting; }

std::size_t AllocationCounter::count() const noexcept { return allocationsOnThisThread - startCount; }

} // namespace qs::test
