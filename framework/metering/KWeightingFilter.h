#pragma once

#include <array>
#include <cstddef>

namespace juce::qs::dsp_meter
{

/** The K-weighting of loudness measurement for one channel: a high-frequency shelf (+4 dB above
    about 1.7 kHz) followed by a second-order high-pass at about 38 Hz, both as biquads computed in
    double precision over float samples.

    At 48 kHz (and rates within half a hertz of it) the filter uses the coefficients published for
    48 kHz; at every other rate both sections are designed with the bilinear transform from the 48 kHz
    prototypes, so the curve is the same up to frequency warping near Nyquist.

    Contract: prepare() sets coefficients only (no allocation, state untouched); process() is
    noexcept, allocation-free and works in place on any number of samples; reset() clears the state.
    One filter belongs to one channel and is used by one thread only. */
class KWeightingFilter
{
public:
    /** One second-order section: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2 (a0 = 1). */
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };

    enum SectionIndex
    {
        highPass = 0,
        shelf = 1
    };

    /** Whether K-weighting can be built at `sampleRate` (Hz): both corners (about 38 Hz and 1.7 kHz)
        lie below Nyquist, which holds from about 3.4 kHz on. */
    static bool canWeightAt (double sampleRate) noexcept;

    /** Sets the coefficients of both sections for `sampleRate` (Hz); the state is kept. At a rate where
        the weighting cannot be built (see canWeightAt) the filter passes nothing, so whatever measures
        K-weighted audio reads its floor there. */
    void prepare (double sampleRate) noexcept;

    /** Clears the state of both sections. */
    void reset() noexcept;

    /** Filters `numSamples` samples in place: shelf, then high-pass, then both states are flushed so
        that silence never leaves denormal values in the recursion. NaN samples are filtered as
        silence and samples beyond ±FrameMeasures::sampleLimit (+120 dBFS), infinities included, as
        that limit, so that no input can overflow the state or the output: with a gain of at most
        about 3.5 for any signal, both stay far inside single precision, and a meter after it reads
        its ceiling and then, within its window, the audio again. */
    void process (float* samples, int numSamples) noexcept;

    /** The same as first.process (firstSamples, n) and second.process (secondSamples, n), in one
        pass that keeps both channels' recursions in flight at once (about twice as fast). */
    static void processPair (KWeightingFilter& first, float* firstSamples, KWeightingFilter& second, float* secondSamples,
                             int numSamples) noexcept;

    /** Runs one section over `numSamples` samples in place, without flushing; input taken as by
        process(). */
    void processSection (SectionIndex index, float* samples, int numSamples) noexcept;

    /** Sets each state word of the section whose magnitude is at most 1e-8 (single precision) to 0. */
    void flushSection (SectionIndex index) noexcept;

    /** Coefficients and state of one section, for inspection. */
    const Section& getSection (SectionIndex index) const noexcept { return sections[static_cast<std::size_t> (index)]; }

private:
    std::array<Section, 2> sections;
};

} // namespace juce::qs::dsp_meter
