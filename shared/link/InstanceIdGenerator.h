#pragma once

#include <cstdint>
#include <functional>

namespace juce
{

/** Draws the 32-bit instance ids that name plug-in instances across processes: random, never 0,
    never a given excluded id, and never an id that another live instance holds.

    Both plug-ins use the same code. Whether an id is held elsewhere is asked through a predicate, so
    the generator works with or without the shared segment mapped (no predicate: only 0 and the
    excluded id are avoided). Any thread; a call allocates nothing but the predicate's own work. */
class InstanceIdGenerator
{
public:
    /** Answers whether an id is the id of a live instance (an in-use slot of the segment). */
    using InUsePredicate = std::function<bool (std::uint32_t id)>;

    /** What the seed is made of, gathered in this order. */
    struct SeedMaterial
    {
        std::uint64_t firstClockNs = 0;  // steady clock, nanoseconds
        std::uint64_t secondClockNs = 0; // a second reading
        std::uint32_t threadId = 0;      // the calling thread's 32-bit id
        std::uint32_t firstRandom = 0;   // two draws of the system's non-deterministic random device
        std::uint32_t secondRandom = 0;

        /** Reads the clock twice, the thread id and the random device twice. */
        static SeedMaterial gather();
    };

    /** Candidates drawn before the fallback value is used. */
    static constexpr int maxCandidates = 256;

    /** The value returned when the fallback would be 0. */
    static constexpr std::uint32_t lastResortId = 0xDEADBEEFu;

    /** A new id from freshly gathered seed material. */
    static std::uint32_t generate (std::uint32_t excluded, const InUsePredicate& isInUse = {});

    /** A new id from the given seed material (deterministic; tests use it).

        Draws up to 256 outputs of a 32-bit Mersenne Twister seeded from the material; each output
        plus 1 is a candidate (an output of 0xFFFFFFFF is skipped), and the first candidate that is
        neither the excluded id nor in use is returned. When all 256 draws are used up the result is
        the low halves of the two clock readings xor-ed, with bit 31 set and the excluded id's bits
        cleared, or 0xDEADBEEF when that is 0. */
    static std::uint32_t generate (const SeedMaterial& material, std::uint32_t excluded,
                                   const InUsePredicate& isInUse = {});

    /** The 32-bit seed of the generator for the material: the thread id hashed FNV-1a style over its
        four bytes (lowest first, the last multiplication by 0xe5c9d53722c32326), mixed with both clock
        readings and both random draws, and the two halves of the 64-bit result xor-ed. */
    static std::uint32_t seedOf (const SeedMaterial& material) noexcept;

    /** An instance's id for the current run, settled from the id it was saved with. */
    struct Resolution
    {
        std::uint32_t id = 0;
        std::uint32_t parentId = 0; // the saved id a clone was made from; 0 = not a clone
        bool cloned = false;

        bool operator== (const Resolution&) const = default;
    };

    /** Turns a saved id into the id for this run: a saved 0 draws a new id; a saved id that a live
        instance holds draws a new id (never the saved one) and comes back as a clone whose parent id
        is the saved id; any other saved id is kept. */
    static Resolution resolve (std::uint32_t savedId, const InUsePredicate& isInUse = {});
};

} // namespace juce
