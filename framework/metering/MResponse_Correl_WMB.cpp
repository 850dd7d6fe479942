/*
 * Smooths correlation values on their way from new frames to readers. merge pulls the accumulated
 * record towards each frame and restarts the decay, which advance then deepens call by call.
 * Readers blend their own previous record towards the newest one and use neither the decay counter
 * nor the band count.
 */
#include "framework/metering/MResponse_Correl_WMB.h"

#include <algorithm>
#include <cmath>

namespace juce::qs::dsp_meter
{

namespace
{

// A negative product means opposite signs; equal magnitudes take the slow weight. From 0.8 towards
// 0.2, one call gives 0.8 - 0.6 × 0.1535, about 0.71.
void followNewValue (float newValue, float& acc) noexcept
{
    const auto weight = (newValue * acc < 0.0f || std::abs (newValue) > std::abs (acc)) ? MResponse_Correl_WMB::riseWeight
                                                                                         : MResponse_Correl_WMB::fallWeight;
    acc += (newValue - acc) * weight;
}

size_t commonSize (const std::vector<float>& a, const std::vector<float>& b) noexcept { return std::min (a.size(), b.size()); }

} // namespace

void MResponse_Correl_WMB::merge (const MData_Correl_WMB& newData, MData_Correl_WMB& acc)
{
    followNewValue (newData.value, acc.value);

    const auto n = std::min (static_cast<size_t> (bandCount), commonSize (newData.bands, acc.bands));

    for (size_t b = 0; b < n; ++b)
        followNewValue (newData.bands[b], acc.bands[b]);

    // Restarting at 1, not 0, makes even the first advance after a merge scale, by 0.999.
    decayCounter = 1;
}

void MResponse_Correl_WMB::advance (MData_Correl_WMB& data, double)
{
    const auto n = std::min (static_cast<size_t> (bandCount), data.bands.size());

    // The counter stops at 1000, so it cannot overflow and the factor below stays positive.
    if (decayCounter >= 1000)
    {
        data.value = 0.0f;
        std::fill_n (data.bands.begin(), n, 0.0f);
        return;
    }

    const auto factor = 1.0f - static_cast<float> (decayCounter) / 1000.0f;
    data.value *= factor;

    for (size_t b = 0; b < n; ++b)
        data.bands[b] *= factor;

    ++decayCounter;
}

void MResponse_Correl_WMB::interpolate (MData_Correl_WMB& prev, double& tPrev, const MData_Correl_WMB& next, double tNext,
                                        MData_Correl_WMB& out, double now) const
{
    if (prev.bands.size() != next.bands.size())
    {
        prev = next; // a reader sized for another band count starts from the newest record
        tPrev = tNext;
    }
    else
    {
        const auto f = blendFactor (tPrev, tNext, now);
        prev.value = blend (prev.value, next.value, f);

        for (size_t b = 0; b < prev.bands.size(); ++b)
            prev.bands[b] = blend (prev.bands[b], next.bands[b], f);

        tPrev = stampAfterBlend (f, tPrev, tNext);
    }

    // Bands of `out` beyond those in `prev` keep their old contents.
    getOutput (prev, out);
}

void MResponse_Correl_WMB::getOutput (const MData_Correl_WMB& src, MData_Correl_WMB& dst) const
{
    dst.value = src.value;
    std::copy_n (src.bands.begin(), commonSize (src.bands, dst.bands), dst.bands.begin());
}

} // namespace juce::qs::dsp_meter
