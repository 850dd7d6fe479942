#include "framework/metering/SpectrumBandAnalyser.h"

#include <algorithm>
#include <cmath>

namespace juce::qs::dsp_meter
{

void SpectrumBandAnalyser::prepare (double sampleRate, int frameLength, int channels)
{
    fftSize = frameLength > 1 ? juce::nextPowerOfTwo (frameLength) : 0;
    numChannels = std::max (0, channels);
    leadCount = runCount = 0;
    binWidth = 0.0f;
    bandsPerUnit = static_cast<float> (numBands) / std::log (highestFrequency / lowestFrequency);

    const auto half = static_cast<size_t> (fftSize / 2);
    transformIn.assign (static_cast<size_t> (fftSize), {});
    transformOut.assign (static_cast<size_t> (fftSize), {});
    magnitudes.assign (half, minimumMagnitude);
    spectrum.assign (half, floorDb);
    runs.assign (half + 2, Run {});
    runLengths.assign (half + 2, 0);

    if (fftSize == 0)
    {
        fft.reset();
        window.clear();
        return;
    }

    fft = std::make_unique<juce::dsp::FFT> (juce::roundToInt (std::log2 (fftSize)));

    // Normalised to a mean of 1, so that with the 2 / N scaling a full-scale sine on a bin reads 0 dB.
    window.assign (static_cast<size_t> (fftSize), 0.0f);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), static_cast<size_t> (fftSize),
                                                              juce::dsp::WindowingFunction<float>::blackmanHarris, true);
    juce::FloatVectorOperations::multiply (window.data(), 2.0f / static_cast<float> (fftSize), fftSize);

    if (! (sampleRate > 0.0))
        return;

    binWidth = static_cast<float> (sampleRate / fftSize);

    // Lead points give the spline something to lean on left of the first bin where that bin already
    // lies at or above band -1 (high sample rates, wide bins).
    if (bandPositionOf (binWidth) >= -1)
    {
        const auto halfBin = bandPositionOf (0.5f * binWidth);

        if (halfBin < -1)
        {
            runs[0].band = halfBin - 10;
            leadCount = 1;
        }
        else
        {
            runs[0].band = -21;
            runs[1].band = -11;
            leadCount = 2;
        }
    }

    // Bin 0 counts at half a bin width; bin N/2 is not used.
    auto k = static_cast<size_t> (leadCount);
    runs[k].band = bandPositionOf (0.5f * binWidth);
    runLengths[k] = 1;

    for (size_t bin = 1; bin < half; ++bin)
    {
        const auto band = bandPositionOf (static_cast<float> (bin) * binWidth);

        if (band == runs[k].band)
        {
            ++runLengths[k];
        }
        else
        {
            ++k;
            runs[k].band = band;
            runLengths[k] = 1;
        }
    }

    runCount = static_cast<int> (k) + 1;
}

int SpectrumBandAnalyser::bandPositionOf (float frequencyHz) const noexcept
{
    constexpr float limit = 100000.0f; // far outside every axis; keeps the conversion to int defined
    const auto p = std::log (frequencyHz / lowestFrequency) * bandsPerUnit;
    return p > -limit ? static_cast<int> (std::nearbyint (std::min (p, limit))) : -static_cast<int> (limit);
}

double SpectrumBandAnalyser::bandCentreHz (int band) noexcept
{
    return lowestFrequency * std::pow (static_cast<double> (highestFrequency) / lowestFrequency, band / static_cast<double> (numBands));
}

float SpectrumBandAnalyser::spline (Point p0, Point p1, Point p2, Point p3, float x) noexcept
{
    if (p1.x >= x)
        return p1.y;

    if (x >= p2.x)
        return p2.y;

    // Centripetal parametrisation: knot intervals are square roots of the chord lengths.
    const auto knot = [] (Point a, Point b)
    {
        const auto dx = b.x - a.x, dy = b.y - a.y;
        return std::sqrt (std::sqrt (std::max (dx * dx + dy * dy, 1.0e-7f)));
    };

    const auto t01 = knot (p0, p1), t12 = knot (p1, p2), t23 = knot (p2, p3);
    const auto m1 = ((p1.y - p0.y) / t01 * t12 + (p2.y - p1.y) / t12 * t01) / (t01 + t12);
    const auto m2 = ((p3.y - p2.y) / t23 * t12 + (p2.y - p1.y) / t12 * t23) / (t23 + t12);

    const auto s = (x - p1.x) / (p2.x - p1.x);
    const auto s2 = s * s, s3 = s2 * s;
    const auto h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const auto h01 = 3.0f * s2 - 2.0f * s3;
    const auto h10 = s3 - 2.0f * s2 + s;
    const auto h11 = s3 - s2;

    const auto y = h00 * p1.y + h01 * p2.y + h10 * t12 * m1 + h11 * t12 * m2;
    return std::isnan (y) ? p1.y : y;
}

float SpectrumBandAnalyser::runValue (int run, int bin) const noexcept
{
    const auto end = std::min (bin + runLengths[static_cast<size_t> (run)], static_cast<int> (spectrum.size()));
    auto value = floorDb;

    for (auto b = bin; b < end; ++b)
        value = std::max (value, spectrum[static_cast<size_t> (b)]);

    return value;
}

