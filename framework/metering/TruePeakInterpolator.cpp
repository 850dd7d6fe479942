#include "framework/metering/TruePeakInterpolator.h"

#include "framework/metering/FrameMeasures.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace juce::qs::dsp_meter
{

namespace
{

/** The published coefficients (multiples of 2^-13). Phases 2 and 3 are phases 1 and 0 reversed. */
constexpr std::array<std::array<float, TruePeakInterpolator::tapsPerPhase>, TruePeakInterpolator::factor> filter { {
    { 0.0017089843750f, 0.0109863281250f, -0.0196533203125f, 0.0332031250000f, -0.0594482421875f, 0.1373291015625f,
      0.9721679687500f, -0.1022949218750f, 0.0476074218750f, -0.0266113281250f, 0.0148925781250f, -0.0083007812500f },
    { -0.0291748046875f, 0.0292968750000f, -0.0517578125000f, 0.0891113281250f, -0.1665039062500f, 0.4650878906250f,
      0.7797851562500f, -0.2003173828125f, 0.1015625000000f, -0.0582275390625f, 0.0330810546875f, -0.0189208984375f },
    { -0.0189208984375f, 0.0330810546875f, -0.0582275390625f, 0.1015625000000f, -0.2003173828125f, 0.7797851562500f,
      0.4650878906250f, -0.1665039062500f, 0.0891113281250f, -0.0517578125000f, 0.0292968750000f, -0.0291748046875f },
    { -0.0083007812500f, 0.0148925781250f, -0.0266113281250f, 0.0476074218750f, -0.1022949218750f, 0.9721679687500f,
      0.1373291015625f, -0.0594482421875f, 0.0332031250000f, -0.0196533203125f, 0.0109863281250f, 0.0017089843750f },
} };

/** Copies `n` samples as the meters take them (FrameMeasures::sanitised: NaN as silence, everything
    else within the sample limit, +120 dBFS), so that no sum of products can overflow. */
void copySanitised (float* dest, const float* src, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dest[i] = FrameMeasures::sanitised (src[i]);
}

float largestMagnitude (const float* x, int n) noexcept
{
    const auto range = juce::FloatVectorOperations::findMinAndMax (x, n);
    return std::max (-range.getStart(), range.getEnd());
}

} // namespace

const std::array<std::array<float, TruePeakInterpolator::tapsPerPhase>, TruePeakInterpolator::factor>& TruePeakInterpolator::coefficients() noexcept
{
    return filter;
}

void TruePeakInterpolator::prepare (int numChannels, bool shouldInterpolate)
{
    interpolating = shouldInterpolate;
    histories.assign (static_cast<size_t> (std::max (0, numChannels)), History {});
}

void TruePeakInterpolator::forgetHistory() noexcept
{
    for (auto& h : histories)
        h = History { {}, 0 };
}

float TruePeakInterpolator::process (int channel, const float* samples, int numSamples) noexcept
{
    if (channel < 0 || channel >= getNumChannels() || samples == nullptr)
        return 0.0f;

    auto& history = histories[static_cast<size_t> (channel)];
    auto peak = 0.0f;

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const auto n = std::min (chunkLength, numSamples - start);
        auto* chunk = work.data() + historyLength;
        copySanitised (chunk, samples + start, n);
        peak = std::max (peak, largestMagnitude (chunk, n));

        if (interpolating)
            peak = std::max (peak, filterChunk (history, n));
    }

    return peak;
}

float TruePeakInterpolator::feedSilence (int channel, int numSamples) noexcept
{
    if (! interpolating || channel < 0 || channel >= getNumChannels() || numSamples <= 0)
        return 0.0f;

    // After historyLength zeros every tap sees silence: the history is all zeros (all given) from
    // then on.
    const auto n = std::min (numSamples, historyLength);
    std::fill_n (work.data() + historyLength, n, 0.0f);
    return filterChunk (histories[static_cast<size_t> (channel)], n);
}

float TruePeakInterpolator::filterChunk (History& history, int numSamples) noexcept
{
    std::copy (history.samples.begin(), history.samples.end(), work.begin());
    const auto* newest = work.data() + historyLength; // newest[i - k] is the sample k before sample i

    // All four phases in one sweep over the chunk, each input sample loaded once per tap; the loop
    // over the taps is unrolled, so the compiler vectorises across the samples.
    for (int i = 0; i < numSamples; ++i)
    {
        float y0 = 0.0f, y1 = 0.0f, y2 = 0.0f, y3 = 0.0f;

        for (size_t k = 0; k < tapsPerPhase; ++k)
        {
            const auto x = newest[i - static_cast<int> (k)];
            y0 += filter[0][k] * x;
            y1 += filter[1][k] * x;
            y2 += filter[2][k] * x;
            y3 += filter[3][k] * x;
        }

        phaseOut[0][static_cast<size_t> (i)] = y0;
        phaseOut[1][static_cast<size_t> (i)] = y1;
        phaseOut[2][static_cast<size_t> (i)] = y2;
        phaseOut[3][static_cast<size_t> (i)] = y3;
    }

    // The points of sample i use the samples i - 11 .. i; while some of them are the zeros that
    // stand for audio nobody measured, the points are of a step that never was, and are left out.
    const auto firstMeasured = std::min (historyLength - history.given, numSamples);
    auto peak = 0.0f;

    if (firstMeasured < numSamples)
        for (const auto& out : phaseOut)
            peak = std::max (peak, largestMagnitude (out.data() + firstMeasured, numSamples - firstMeasured));

    history.given = std::min (historyLength, history.given + numSamples);
    std::copy_n (work.begin() + numSamples, historyLength, history.samples.begin());
    return peak;
}

} // namespace juce::qs::dsp_meter
