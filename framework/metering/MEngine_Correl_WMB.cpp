#include "framework/metering/MEngine_Correl_WMB.h"

#include <algorithm>
#include <cmath>

namespace juce::qs::dsp_meter
{

namespace
{

MData_Correl_WMB zeroRecord (int bands) { return { 0.0f, std::vector<float> (static_cast<size_t> (bands), 0.0f) }; }

} // namespace

MEngine_Correl_WMB::MEngine_Correl_WMB (const ::qs::platform::EngineClock& clock)
    : MEngine (zeroRecord (defaultBandCount), clock)
{
    response.setBandCount (bandCount);
}

void MEngine_Correl_WMB::setBandLayout (float lowest, float highest, int count, float timeConstant) noexcept
{
    lowestHz = std::max (1.0f, lowest);
    highestHz = std::max (lowestHz, highest);
    bandCount = std::max (0, count);
    timeConstantMs = timeConstant;
}

void MEngine_Correl_WMB::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;
    wideCounter = bandCounter = 0;
    wideP = wideA = wideB = 0.0f;

    // One new value per 100 ms of audio.
    updatePeriod = std::max (1, static_cast<int> (std::nearbyint (sampleRate * 100.0 / 1000.0)));

    if (std::nearbyint (sampleRate) > 0.0)
        smoothing = timeConstantMs > 0.0f
                        ? 1.0f - std::exp (-1.0f / (timeConstantMs * 0.001f * static_cast<float> (sampleRate)))
                        : 1.0f;

    currentRecord = zeroRecord (bandCount);
    accumulatedRecord = zeroRecord (bandCount);
    response.setBandCount (bandCount);
    designBands();
    restartReaders();
}

void MEngine_Correl_WMB::designBands()
{
    const auto n = static_cast<size_t> (bandCount);

    for (auto* v : { &centres, &lowerEdges, &upperEdges, &b0, &b2, &a1, &a2, &leftS1, &leftS2, &rightS1, &rightS2, &bandP, &bandA, &bandB })
        v->assign (n, 0.0f);

    if (bandCount < 1)
        return;

    const auto rate = static_cast<float> (sampleRate);
    const auto lo = std::log2 (lowestHz), hi = std::log2 (highestHz);
    const auto g = std::pow (2.0f, (hi - lo) / static_cast<float> (bandCount)); // ratio of neighbouring centres
    const auto rootG = std::sqrt (g);
    const auto k = 2.0f / (g - 1.0f / g);                                        // bandwidth term (twice the quality)

    for (size_t i = 0; i < n; ++i)
    {
        const auto centre = std::pow (2.0f, lo + (static_cast<float> (i) + 0.5f) / static_cast<float> (bandCount) * (hi - lo));
        centres[i] = centre;
        lowerEdges[i] = centre / rootG;
        upperEdges[i] = centre * rootG;

        // Centres the rate cannot carry are designed just below Nyquist; very low ones at 10 Hz.
        const auto f = centre > 0.49f * rate ? 0.49f * rate : (centre < 10.0f ? 10.0f : centre);
        const auto w0 = 6.2831855f * f / rate;
        const auto alpha = std::sin (w0) / k;
        const auto norm = 1.0f / (1.0f + alpha);

        b0[i] = alpha * norm;
        b2[i] = -b0[i];
        a1[i] = -2.0f * std::cos (w0) * norm;
        a2[i] = (1.0f - alpha) * norm;
    }
}

float MEngine_Correl_WMB::correlationOf (float p, float a, float b) noexcept
{
    const auto d = std::sqrt (a * b);

    if (! (d > 1.0e-12f))
        return 0.0f;

    const auto v = p / d;
    return std::isnan (v) ? 0.0f : std::clamp (v, -1.0f, 1.0f);
}

