// libFuzzer entry for state blocks and preset files from outside: the harness of the randomized
// test (tests/Dialwise/StateInputHarness.h), fed by the fuzzer. Built by tools/state_fuzz.sh with
// clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer; any failed check aborts with
// its description.

#include "tests/Dialwise/StateInputHarness.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{

// Created once; libFuzzer ends the process with exit(), and the handler below lets them go before
// JUCE's leak detector and singletons look at what is left.
juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;
qs::test::StateInputHarness* harness = nullptr;

void releaseAtExit()
{
    delete harness;
    harness = nullptr;
    delete juceInitialiser;
    juceInitialiser = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Settings and presets of this run go to a scratch folder, never to the user's own.
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("qs-state-fuzz-" + juce::Uuid().toDashedString());

    for (const auto* variable : { "QS_DIALWISE_CONFIG_DIR", "QS_DIALWISE_DOCUMENTS_DIR" })
    {
        const auto folder = scratch.getChildFile (variable);
        folder.createDirectory();
        ::setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
    }

    juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    harness = new qs::test::StateInputHarness();
    std::atexit (releaseAtExit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (const auto failure = harness->exerciseFuzzInput (data, size); ! failure.empty())
    {
        std::fprintf (stderr, "state input check failed: %s\n", failure.c_str());
        std::abort();
    }

    return 0;
}
