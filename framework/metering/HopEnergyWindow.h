#pragma once

#include <algorithm>
#include <array>

namespace juce::qs::dsp_meter
{

/** The energies (sums of squares) of the newest hops of one channel, for an RMS over a window of
    whole hops. Empty after clear(): a window that refills reads low, never high. An infinite energy
    carries through the sum while its hop is in the window, for the kind to read as it does.
    Allocation-free; one thread. */
class HopEnergyWindow
{
public:
    static constexpr int maxHops = 64;

    void clear() noexcept
    {
        energies = {};
        next = 0;
    }

    /** Puts `energy` in place of the oldest of the window's `hops` (1 to maxHops) and returns the sum
        of the window. */
    double push (double energy, int hops) noexcept
    {
        hops = std::clamp (hops, 1, maxHops);
        next = next % hops;
        energies[static_cast<size_t> (next)] = energy;
        next = (next + 1) % hops;

        auto sum = 0.0;

        for (int j = 0; j < hops; ++j)
            sum += energies[static_cast<size_t> (j)];

        return sum;
    }

private:
    std::array<double, maxHops> energies {};
    int next = 0; // the oldest, overwritten next
};

} // namespace juce::qs::dsp_meter