void MEngine_Correl_WMB::process (juce::AudioBuffer<float>& frame, int numNew)
{
    const juce::ScopedNoDenormals noDenormals;

    if (frame.getNumChannels() < 2)
    {
        currentRecord.value = 0.0f;
        std::fill (currentRecord.bands.begin(), currentRecord.bands.end(), 0.0f);
        return;
    }

    const auto length = frame.getNumSamples();
    const auto* left = frame.getReadPointer (0);
    const auto* right = frame.getReadPointer (1);
    processWideBand (left, right, length);

    // The newest hop: the bands then show the same moment as the wide band.
    const auto hop = std::clamp (numNew, 0, length);
    processBands (left + (length - hop), right + (length - hop), hop);

    recoverFromNonFiniteState();
}

void MEngine_Correl_WMB::processWideBand (const float* left, const float* right, int numSamples) noexcept
{
    const auto s = smoothing;
    auto p = wideP, a = wideA, b = wideB;

    // Runs of samples up to the next update, so the inner loop carries no test.
    for (int i = 0; i < numSamples;)
    {
        const auto run = std::min (updatePeriod - wideCounter, numSamples - i);

        for (const auto end = i + run; i < end; ++i)
        {
            const auto l = left[i], r = right[i];
            p += s * (l * r - p);
            a += s * (l * l - a);
            b += s * (r * r - b);
        }

        wideCounter += run;

        if (wideCounter >= updatePeriod)
        {
            wideCounter = 0;
            currentRecord.value = correlationOf (p, a, b);
        }
    }

    wideP = p;
    wideA = a;
    wideB = b;
}

void MEngine_Correl_WMB::processBands (const float* left, const float* right, int numSamples) noexcept
{
    const auto n = static_cast<int> (centres.size());
    const auto s = smoothing;

    const float* __restrict c0 = b0.data();
    const float* __restrict c2 = b2.data();
    const float* __restrict d1 = a1.data();
    const float* __restrict d2 = a2.data();
    float* __restrict l1 = leftS1.data();
    float* __restrict l2 = leftS2.data();
    float* __restrict r1 = rightS1.data();
    float* __restrict r2 = rightS2.data();
    float* __restrict pp = bandP.data();
    float* __restrict aa = bandA.data();
    float* __restrict bb = bandB.data();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto xl = left[i], xr = right[i];

        // Across the bands, so that the independent filters run side by side.
        for (int k = 0; k < n; ++k)
        {
            const auto yl = c0[k] * xl + l1[k];
            l1[k] = l2[k] - d1[k] * yl;
            l2[k] = c2[k] * xl - d2[k] * yl;

            const auto yr = c0[k] * xr + r1[k];
            r1[k] = r2[k] - d1[k] * yr;
            r2[k] = c2[k] * xr - d2[k] * yr;

            pp[k] += s * (yl * yr - pp[k]);
            aa[k] += s * (yl * yl - aa[k]);
            bb[k] += s * (yr * yr - bb[k]);
        }

        if (++bandCounter >= updatePeriod)
        {
            bandCounter = 0;

            for (int k = 0; k < n; ++k)
                currentRecord.bands[static_cast<size_t> (k)] = correlationOf (pp[k], aa[k], bb[k]);
        }
    }
}

void MEngine_Correl_WMB::recoverFromNonFiniteState() noexcept
{
    if (! std::isfinite (wideP + wideA + wideB))
        wideP = wideA = wideB = 0.0f;

    for (size_t k = 0; k < centres.size(); ++k)
    {
        if (! std::isfinite (leftS1[k] + leftS2[k] + rightS1[k] + rightS2[k] + bandP[k] + bandA[k] + bandB[k]))
            leftS1[k] = leftS2[k] = rightS1[k] = rightS2[k] = bandP[k] = bandA[k] = bandB[k] = 0.0f;
    }
}

void MEngine_Correl_WMB::getData (MData_Correl_WMB& out, double)
{
    out = accumulatedRecord;
}

} // namespace juce::qs::dsp_meter
