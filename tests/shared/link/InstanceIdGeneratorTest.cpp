/*
 * Checks how instance ids are drawn, how a draw falls back when nothing is free, and what becomes
 * of an id that was saved earlier. A draw is a pure function of the seed material, the excluded id
 * and the in-use callback, so candidatesOf can predict its results from the same seed. The later
 * tests use the overloads that gather their own material and can therefore check only properties
 * of the id, not its value.
 */
#include "shared/link/InstanceIdGenerator.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace
{

juce::InstanceIdGenerator::SeedMaterial material (std::uint64_t t1, std::uint64_t t2, std::uint32_t thread,
                                                   std::uint32_t r1, std::uint32_t r2)
{
    juce::InstanceIdGenerator::SeedMaterial m;
    m.firstClockNs = t1;
    m.secondClockNs = t2;
    m.threadId = thread;
    m.firstRandom = r1;
    m.secondRandom = r2;
    return m;
}

/** The candidates the generator draws for the material, in order (outputs of 0xFFFFFFFF left out). */
std::vector<std::uint32_t> candidatesOf (const juce::InstanceIdGenerator::SeedMaterial& m, int count)
{
    // Mirrors the generator's sequence: the twister is seeded from the material and each output is
    // raised by one. An output of 0 thus becomes id 1, while 0xFFFFFFFF would wrap to the invalid
    // id 0 and is skipped.
    std::mt19937 twister (juce::InstanceIdGenerator::seedOf (m));
    std::vector<std::uint32_t> out;

    while (static_cast<int> (out.size()) < count)
        if (const auto v = static_cast<std::uint32_t> (twister()); v != 0xFFFFFFFFu)
            out.push_back (v + 1);

    return out;
}

} // namespace

TEST (InstanceIdGenerator, TakesTheFirstCandidateThatIsNeitherExcludedNorInUse)
{
    const auto m = material (123456789ull, 123459999ull, 4242u, 0xA5A5A5A5u, 0x01020304u);
    const auto candidates = candidatesOf (m, 4);

    EXPECT_EQ (juce::InstanceIdGenerator::generate (m, 0), candidates[0]);
    EXPECT_EQ (juce::InstanceIdGenerator::generate (m, candidates[0]), candidates[1]);

    // The first two that remain are held by live instances: the fourth draw is taken.
    std::vector<std::uint32_t> asked;
    const auto inUse = [&] (std::uint32_t id)
    {
        asked.push_back (id);
        return id == candidates[1] || id == candidates[2];
    };

    EXPECT_EQ (juce::InstanceIdGenerator::generate (m, candidates[0], inUse), candidates[3]);
    // The excluded candidate is missing from the list: it is rejected before the callback is
    // asked. The callback then sees each remaining candidate once, in draw order, and the search
    // ends at the first one it does not claim.
    EXPECT_EQ (asked, (std::vector<std::uint32_t> { candidates[1], candidates[2], candidates[3] }));
}

TEST (InstanceIdGenerator, SeedDependsOnEveryPartOfTheMaterial)
{
    const auto base = material (1000ull, 2000ull, 77u, 5u, 6u);
    const std::set<std::uint32_t> seeds {
        juce::InstanceIdGenerator::seedOf (base),
        juce::InstanceIdGenerator::seedOf (material (1001ull, 2000ull, 77u, 5u, 6u)),
        juce::InstanceIdGenerator::seedOf (material (1000ull, 2001ull, 77u, 5u, 6u)),
        juce::InstanceIdGenerator::seedOf (material (1000ull, 2000ull, 78u, 5u, 6u)),
        juce::InstanceIdGenerator::seedOf (material (1000ull, 2000ull, 0x01000077u, 5u, 6u)),
        juce::InstanceIdGenerator::seedOf (material (1000ull, 2000ull, 77u, 4u, 6u)),
        juce::InstanceIdGenerator::seedOf (material (1000ull, 2000ull, 77u, 5u, 7u)),
    };

    // A set drops duplicates, so seven entries mean that no two of the seven materials share a
    // seed.
    EXPECT_EQ (seeds.size(), 7u);
}

TEST (InstanceIdGenerator, FallsBackToTheClockWhenEveryCandidateIsTaken)
{
    const auto everything = [] (std::uint32_t) { return true; };

    const auto m = material (0x00000000'12345678ull, 0x00000001'0000FFFFull, 9u, 1u, 2u);
    // Only the low 32 bits of the two clocks count: 0x12345678 ^ 0x0000FFFF is 0x1234A987, and
    // setting bit 31 makes it 0x9234A987. The high words 0 and 1 have no influence.
    const auto expected = (0x12345678u ^ 0x0000FFFFu) | 0x80000000u;
    EXPECT_EQ (juce::InstanceIdGenerator::generate (m, 0, everything), expected);

    // The excluded id's bits are cleared from the fallback, bit 31 included.
    EXPECT_EQ (juce::InstanceIdGenerator::generate (m, 0x80000078u, everything), expected & ~0x80000078u);

    // A fallback of 0 becomes the last-resort id.
    const auto same = material (0xABCDull, 0xABCDull, 9u, 1u, 2u);
    // Equal clocks cancel to 0, which leaves 0x80000000 after bit 31 is set. Excluding exactly
    // that bit clears the rest, and as 0 is not a valid id, the constant takes its place.
    EXPECT_EQ (juce::InstanceIdGenerator::generate (same, 0x80000000u, everything), juce::InstanceIdGenerator::lastResortId);
}

TEST (InstanceIdGenerator, FreshIdsAreNeverZeroOrTheExcludedOne)
{
    // The first round excludes 0, which is the same as excluding nothing; each later round
    // excludes the id drawn just before.
    std::uint32_t previous = 0;

    for (int i = 0; i < 200; ++i)
    {
        const auto id = juce::InstanceIdGenerator::generate (previous);
        EXPECT_NE (id, 0u);
        EXPECT_NE (id, previous);
        previous = id;
    }
}

TEST (InstanceIdGenerator, ASavedIdIsKeptUnlessALiveInstanceHoldsIt)
{
    const auto held = [] (std::uint32_t id) { return id == 0x1234u; };

    EXPECT_EQ (juce::InstanceIdGenerator::resolve (0x9999u, held), (juce::InstanceIdGenerator::Resolution { 0x9999u, 0, false }));
    EXPECT_EQ (juce::InstanceIdGenerator::resolve (0x1234u), (juce::InstanceIdGenerator::Resolution { 0x1234u, 0, false }))
        << "without a segment nothing is held";

    // A held id is not reused: the newcomer gets a fresh id and remembers the saved one as its
    // parent.
    const auto clone = juce::InstanceIdGenerator::resolve (0x1234u, held);
    EXPECT_TRUE (clone.cloned);
    EXPECT_EQ (clone.parentId, 0x1234u);
    EXPECT_NE (clone.id, 0x1234u);
    EXPECT_NE (clone.id, 0u);

    // A saved id of 0 means that nothing was saved. The result is a fresh id without a parent, and
    // it is not reported as a clone.
    const auto fresh = juce::InstanceIdGenerator::resolve (0, held);
    EXPECT_FALSE (fresh.cloned);
    EXPECT_EQ (fresh.parentId, 0u);
    EXPECT_NE (fresh.id, 0u);
    EXPECT_NE (fresh.id, 0x1234u);
}
