#pragma once

#include <cstddef>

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
