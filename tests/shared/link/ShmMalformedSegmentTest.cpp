// Damaged segments, from a seeded generator: patches of random bytes over a working segment (the
// same road the fuzz target takes) and images of nothing but random bytes. The harness runs every
// operation on each image and checks every answer it gets.

#include "tests/support/ShmMalformedHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

TEST (ShmMalformedSegment, PatchedSegmentsNeverYieldAnythingOutOfRange)
{
    auto image = std::make_unique<juce::ShmSegmentLayout>();
    std::mt19937 random (20240610);

    for (int n = 0; n < 1500; ++n)
    {
        std::vector<std::uint8_t> input (4 + random() % 600);

        for (auto& b : input)
            b = static_cast<std::uint8_t> (random());

        // Now and then a clock near the wrap, where times are hardest to compare.
        if (n % 5 == 0)
            input[3] = 0xFF;

        const auto failure = qs::test::exerciseFuzzInput (*image, input.data(), input.size());
        ASSERT_EQ (failure, "") << "input " << n;
    }
}

TEST (ShmMalformedSegment, SegmentsOfRandomBytesNeverYieldAnythingOutOfRange)
{
    auto image = std::make_unique<juce::ShmSegmentLayout>();
    auto* bytes = reinterpret_cast<std::uint8_t*> (image.get());
    std::mt19937 random (7);

    for (int n = 0; n < 60; ++n)
    {
        for (std::size_t i = 0; i < sizeof (juce::ShmSegmentLayout); ++i)
            bytes[i] = static_cast<std::uint8_t> (random());

        // Half of them with a valid header, so that they pass for ready segments.
        if (n % 2 == 0)
        {
            image->header.state = juce::ShmLayout::stateReady;
            image->header.magic = juce::ShmLayout::magic;
            image->header.version = juce::ShmLayout::version;
            image->header.size = static_cast<std::uint32_t> (juce::ShmLayout::segmentSize);
        }

        const auto failure = qs::test::exerciseSegment (*image, static_cast<std::uint32_t> (random()));
        ASSERT_EQ (failure, "") << "image " << n;
    }
}
