#include "framework/metering/LufsAudioCapture.h"

#include "framework/metering/FrameMeasures.h"
#include "framework/metering/HopGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace juce::qs::dsp_meter
{

namespace
{

/** Sum of squares in double precision, so that no finite sample overflows it. Four partial sums let
    the compiler keep several multiplies in flight. */
double sumOfSquares (const float* x, int n) noexcept
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;

    for (; i + 4 <= n; i += 4)
    {
        s0 += static_cast<double> (x[i]) * x[i];
        s1 += static_cast<double> (x[i + 1]) * x[i + 1];
        s2 += static_cast<double> (x[i + 2]) * x[i + 2];
        s3 += static_cast<double> (x[i + 3]) * x[i + 3];
    }

    for (; i < n; ++i)
        s0 += static_cast<double> (x[i]) * x[i];

    return (s0 + s1) + (s2 + s3);
}

} // namespace

void LufsHop::beginGap (const LufsHop& lost) noexcept
{
    *this = LufsHop {};
    generation = lost.generation;
    numChannels = lost.numChannels;
    kind = Kind::gap;
    addToGap (lost);
}

void LufsHop::addToGap (const LufsHop& lost) noexcept
{
    if (lost.kind == Kind::shown)
    {
        truePeak = std::max (truePeak, lost.truePeak);
        numSamples += lost.numSamples;
        return;
    }

    // Reset counts only go forward in the stream: another one is a newer measurement, whose lost
    // peaks alone belong to it.
    if (! measuredLost || lost.resetCount != resetCount)
        measuredTruePeak = 0.0f;

    measuredLost = true;
    resetCount = lost.resetCount;
    serialAfter = lost.serialAfter;

    if (lost.kind == Kind::measured)
        measuredTruePeak = std::max (measuredTruePeak, lost.truePeak);
}

LufsAudioCapture::LufsAudioCapture() = default;
LufsAudioCapture::~LufsAudioCapture() = default;

void LufsAudioCapture::prepare (double sampleRate, int maxBlockSize, int channels)
{
    channels = std::max (0, channels);
    const auto sameStream = continuesStream (sampleRate, channels);

    hopLength = HopGeometry::of (sampleRate, hopMs, hopMs).hopLength;
    auto capacity = 8;

    if (hopLength > 0)
    {
        // Both grids complete a hop per hop of audio; a restart of the measured grid adds one more.
        const auto samples = heldSeconds * sampleRate + 2.0 * std::clamp (maxBlockSize, 1, maxSizedBlock);
        capacity = static_cast<int> (std::min (2.0 * std::ceil (samples / hopLength) + 8.0, static_cast<double> (1 << 20)));
    }

    prepareFifo (capacity);

    // At the rate and channel count prepared before the audio goes on (a host's new block size): the
    // interpolator keeps the samples before, so that a tone that goes on reads as it did, and no step
    // from a silence that never was rings above it.
    if (sameStream)
        return;

    // Rates that round to less than half of the 192 kHz class (up to 128 kHz) are oversampled; the
    // samples of faster rates are close enough to the waveform. At another rate a prepare is the start
    // of the audio for the true peak, from silence: a render after playback measures a hit on its first
    // sample in full.
    const auto oversample = std::isfinite (sampleRate) && sampleRate > 0.0 && std::nearbyint (192000.0 / sampleRate) >= 2.0;
    truePeak.prepare (channels, oversample);
    givenAudio = false;
    measuredRun = unjoinedSamples; // joined to that silence

    prepared = true;
    preparedRate = sampleRate;
    numChannels = std::min (channels, LufsHop::maxChannels);

    for (auto& f : filters)
    {
        f.prepare (sampleRate);
        f.reset();
    }

    // Nothing waits for the worker any more (the owner took it before): the grids start afresh
    // without a restart record, the worker's windows start empty with its prepare.
    clearHops();
    storeTimedInProgress();
}

void LufsAudioCapture::clearHops() noexcept
{
    shownHop = {};
    shownHop.numChannels = static_cast<std::uint8_t> (numChannels);
    measuredHop = {};
    measuredHop.numChannels = static_cast<std::uint8_t> (numChannels);
    measuredHop.kind = LufsHop::Kind::measured;
}

void LufsAudioCapture::restartMeasuredGrid() noexcept
{
    measuredRun = 0;
    measuredHop = {};
    measuredHop.numChannels = static_cast<std::uint8_t> (numChannels);
    measuredHop.kind = LufsHop::Kind::measured;

    LufsHop marker;
    marker.kind = LufsHop::Kind::restart;
    marker.numChannels = static_cast<std::uint8_t> (numChannels);
    marker.resetCount = resetCount;
    marker.serialAfter = ++serial;
    emit (marker);
}

LufsAudioCapture::MeasuredPeak LufsAudioCapture::takePeaksInProgress() noexcept
{
    shownHop.truePeak = 0.0f;
    return { std::exchange (measuredHop.truePeak, 0.0f), resetCount };
}

void LufsAudioCapture::storeTimedInProgress() noexcept
{
    timedInProgress.store ((static_cast<std::uint64_t> (serial) << 32) | static_cast<std::uint32_t> (measuredHop.timedSamples),
                           std::memory_order_release);
}

