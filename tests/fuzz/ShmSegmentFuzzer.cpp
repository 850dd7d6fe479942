// libFuzzer entry for damaged segment contents: the harness of the randomized test, fed by the
// fuzzer. Built by tools/shm_fuzz.sh with clang's libFuzzer, AddressSanitizer and
// UndefinedBehaviorSanitizer; any failed check aborts with its description.

#include "tests/support/ShmMalformedHarness.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto image = std::make_unique<juce::ShmSegmentLayout>();

    if (const auto failure = qs::test::exerciseFuzzInput (*image, data, size); ! failure.empty())
    {
        std::fprintf (stderr, "segment check failed: %s\n", failure.c_str());
        std::abort();
    }

    return 0;
}
