#include "framework/metering/MEngine_Correl_WMB.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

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

        // Where a band's centre is a tiny fraction of the rate (the lowest bands from several hundred
        // kHz on), its poles crowd z = 1 closer than single precision tells apart, and the rounded
        // coefficients make some other filter or none. Such a band cannot be measured at this rate:
        // it passes nothing and reads 0.
        if (! realisesBandPass (b0[i], a1[i], a2[i], 2.0 * std::numbers::pi * f / sampleRate))
            b0[i] = b2[i] = a1[i] = a2[i] = 0.0f;
    }
}

bool MEngine_Correl_WMB::realisesBandPass (float b0, float a1, float a2, double w0) noexcept
{
    // Both poles inside the unit circle.
    if (! (std::isfinite (b0) && a2 < 1.0f && 1.0f + a1 + a2 > 0.0f && 1.0f - a1 + a2 > 0.0f))
        return false;

    // The band-pass was designed for 0 dB at its centre: the rounded one must stay within 1 dB of it.
    const auto z1 = std::polar (1.0, -w0);
    const auto gain = std::abs (static_cast<double> (b0) * (1.0 - z1 * z1)
                                / (1.0 + static_cast<double> (a1) * z1 + static_cast<double> (a2) * z1 * z1));
    return gain > 0.8912509 && gain < 1.1220185;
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
    // x += s (v - x) is x = c x + s v with c = 1 - s; four steps at once, x = c^4 x + s (c^3 v0 +
    // c^2 v1 + c v2 + v3), leave one multiply-add on the chain from sample to sample per four samples.
    const auto s = smoothing;
    const auto c1 = 1.0f - s, c2 = c1 * c1, c3 = c2 * c1, c4 = c2 * c2;
    auto p = wideP, a = wideA, b = wideB;

    const auto step = [s] (float& x, float v) { x += s * (v - x); };
    const auto step4 = [=] (float& x, float v0, float v1, float v2, float v3)
    {
        x = c4 * x + s * (((c3 * v0 + c2 * v1) + c1 * v2) + v3);
    };

    // Runs of samples up to the next update, so the inner loops carry no test.
    for (int i = 0; i < numSamples;)
    {
        const auto end = i + std::min (updatePeriod - wideCounter, numSamples - i);
        wideCounter += end - i;

        for (; i + 4 <= end; i += 4)
        {
            const auto* l = left + i;
            const auto* r = right + i;
            step4 (p, l[0] * r[0], l[1] * r[1], l[2] * r[2], l[3] * r[3]);
            step4 (a, l[0] * l[0], l[1] * l[1], l[2] * l[2], l[3] * l[3]);
            step4 (b, r[0] * r[0], r[1] * r[1], r[2] * r[2], r[3] * r[3]);
        }

        for (; i < end; ++i)
        {
            step (p, left[i] * right[i]);
            step (a, left[i] * left[i]);
            step (b, right[i] * right[i]);
        }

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

namespace
{

/** One sample of every band: both channels through the band-pass (transposed direct form II), then the
    smoothed products. The bands are independent, so the loop runs them side by side in vector lanes
    (the restrict-qualified parameters tell the compiler that the arrays do not overlap). */
void filterAndSmoothBands (int n, float xl, float xr, float s,
                           const float* __restrict c0, const float* __restrict c2, const float* __restrict d1, const float* __restrict d2,
                           float* __restrict l1, float* __restrict l2, float* __restrict r1, float* __restrict r2,
                           float* __restrict pp, float* __restrict aa, float* __restrict bb) noexcept
{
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
}

} // namespace

void MEngine_Correl_WMB::processBands (const float* left, const float* right, int numSamples) noexcept
{
    const auto n = static_cast<int> (centres.size());

    for (int i = 0; i < numSamples; ++i)
    {
        filterAndSmoothBands (n, left[i], right[i], smoothing, b0.data(), b2.data(), a1.data(), a2.data(),
                              leftS1.data(), leftS2.data(), rightS1.data(), rightS2.data(), bandP.data(), bandA.data(), bandB.data());

        if (++bandCounter >= updatePeriod)
        {
            bandCounter = 0;

            for (int k = 0; k < n; ++k)
            {
                const auto index = static_cast<size_t> (k);
                currentRecord.bands[index] = correlationOf (bandP[index], bandA[index], bandB[index]);
            }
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
