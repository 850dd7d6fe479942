#include "framework/metering/LufsContainers.h"

#include <algorithm>
#include <cmath>

namespace juce::qs::dsp_meter::lufs
{

namespace
{

/** Nearest integer (halves to even) of a value already known to lie well inside the int range. */
int roundToKey (double v) noexcept { return static_cast<int> (std::nearbyint (v)); }

size_t indexOf (int key) noexcept { return static_cast<size_t> (key - IntegrLufsContainer::histogramFloorKey); }

} // namespace

IntegrLufsContainer::IntegrLufsContainer()
{
    growTo (initialTopKey);
}

void IntegrLufsContainer::growTo (int key)
{
    const auto oldSize = counts.size();
    const auto newSize = indexOf (key) + 1;

    if (newSize <= oldSize)
        return;

    counts.resize (newSize, 0);
    keyPowers.resize (newSize);

    for (auto i = oldSize; i < newSize; ++i)
        keyPowers[i] = powerOfKey (histogramFloorKey + static_cast<int> (i));
}

void IntegrLufsContainer::reset() noexcept
{
    std::fill (counts.begin(), counts.end(), 0);
    highestKey = histogramFloorKey;
    powerSum = 0.0;
    blockCount = 0;
    relativeGateKey = absoluteGateKey;
}

double IntegrLufsContainer::loudnessOf (double z) noexcept
{
    // Written so that NaN lands on the floor too.
    return 10.0 * std::log10 (z > powerFloor ? z : powerFloor) - 0.691;
}

int IntegrLufsContainer::keyOf (double lufs) noexcept
{
    if (std::isnan (lufs))
        return histogramFloorKey - 1;

    return roundToKey (std::clamp (10.0 * lufs, static_cast<double> (histogramFloorKey - 1), static_cast<double> (maximumKey)));
}

float IntegrLufsContainer::powerOfKey (int key) noexcept
{
    return static_cast<float> (std::pow (10.0, (key / 10.0 + 0.691) / 10.0));
}

int IntegrLufsContainer::getCount (int key) const noexcept
{
    return key >= histogramFloorKey && key <= getTopKey() ? counts[indexOf (key)] : 0;
}

int IntegrLufsContainer::count (float z, double relativeGateOffsetLu)
{
    // A power that is not finite counts as silence. No audio makes one: the weighting takes every
    // sample within the sample limit, so an infinite sample arrives as the finite power of a sample
    // at +120 dBFS.
    const auto power = std::isfinite (z) ? static_cast<double> (z) : 0.0;
    const auto key = keyOf (loudnessOf (power));

    if (key > absoluteGateKey)
    {
        ++blockCount;
        powerSum += power;
        highestKey = std::max (highestKey, key);
        relativeGateKey = keyOf (loudnessOf (powerSum / blockCount) - relativeGateOffsetLu);
    }

    if (key > histogramFloorKey)
    {
        growTo (key);
        ++counts[indexOf (key)];
    }

    return key;
}

double IntegrLufsContainer::add (float z)
{
    count (z, 10.0);
    return result();
}

double IntegrLufsContainer::result() const
{
    if (relativeGateKey >= highestKey)
        return silenceLufs;

    // Every key above the highest seen is empty, so the walk stops there.
    const auto first = std::max (relativeGateKey, absoluteGateKey + 1);
    auto n = 0.0, power = 0.0;

    for (auto key = first; key <= highestKey; ++key)
    {
        const auto c = counts[indexOf (key)];
        n += c;
        power += c * static_cast<double> (keyPowers[indexOf (key)]);
    }

    if (n < 1.0)
        return silenceLufs;

    return std::max (silenceLufs, loudnessOf (power / n));
}

double LoudRangeContainer::add (float z)
{
    count (z, 20.0);
    return result();
}

double LoudRangeContainer::result() const
{
    if (relativeGateKey >= highestKey)
        return -1.0;

    const auto first = std::max (relativeGateKey, absoluteGateKey + 1);
    auto n = 0;

    for (auto key = first; key <= highestKey; ++key)
        n += counts[indexOf (key)];

    // 10th percentile of the gated short-term values, walking up.
    auto low = silenceLufs;

    for (auto key = first, running = 0; key <= highestKey; ++key)
    {
        running += counts[indexOf (key)];

        if (running > 0.1 * n)
        {
            low = key * 0.1;
            break;
        }
    }

    // 95th percentile, walking down from the top.
    for (auto key = highestKey, running = 0; key >= histogramFloorKey; --key)
    {
        running += counts[indexOf (key)];

        if (running > 0.05 * n)
            return key * 0.1 - low;
    }

    return -121.0 - low;
}

} // namespace juce::qs::dsp_meter::lufs
