// State blocks and preset files from outside, from a seeded generator: the same harness the fuzz
// target runs (tests/fuzz/StateInputFuzzer.cpp), over inputs of each of its kinds, and the inputs
// no fuzzer reaches (blocks far larger than a state).

#include "tests/Dialwise/StateInputHarness.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{

std::vector<std::uint8_t> randomBytes (std::mt19937& random, std::size_t size)
{
    std::vector<std::uint8_t> bytes (size);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t> (random() & 0xff);
    return bytes;
}

} // namespace

TEST (DialwiseBadInput, TruncatedStatesAndPresetsChangeNothing)
{
    qs::test::StateInputHarness harness;
    const auto valid = harness.validState();
    const auto* bytes = static_cast<const std::uint8_t*> (valid.getData());

    std::mt19937 random (11);
    for (int i = 0; i < 40; ++i)
    {
        const auto size = static_cast<std::size_t> (random() % valid.getSize());
        ASSERT_EQ (harness.tryStateBlock (bytes, size), "") << "state cut at " << size;
        ASSERT_EQ (harness.tryPresetFile (bytes, size), "") << "preset cut at " << size;
    }

    ASSERT_EQ (harness.tryStateBlock (bytes, valid.getSize()), "");
}

TEST (DialwiseBadInput, RandomInputsOfEveryKindNeverCrashAndChangeNothingUnlessTheyAreStates)
{
    qs::test::StateInputHarness harness;
    std::mt19937 random (2024);

    for (int i = 0; i < 400; ++i)
    {
        auto input = randomBytes (random, 1 + random() % 600);
        input[0] = static_cast<std::uint8_t> (i % 4); // every kind of input in turn

        ASSERT_EQ (harness.exerciseFuzzInput (input.data(), input.size()), "") << "input " << i;
    }
}

TEST (DialwiseBadInput, BlocksLargerThanAnyStateAreNotRead)
{
    qs::test::StateInputHarness harness;

    // A valid state with 17 MiB after it: a reader that takes trailing bytes would apply it.
    auto huge = harness.validState();
    huge.setSize (huge.getSize() + (std::size_t { 17 } << 20), true);

    EXPECT_EQ (harness.tryStateBlock (huge.getData(), huge.getSize()), "");
    EXPECT_EQ (harness.tryPresetFile (huge.getData(), huge.getSize()), "");
}

TEST (DialwiseBadInput, InputsTheFuzzerFoundStayHarmless)
{
    qs::test::StateInputHarness harness;

    const std::vector<std::vector<std::uint8_t>> found {
        // Empty blocks of bytes for ids whose blocks have a fixed size, loaded twice.
        { 0x13, 0x31, 0x44, 0x28, 0x00, 0x00, 0x6a },
        // A setting patched to hold 3e9 where an int belongs.
        { 0x87, 0x7a, 0xff, 0xaf, 0xaf, 0xaf, 0xaf, 0x07, 0x00, 0x85, 0x85 },
    };

    for (const auto& input : found)
        EXPECT_EQ (harness.exerciseFuzzInput (input.data(), input.size()), "");

    // The inputs kept for the fuzzer to start from: among them lists of NaNs and empty blocks that
    // once made the comparison of two values undefined.
    const auto corpus = qs::test::getTestsSourceFolder().getChildFile ("fuzz/state-corpus")
                            .findChildFiles (juce::File::findFiles, false);
    EXPECT_GE (corpus.size(), 7);

    for (const auto& file : corpus)
    {
        juce::MemoryBlock input;
        ASSERT_TRUE (file.loadFileAsData (input)) << file.getFullPathName();
        EXPECT_EQ (harness.exerciseFuzzInput (static_cast<const std::uint8_t*> (input.getData()), input.getSize()), "") << file.getFileName();
    }
}
