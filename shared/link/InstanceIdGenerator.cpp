/*
 * Makes non-zero 32-bit ids and decides whether a saved one can stay. resolve keeps or replaces
 * the saved id; generate seeds a Mersenne Twister through seedOf and tests its outputs one by one,
 * with a value made from the clock readings once maxCandidates draws are spent.
 */
#include "shared/link/InstanceIdGenerator.h"

#include "platform/ThreadId.h"

#include <chrono>
#include <random>

namespace juce
{

namespace
{

std::uint64_t steadyClockNs() noexcept
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t> (std::chrono::duration_cast<std::chrono::nanoseconds> (now).count());
}

} // namespace

InstanceIdGenerator::SeedMaterial InstanceIdGenerator::SeedMaterial::gather()
{
    SeedMaterial m;
    m.firstClockNs = steadyClockNs();
    m.secondClockNs = steadyClockNs();
    m.threadId = ::qs::platform::currentThreadId();

    std::random_device device;
    m.firstRandom = static_cast<std::uint32_t> (device());
    m.secondRandom = static_cast<std::uint32_t> (device());
    return m;
}

std::uint32_t InstanceIdGenerator::seedOf (const SeedMaterial& material) noexcept
{
    // FNV-1a over the thread id's bytes, lowest first; the last step multiplies by a different odd
    // constant so that the hash of the final byte spreads over all 64 bits.
    std::uint64_t h = 0xcbf29ce484222325ull;

    for (int byte = 0; byte < 3; ++byte)
        h = (h ^ ((material.threadId >> (8 * byte)) & 0xffu)) * 0x100000001b3ull;

    const auto hashed = (h ^ ((material.threadId >> 24) & 0xffu)) * 0xe5c9d53722c32326ull;

    // The first draw fills the upper 32 bits and the second the lower, so neither overlaps the
    // other.
    const auto randomWord = (static_cast<std::uint64_t> (material.firstRandom) << 32) + material.secondRandom;
    const auto s = hashed
                 ^ (material.secondClockNs * 0x9e3779b97f4a7c15ull)
                 ^ (randomWord * 0xbf58476d1ce4e5b9ull)
                 ^ material.firstClockNs;

    // Folding the halves together lets the upper 32 bits influence the seed too.
    return static_cast<std::uint32_t> (s >> 32) ^ static_cast<std::uint32_t> (s);
}

std::uint32_t InstanceIdGenerator::generate (std::uint32_t excluded, const InUsePredicate& isInUse)
{
    return generate (SeedMaterial::gather(), excluded, isInUse);
}

std::uint32_t InstanceIdGenerator::generate (const SeedMaterial& material, std::uint32_t excluded,
                                             const InUsePredicate& isInUse)
{
    std::mt19937 twister (seedOf (material));

    for (int i = 0; i < maxCandidates; ++i)
    {
        const auto output = static_cast<std::uint32_t> (twister());

        // Adding 1 keeps 0 out; the one output that would wrap to 0 is skipped instead.
        if (output == 0xFFFFFFFFu)
            continue;

        // Outputs 0 ... 0xFFFFFFFE become 1 ... 0xFFFFFFFF.
        const auto candidate = output + 1;

        if (candidate == excluded)
            continue;

        // The null test comes first because calling an empty std::function throws.
        if (isInUse != nullptr && isInUse (candidate))
            continue;

        return candidate;
    }

    // Clearing the excluded id's bits makes a non-zero result differ from it: clock halves that
    // xor to 5 give 0x80000005, and with 1 excluded 0x80000004.
    const auto fallback = ((static_cast<std::uint32_t> (material.secondClockNs) ^ static_cast<std::uint32_t> (material.firstClockNs))
                           | 0x80000000u)
                        & ~excluded;

    return fallback != 0 ? fallback : lastResortId;
}

InstanceIdGenerator::Resolution InstanceIdGenerator::resolve (std::uint32_t savedId, const InUsePredicate& isInUse)
{
    // Passing 0 as the excluded id rules out nothing, since candidates start at 1.
    if (savedId == 0)
        return { generate (0, isInUse), 0, false };

    // The saved id is excluded explicitly, so the clone cannot draw it even if its holder
    // disappears in the meantime.
    if (isInUse != nullptr && isInUse (savedId))
        return { generate (savedId, isInUse), savedId, true };

    return { savedId, 0, false };
}

} // namespace juce
