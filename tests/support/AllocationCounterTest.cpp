#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <string>
#include <memory>
#include <thread>

// The proofs that audio-thread code allocates nothing are only as good as this counter.
TEST (AllocationCounter, CountsNewAndTheCAllocatorsOfItsOwnThreadOnly)
{
    std::atomic<bool> go { false };
    std::thread other ([&go] {
        while (! go.load())
            std::this_thread::yield();

        const auto value = std::make_unique<std::string> (100, 'x');
        EXPECT_EQ (value->size(), 100u);
    });

    const qs::test::AllocationCounter counter;

    auto object = std::make_unique<int> (1);
    EXPECT_GE (counter.count(), 1u);

#if QS_COUNT_C_ALLOCATIONS
    // JUCE's HeapBlock allocates with malloc, not operator new.
    const auto beforeHeapBlock = counter.count();
    juce::HeapBlock<float> block (64, true);
    block[3] = 1.0f;
    EXPECT_GT (counter.count(), beforeHeapBlock);
    EXPECT_EQ (block[3] + block[4], 1.0f);
#endif

    const auto beforeOtherThread = counter.count();
    go = true;
    other.join();
    EXPECT_EQ (counter.count(), beforeOtherThread) << "another thread's allocations are not counted";
}
