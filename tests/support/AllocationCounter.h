#pragma once

#include <cstddef>

// Outside the sanitizer builds (whose runtimes own malloc) the counter replaces the C allocation
// functions too. gcc names a sanitizer build by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define QS_COUNT_C_ALLOCATIONS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define QS_COUNT_C_ALLOCATIONS 0
 #endif
#endif
#ifndef QS_COUNT_C_ALLOCATIONS
 #define QS_COUNT_C_ALLOCATIONS 1
#endif

namespace qs::test
{

/** Counts the heap allocations (operator new, malloc-family calls through operator new) made by the
    calling thread while it is alive. Used to prove that audio-thread code allocates nothing:

        AllocationCounter counter;
        capture.push (block);
        EXPECT_EQ (counter.count(), 0u);

    Only the thread that created the counter is counted; nesting is allowed. */
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    std::size_t count() const noexcept;

private:
    std::size_t startCount;
    bool wasCounting;
};

} // namespace qs::test