void SpectrumBandAnalyser::addMagnitudes (const juce::AudioBuffer<float>& frame, int first, int second, int length, int offset) noexcept
{
    // The newest `length` samples, windowed, at the end of the transform; zeros before them.
    const auto lead = static_cast<size_t> (fftSize - length);
    const auto* a = frame.getReadPointer (first) + offset;
    const auto* b = frame.getReadPointer (second) + offset;
    const auto pair = first != second;

    std::fill (transformIn.begin(), transformIn.begin() + static_cast<std::ptrdiff_t> (lead), juce::dsp::Complex<float> {});

    for (size_t n = lead; n < transformIn.size(); ++n)
    {
        const auto i = n - lead;
        transformIn[n] = { window[n] * a[i], pair ? window[n] * b[i] : 0.0f };
    }

    fft->perform (transformIn.data(), transformOut.data(), false);

    // Z = A + iB with A and B real: A[k] = (Z[k] + conj Z[N - k]) / 2, B[k] = (Z[k] - conj Z[N - k]) / 2i.
    // The largest magnitude over the channels; clipping and dB are monotonic, so taking the maximum
    // first gives the same level with one logarithm per bin. NaN drops out.
    // The plain root of the squares rather than std::abs, whose overflow-safe library call costs more
    // than the transform: after the clipping both read the same (an overflow reads the clip level, an
    // underflow reads below the floor).
    const auto keep = [] (juce::dsp::Complex<float> z, float scale, float& best)
    {
        const auto m = std::min (scale * std::sqrt (z.real() * z.real() + z.imag() * z.imag()), maximumMagnitude);
        best = m > best ? m : best;
    };

    const auto half = fftSize / 2;

    for (int k = 0; k < half; ++k)
    {
        const auto z = transformOut[static_cast<size_t> (k)];
        auto& best = magnitudes[static_cast<size_t> (k)];

        if (! pair)
        {
            keep (z, 1.0f, best);
            continue;
        }

        const auto mirror = std::conj (transformOut[static_cast<size_t> (k == 0 ? 0 : fftSize - k)]);
        keep (z + mirror, 0.5f, best);
        keep (z - mirror, 0.5f, best);
    }
}

void SpectrumBandAnalyser::process (const juce::AudioBuffer<float>& frame, float* bands, int numBandsToWrite) noexcept
{
    if (fftSize == 0 || runCount < leadCount + 3)
        return;

    const juce::ScopedNoDenormals noDenormals;
    const auto half = fftSize / 2;
    const auto length = std::min (frame.getNumSamples(), fftSize);
    const auto offset = frame.getNumSamples() - length;
    const auto channels = std::min (numChannels, frame.getNumChannels());

    std::fill (magnitudes.begin(), magnitudes.end(), minimumMagnitude);

    for (int c = 0; c < channels; c += 2)
        addMagnitudes (frame, c, std::min (c + 1, channels - 1), length, offset);

    for (int bin = 0; bin < half; ++bin)
        spectrum[static_cast<size_t> (bin)] = 20.0f * std::log10 (magnitudes[static_cast<size_t> (bin)]);

    // The first three runs after the leads, then the leads extrapolated from them, last lead first.
    auto bin = 0;
    const auto firstWindowEnd = leadCount + 3;

    for (auto k = leadCount; k < firstWindowEnd; ++k)
    {
        runs[static_cast<size_t> (k)].value = runValue (k, bin);
        bin += runLengths[static_cast<size_t> (k)];
    }

    for (auto k = leadCount - 1; k >= 0; --k)
        runs[static_cast<size_t> (k)].value = 2.0f * runs[static_cast<size_t> (k + 1)].value - runs[static_cast<size_t> (k + 2)].value;

    const auto point = [this] (int run)
    {
        const auto& r = runs[static_cast<size_t> (run)];
        return Point { static_cast<float> (r.band), r.value };
    };

    // Curve point j sits at band position j - 1; points -1 .. 31 cover the 30 bands with a margin.
    auto j = 1;

    for (auto i = 0; i + firstWindowEnd < runCount && j < numCurvePoints; ++i)
    {
        const auto k = i + firstWindowEnd;
        auto& newest = runs[static_cast<size_t> (k)];
        newest.value = runValue (k, bin);
        bin += runLengths[static_cast<size_t> (k)];

        const auto reach = runs[static_cast<size_t> (i + 2)].band;

        if (j - 1 > reach)
        {
            // Still left of the curve: below the display range a run may only fall with frequency.
            // Runs inside the range keep their level, or a bin's peak would read in a band it is not in.
            if (newest.band < 0)
                newest.value = std::min (newest.value, runs[static_cast<size_t> (k - 1)].value);

            continue;
        }

        for (; j < numCurvePoints && j - 1 <= reach; ++j)
        {
            const auto position = j - 1;
            const auto y = spline (point (i), point (i + 1), point (i + 2), point (i + 3), static_cast<float> (position));

            if (position >= 0 && position < std::min (numBands, numBandsToWrite))
                bands[position] = y;
        }
    }
}

} // namespace juce::qs::dsp_meter