int LufsAudioCapture::getFreeSpace() const noexcept
{
    if (hopLength <= 0)
        return std::numeric_limits<int>::max();

    // Each hop of audio completes a record of each grid; one more is kept for a restart.
    const auto hops = std::max (0, getFreeRecords() - 1) / 2;
    const auto filled = std::max (shownHop.numSamples, measuredHop.numSamples);
    const auto samples = (static_cast<std::int64_t> (hops) + 1) * hopLength - filled - 1;
    return static_cast<int> (std::clamp<std::int64_t> (samples, 0, std::numeric_limits<int>::max()));
}

void LufsAudioCapture::push (const juce::AudioBuffer<float>& block) noexcept
{
    if (takeRestart())
    {
        // The filters' memory is of audio the pipeline no longer measures. Straight after a prepare the
        // interpolator still holds the silence before the audio; once audio was given, the host may
        // have gone on without pushing, so the next block is not taken to follow it.
        for (auto& f : filters)
            f.reset();

        if (givenAudio)
            truePeak.forgetHistory();

        clearHops();
        restartMeasuredGrid();
    }

    const auto word = LufsMeasurementControl::decode (control != nullptr ? control->getWord() : 0);

    if (word.resetCount != resetCount)
    {
        resetCount = word.resetCount;
        restartMeasuredGrid();
    }

    if (hopLength > 0 && block.getNumSamples() > 0)
        measure (block, word.isMeasured(), word.isTimed());

    storeTimedInProgress();
    signalIfPushed();
}

void LufsAudioCapture::skipBlock() noexcept
{
    truePeak.forgetHistory();
}

void LufsAudioCapture::measure (const juce::AudioBuffer<float>& block, bool measured, bool timed) noexcept
{
    const auto numSamples = block.getNumSamples();
    const auto silent = block.hasBeenCleared();
    const auto peakChannels = std::min (block.getNumChannels(), truePeak.getNumChannels());
    const auto given = silent ? 0 : std::min (block.getNumChannels(), numChannels);

    if (peakChannels > 0)
        givenAudio = true;

    // The measured audio joins what came before it only where the blocks before were measured too.
    if (! measured)
        measuredRun = 0;

    for (int offset = 0; offset < numSamples;)
    {
        auto n = std::min ({ numSamples - offset, static_cast<int> (hopLength - shownHop.numSamples), chunkLength });

        if (measured)
            n = std::min (n, static_cast<int> (hopLength - measuredHop.numSamples));

        // The points between the first samples after a cut reach back into audio cut out of the
        // measured grid (or of an older measurement): there only the samples count for its true peak.
        const auto fresh = measured && measuredRun < unjoinedSamples;

        if (fresh)
            n = std::min (n, unjoinedSamples - measuredRun);

        auto peak = 0.0f, samplePeak = 0.0f;

        for (int c = 0; c < peakChannels; ++c)
        {
            peak = std::max (peak, silent ? truePeak.feedSilence (c, n) : truePeak.process (c, block.getReadPointer (c) + offset, n));

            if (fresh && ! silent)
                samplePeak = std::max (samplePeak, FrameMeasures::peak (block.getReadPointer (c) + offset, n));
        }

        // Silence goes through the filter too: its ringing is part of the weighted audio.
        for (int c = 0; c < numChannels; ++c)
        {
            auto* dest = scratch[static_cast<size_t> (c)].data();

            if (c < given)
                std::copy_n (block.getReadPointer (c) + offset, n, dest);
            else
                std::fill_n (dest, n, 0.0f);
        }

        if (numChannels == 2)
            KWeightingFilter::processPair (filters[0], scratch[0].data(), filters[1], scratch[1].data(), n);
        else if (numChannels == 1)
            filters[0].process (scratch[0].data(), n);

        for (int c = 0; c < numChannels; ++c)
        {
            const auto index = static_cast<size_t> (c);
            const auto e = sumOfSquares (scratch[index].data(), n);
            shownHop.energy[index] += e;

            if (measured)
                measuredHop.energy[index] += e;
        }

        shownHop.truePeak = std::max (shownHop.truePeak, peak);
        shownHop.numSamples += n;

        if (measured)
        {
            measuredHop.truePeak = std::max (measuredHop.truePeak, fresh ? samplePeak : peak);
            measuredHop.numSamples += n;
            measuredHop.timedSamples += timed ? n : 0;
            measuredRun = std::min (measuredRun + n, unjoinedSamples);
        }

        offset += n;

        if (shownHop.numSamples == hopLength)
        {
            emit (shownHop);
            shownHop = {};
            shownHop.numChannels = static_cast<std::uint8_t> (numChannels);
        }

        if (measured && measuredHop.numSamples == hopLength)
        {
            measuredHop.resetCount = resetCount;
            measuredHop.serialAfter = ++serial;
            emit (measuredHop);
            measuredHop = {};
            measuredHop.numChannels = static_cast<std::uint8_t> (numChannels);
            measuredHop.kind = LufsHop::Kind::measured;
        }
    }
}

} // namespace juce::qs::dsp_meter
