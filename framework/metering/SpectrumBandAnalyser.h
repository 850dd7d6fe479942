#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace juce::qs::dsp_meter
{

/** The DSP of the spectrum meter: the magnitude spectrum of a frame (Blackman-Harris window, real
    FFT, dB full scale, per bin the maximum over the channels) reduced to 30 bands on a logarithmic
    axis from 30 Hz to about 20 kHz.

    Two real channels go through one complex transform (the first as real part, the second as
    imaginary part), and their spectra are separated by the transform's symmetry: half the transforms,
    and the out-of-place complex transform allocates nothing with any engine behind JUCE's FFT (FFTW's
    in-place real transform allocates a buffer on every call).

    Band b is centred on 30 × (25000 / 30)^(b / 30) Hz; a frequency belongs to the nearest band
    position. Bins are grouped into runs of consecutive bins that fall on the same band position; a
    band with a run of its own reads the largest bin of that run, and a band without one (at low
    frequencies, where bins are wider than bands) reads a centripetal Catmull-Rom spline through the
    neighbouring runs. At low sample rates the lowest runs lie below band 0; there the spline gets up
    to two extrapolated lead points.

    prepare allocates; process is allocation-free. Both run on one thread at a time (the owner with
    the worker out, then the worker). */
class SpectrumBandAnalyser
{
public:
    static constexpr int numBands = 30;
    static constexpr float lowestFrequency = 30.0f;
    static constexpr float highestFrequency = 25000.0f;
    static constexpr float floorDb = -180.0f;

    /** Magnitudes are kept within these bounds before they become dB (-180 to about +6 dB). */
    static constexpr float minimumMagnitude = 9.999993e-10f;
    static constexpr float maximumMagnitude = 2.0f;

    /** One point of the spline's input: a band position and its level (dB). */
    struct Point
    {
        float x = 0.0f, y = 0.0f;
    };

    /** Sizes everything for frames of `frameLength` samples (raised to a power of two) and `channels`
        channels at `sampleRate`. A rate of 0 or below gives no runs: process then writes nothing. */
    void prepare (double sampleRate, int frameLength, int channels);

    /** Analyses the newest `getFftSize()` samples of the frame's first `getNumChannels()` channels
        (channels the frame lacks are skipped) and writes the band levels (dB) into `bands` (at most
        `numBandsToWrite` of them). Bands above the highest run's reach keep their value, so bands
        above Nyquist, which no bin reaches, read the floor from prepare on. */
    void process (const juce::AudioBuffer<float>& frame, float* bands, int numBandsToWrite) noexcept;

    /** The band position of `frequencyHz`: the nearest integer to ln (f / 30) × bands per unit. */
    int bandPositionOf (float frequencyHz) const noexcept;

    /** The centre frequency of band `band` (Hz). */
    static double bandCentreHz (int band) noexcept;

    /** The centripetal Catmull-Rom segment between p1 and p2 through p0..p3 at `x`; y1 at or before x1,
        y2 at or after x2. */
    static float spline (Point p0, Point p1, Point p2, Point p3, float x) noexcept;

    int getFftSize() const noexcept { return fftSize; }
    int getNumChannels() const noexcept { return numChannels; }
    float getBinWidth() const noexcept { return binWidth; }

    /** Lead points before the first bin's run (0 at 44.1 and 48 kHz, 1 at 88.2 and 96 kHz, 2 at 176.4
        and 192 kHz). */
    int getLeadCount() const noexcept { return leadCount; }

    /** Runs, leads included. */
    int getRunCount() const noexcept { return runCount; }
    int getRunBand (int run) const noexcept { return runs[static_cast<size_t> (run)].band; }
    int getRunLength (int run) const noexcept { return runLengths[static_cast<size_t> (run)]; }

    /** The newest per-bin spectrum (dB, maximum over the channels), fftSize / 2 values. */
    const std::vector<float>& getSpectrum() const noexcept { return spectrum; }

private:
    struct Run
    {
        int band = 0;
        float value = floorDb;
    };

    static constexpr int numCurvePoints = numBands + 3; // positions -1 .. 31

    /** The largest spectrum value of run `run`, whose first bin is `bin`. */
    float runValue (int run, int bin) const noexcept;

    /** The magnitudes of the transform of channels `first` and `second` (the same for one channel)
        into `magnitudes`, each bin keeping the largest so far. */
    void addMagnitudes (const juce::AudioBuffer<float>& frame, int first, int second, int length, int offset) noexcept;

    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> window;       // fftSize: the Blackman-Harris table, with the 2 / N scaling
    int fftSize = 0, numChannels = 0;

    std::vector<juce::dsp::Complex<float>> transformIn, transformOut; // fftSize each
    std::vector<float> magnitudes;   // fftSize / 2: per bin the largest magnitude over the channels
    std::vector<float> spectrum;     // fftSize / 2, dB

    float binWidth = 0.0f, bandsPerUnit = 0.0f;
    std::vector<Run> runs;           // capacity fftSize / 2 + 2, fixed at prepare
    std::vector<int> runLengths;     // bins per run (0 for the leads)
    int leadCount = 0, runCount = 0;
};

} // namespace juce::qs::dsp_meter
