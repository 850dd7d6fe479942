#include "framework/metering/MEngine_Correl_WMB.h"

#include "framework/metering/FrameMeasures.h"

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
    : MFrameEngine (zeroRecord (defaultBandCount), clock)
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
    wideHop = wideLength = 0;
    outsiderSamples = 0;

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

void MEngine_Correl_WMB::restartFrames()
{
    wideCounter = bandCounter = 0;
    wideP = wideA = wideB = 0.0f;
    wideHop = wideLength = 0;
    outsiderSamples = 0;

    for (auto* v : { &leftS1, &leftS2, &rightS1, &rightS2, &bandP, &bandA, &bandB })
        std::fill (v->begin(), v->end(), 0.0f);
}

void MEngine_Correl_WMB::designBands()
{
    const auto n = static_cast<size_t> (bandCount);

    for (auto* v : { &centres, &lowerEdges, &upperEdges })
        v->assign (n, 0.0f);

    // The filters and smoothers run in whole groups of eight lanes; the lanes past the last band keep
    // zero coefficients, so they pass nothing and stay zero.
    const auto lanes = (n + 7) / 8 * 8;

    for (auto* v : { &b0, &b2, &a1, &a2, &leftS1, &leftS2, &rightS1, &rightS2, &bandP, &bandA, &bandB })
        v->assign (lanes, 0.0f);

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
    const auto hop = std::clamp (numNew, 0, length);
    sanitiseOutsiders (frame, hop);

    const auto* left = frame.getReadPointer (0);
    const auto* right = frame.getReadPointer (1);
    processWideBand (left, right, length, numNew);

    // The newest hop: the bands then show the same moment as the wide band.
    processBands (left + (length - hop), right + (length - hop), hop);

    recoverFromNonFiniteState();
}

namespace
{

struct Horner
{
    float p = 0.0f, a = 0.0f, b = 0.0f;
};

/** Σ c^(n-1-i) (l_i r_i, l_i², r_i²) over n samples: the part of a smoother's state that these samples
    make, x = c x + v from 0. Four samples per step leave one multiply-add on the chain per four. */
Horner weightedSums (const float* l, const float* r, int n, float c) noexcept
{
    const auto c2 = c * c, c3 = c2 * c, c4 = c2 * c2;
    Horner h;

    const auto step4 = [=] (float& x, float v0, float v1, float v2, float v3) { x = c4 * x + (((c3 * v0 + c2 * v1) + c * v2) + v3); };

    int i = 0;

    for (; i + 4 <= n; i += 4)
    {
        step4 (h.p, l[i] * r[i], l[i + 1] * r[i + 1], l[i + 2] * r[i + 2], l[i + 3] * r[i + 3]);
        step4 (h.a, l[i] * l[i], l[i + 1] * l[i + 1], l[i + 2] * l[i + 2], l[i + 3] * l[i + 3]);
        step4 (h.b, r[i] * r[i], r[i + 1] * r[i + 1], r[i + 2] * r[i + 2], r[i + 3] * r[i + 3]);
    }

    for (; i < n; ++i)
    {
        h.p = c * h.p + l[i] * r[i];
        h.a = c * h.a + l[i] * l[i];
        h.b = c * h.b + r[i] * r[i];
    }

    return h;
}

} // namespace

void MEngine_Correl_WMB::sanitiseOutsiders (juce::AudioBuffer<float>& frame, int hop) noexcept
{
    // A sample beyond the sample limit (up to the float maximum, or an infinity) would overflow the
    // products and the band filters in single precision, and a NaN would stay in them. It enters with
    // the newest hop and stays in the frames for a window: meanwhile every frame is sanitised, so that
    // the sliding sums see the same samples as the frames before them. The check of each new hop
    // costs next to nothing.
    const auto length = frame.getNumSamples();

    for (int c = 0; c < 2; ++c)
        if (! FrameMeasures::withinLimit (frame.getReadPointer (c) + (length - hop), hop))
            outsiderSamples = length;

    if (outsiderSamples <= 0)
        return;

    for (int c = 0; c < 2; ++c)
        FrameMeasures::sanitise (frame.getWritePointer (c), length);

    outsiderSamples -= hop;
}

void MEngine_Correl_WMB::processWideBand (const float* left, const float* right, int numSamples, int numNew) noexcept
{
    // Over a frame of N samples the smoother x += s (v - x) gives x_N = c^N x_0 + s Σ c^(N-1-j) v_j with
    // c = 1 - s. The sum W over the window slides from frame to frame: W' = c^m W + (the m new samples'
    // part) - c^m (the part of the m samples that left, the previous frame's head).
    if (numSamples < 1)
        return;

    const auto s = static_cast<double> (smoothing);
    const auto cf = 1.0f - smoothing;
    const auto c = static_cast<double> (cf);
    const auto n = numSamples;
    const auto m = std::clamp (numNew, 0, n);

    if (wideHop > 0 && m == wideHop && n == wideLength && m < n)
    {
        const auto cm = std::pow (c, m);
        const auto tail = weightedSums (left + (n - m), right + (n - m), m, cf);
        wideWindow.p = cm * (wideWindow.p - wideHead.p) + tail.p;
        wideWindow.a = cm * (wideWindow.a - wideHead.a) + tail.a;
        wideWindow.b = cm * (wideWindow.b - wideHead.b) + tail.b;
    }
    else
    {
        const auto whole = weightedSums (left, right, n, cf);
        wideWindow = { whole.p, whole.a, whole.b };
    }

    // The head of this frame, weighted as its samples are within it, for the frame that follows by m.
    if (m > 0 && m < n)
    {
        const auto head = weightedSums (left, right, m, cf);
        const auto toEnd = std::pow (c, n - m);
        wideHead = { head.p * toEnd, head.a * toEnd, head.b * toEnd };
        wideHop = m;
        wideLength = n;
    }
    else
    {
        wideHop = 0;
    }

    const auto cn = std::pow (c, n);
    const auto p = cn * wideP + s * wideWindow.p;
    const auto a = cn * wideA + s * wideWindow.a;
    const auto b = cn * wideB + s * wideWindow.b;

    // The value is recomputed each time the update counter comes round; the last time in this frame
    // is `after` samples before its end (0 at rates that are multiples of 10 Hz: a frame is then three
    // update periods).
    const auto reached = static_cast<juce::int64> (wideCounter) + n;
    wideCounter = static_cast<int> (reached % updatePeriod);

    if (reached >= updatePeriod)
    {
        const auto after = wideCounter;

        if (after == 0)
        {
            currentRecord.value = correlationOf (static_cast<float> (p), static_cast<float> (a), static_cast<float> (b));
        }
        else if (cf == 0.0f)
        {
            // No smoothing: the state at that sample is that sample's products.
            const auto j = n - 1 - after;
            currentRecord.value = correlationOf (left[j] * right[j], left[j] * left[j], right[j] * right[j]);
        }
        else
        {
            // Take the last `after` samples' part back out of the end state.
            const auto late = weightedSums (left + (n - after), right + (n - after), after, cf);
            const auto back = std::pow (c, -after);
            currentRecord.value = correlationOf (static_cast<float> ((p - s * late.p) * back),
                                                 static_cast<float> ((a - s * late.a) * back),
                                                 static_cast<float> ((b - s * late.b) * back));
        }
    }

    wideP = static_cast<float> (p);
    wideA = static_cast<float> (a);
    wideB = static_cast<float> (b);
}

namespace
{

/** `numSamples` samples of every band: both channels through the band-pass (transposed direct form II),
    then the smoothed products. The bands are independent, so the inner loop runs them side by side in
    vector lanes (the restrict-qualified parameters tell the compiler that the arrays do not overlap; `n`
    is a whole number of lanes, so no band runs on the slow scalar tail). Built twice, for the x86-64
    baseline and for AVX2 (eight lanes), and chosen once at load by the CPU; both do the same arithmetic
    per lane, so they read alike to the last bit. ThreadSanitizer builds keep one version: the loader runs
    the chooser before the sanitizer's runtime is up, and its instrumented entry would crash there. */
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__)
__attribute__ ((target_clones ("avx2", "default")))
#endif
void filterAndSmoothBands (int n, const float* __restrict left, const float* __restrict right, int numSamples, float s,
                           const float* __restrict c0, const float* __restrict c2, const float* __restrict d1, const float* __restrict d2,
                           float* __restrict l1, float* __restrict l2, float* __restrict r1, float* __restrict r2,
                           float* __restrict pp, float* __restrict aa, float* __restrict bb) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto xl = left[i], xr = right[i];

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
}

} // namespace

void MEngine_Correl_WMB::processBands (const float* left, const float* right, int numSamples) noexcept
{
    const auto n = static_cast<int> (centres.size());
    const auto lanes = static_cast<int> (b0.size());

    // Runs of samples up to the next update point, then the values at that point.
    for (int done = 0; done < numSamples;)
    {
        const auto run = std::min (numSamples - done, updatePeriod - bandCounter);
        filterAndSmoothBands (lanes, left + done, right + done, run, smoothing, b0.data(), b2.data(), a1.data(), a2.data(),
                              leftS1.data(), leftS2.data(), rightS1.data(), rightS2.data(), bandP.data(), bandA.data(), bandB.data());
        done += run;
        bandCounter += run;

        if (bandCounter >= updatePeriod)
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
    if (! std::isfinite (wideP + wideA + wideB) || ! std::isfinite (wideWindow.p + wideWindow.a + wideWindow.b))
    {
        wideP = wideA = wideB = 0.0f;
        wideHop = 0;
    }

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
