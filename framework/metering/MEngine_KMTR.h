#pragma once

#include "framework/metering/KWeightingFilter.h"
#include "framework/metering/MData_KMTR.h"
#include "framework/metering/FrameMeasures.h"
#include "framework/metering/MEngine.h"
#include "framework/metering/MResponse_KMTR.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace juce::qs::dsp_meter
{

/** The K-meter's engine: per channel the peak of each frame's new samples and the RMS over the
    600 ms window, optionally K-weighted, in dB on the chosen K scale (K-12, K-14 or K-20: dBFS plus
    12, 14 or 20 dB), with the over count of each channel (frames above full scale).

    The RMS is kept as a ring of per-hop energies over the window, so each sample is squared (and
    weighted) once: the weighting filter runs over the new samples only, continuously from hop to hop,
    exactly as if the whole signal had been filtered. After a prepare, a geometry change or a weighting
    switch the ring is refilled from the frame at hand (the filter then starts from rest on it once).
    The peak is always taken before weighting. At rates too low for K-weighting (below about 3.4 kHz,
    see KWeightingFilter::canWeightAt) the weighted RMS reads the floor.

    Threads
    - Worker: process, getData (which takes over the requested settings between two frames).
    - Owner, any thread, lock-free: setRequestedWeighting, setRequestedScale, setRequestedHoldTime.
    - Owner with the worker out of the pipeline: prepare. */
template <int NumChannels, int RecordChannels>
class MEngine_KMTR final : public MEngine<NumChannels, MData_KMTR<RecordChannels>>
{
public:
    using Data = MData_KMTR<RecordChannels>;
    using Base = MEngine<NumChannels, Data>;
    using Response = MResponse_KMTR<NumChannels, RecordChannels>;

    enum Scale
    {
        k12 = 0,
        k14 = 1,
        k20 = 2
    };

    /** Magnitudes are clamped to this range before they become dB (-161 to +25 dBFS). */
    static constexpr float minimumMagnitude = 8.9125045e-9f;
    static constexpr float maximumMagnitude = 17.782799f;

    /** The longest window, in hops, that the RMS ring holds (the K-meter's is 36). */
    static constexpr int maxWindowHops = 64;

    explicit MEngine_KMTR (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : Base (Data {}, clock)
    {
    }

    /** The offset of a scale in dB, or -1 for an unknown scale. */
    static float offsetOfScale (int scale) noexcept
    {
        switch (scale)
        {
            case k12: return 12.0f;
            case k14: return 14.0f;
            case k20: return 20.0f;
            default: return -1.0f;
        }
    }

    //==============================================================================================
    // Engine slots

    typename Base::Response* getResponse() override { return &response; }

    /** Owner with the worker out of the pipeline: prepares the weighting filters for `sampleRate`
        (their state is kept) and sets every value of the records to -140 dB and the over counts to 0. */
    void prepare (double sampleRate, int frameLength, int channels) override
    {
        static_cast<void> (frameLength);
        static_cast<void> (channels);

        for (auto& f : weightingFilters)
            f.prepare (sampleRate);

        windowValid = false;
        this->currentRecord = Data {};
        this->accumulatedRecord = Data {};
        this->restartReaders();
    }

    /** Worker: one frame (the 600 ms window, oldest first; `numNew` = the hop). Channels the frame
        lacks (a mono layout) read the floor, so their bars keep falling. */
    void process (juce::AudioBuffer<float>& frame, int numNew) override
    {
        const auto length = frame.getNumSamples();
        const auto hop = std::clamp (numNew, 0, length);

        if (hop <= 0)
            return;

        const auto channels = std::min (frame.getNumChannels(), RecordChannels);
        const auto silent = frame.hasBeenCleared();
        const auto hops = std::clamp (length / hop, 1, maxWindowHops);
        const auto refill = ! windowValid || hops != windowHops || hop != windowHop;

        for (int c = 0; c < channels; ++c)
        {
            const auto index = static_cast<size_t> (c);
            auto peak = 0.0f, rms = 0.0f;

            if (! silent)
            {
                auto* samples = frame.getWritePointer (c);
                peak = FrameMeasures::peak (samples + (length - hop), hop);
                rms = refill ? refillWindow (c, samples, length, hops, hop) : addHop (c, samples + (length - hop), hop, hops);
            }
            else if (refill)
            {
                rmsWindows[index] = {};
            }
            else
            {
                rms = addEnergy (c, 0.0, hops, hop);
            }

            setCurrent (c, toDb (peak), toDb (rms));
        }

        for (int c = channels; c < RecordChannels; ++c)
            setCurrent (c, Data::floorDb, Data::floorDb);

        windowValid = true;
        windowHops = hops;
        windowHop = hop;
    }

    /** Worker, from publish: takes over the requested settings and hands out the accumulated record
        (whose over counts the response's merge took from the newest frame). */
    void getData (Data& out, double dt) override
    {
        static_cast<void> (dt);
        auto expected = true;

        if (applyPending.compare_exchange_strong (expected, false, std::memory_order_acq_rel))
            applySettings();

        out = this->accumulatedRecord;
    }

    //==============================================================================================
    // Owners (any thread): taken over by the worker at its next publish.

    void setRequestedWeighting (bool shouldWeight) noexcept
    {
        requestedWeighting.store (shouldWeight, std::memory_order_release);
        applyPending.store (true, std::memory_order_release);
    }

    /** 0 = K-12, 1 = K-14, 2 = K-20; another value keeps the current offset. */
    void setRequestedScale (int scale) noexcept
    {
        requestedScale.store (scale, std::memory_order_release);
        applyPending.store (true, std::memory_order_release);
    }

    /** Hold time of the maxima, seconds. */
    void setRequestedHoldTime (float seconds) noexcept
    {
        requestedHoldTime.store (seconds, std::memory_order_release);
        applyPending.store (true, std::memory_order_release);
    }

    /** Any thread: the offset (dB) of the applied scale. */
    float getOffset() const noexcept { return appliedOffset.load (std::memory_order_acquire); }

    /** Any thread: whether the RMS is K-weighted now. */
    bool isWeightingOn() const noexcept { return appliedWeighting.load (std::memory_order_acquire); }

    /** The engine's own response (its state is the worker's). */
    Response& getKmtrResponse() noexcept { return response; }

private:
    /** Energies of the last hops of one channel; `next` is the oldest, overwritten next. */
    struct RmsWindow
    {
        std::array<double, maxWindowHops> energies {};
        int next = 0;
    };

    /** Sum of squares; NaN counts as silence, an overflow stays infinite (and reads the ceiling). */
    static double energyOf (const float* samples, int n) noexcept
    {
        auto sum = 0.0;

        for (int i = 0; i < n; ++i)
            sum += static_cast<double> (samples[i]) * samples[i];

        return std::isnan (sum) ? 0.0 : sum;
    }

    float toDb (float magnitude) const noexcept
    {
        const auto v = std::isnan (magnitude) ? minimumMagnitude : std::clamp (magnitude, minimumMagnitude, maximumMagnitude);
        return 20.0f * std::log10 (v) + offset;
    }

    /** Worker: one channel's values of the newest frame. A frame whose peak or RMS is above full scale
        (the scale's offset) counts as an over here, frame by frame, so the count does not depend on
        how many frames a worker pass processes nor on how often it publishes. */
    void setCurrent (int c, float peakDb, float rmsDb) noexcept
    {
        const auto index = static_cast<size_t> (c);
        auto& current = this->currentRecord;
        current.peak[index] = peakDb;
        current.rms[index] = rmsDb;
        current.peakMax[index] = std::max (current.peakMax[index], peakDb);
        current.rmsMax[index] = std::max (current.rmsMax[index], rmsDb);

        if (offset < peakDb || offset < rmsDb)
            ++current.overCount[index];
    }

    /** Worker: adds the energy of the newest hop (weighted in place when weighting is on); returns the
        RMS over the window. */
    float addHop (int c, float* newest, int hop, int hops) noexcept
    {
        if (weightingOn)
            weightingFilters[static_cast<size_t> (c)].process (newest, hop);

        return addEnergy (c, energyOf (newest, hop), hops, hop);
    }

    float addEnergy (int c, double energy, int hops, int hop) noexcept
    {
        auto& window = rmsWindows[static_cast<size_t> (c)];
        window.energies[static_cast<size_t> (window.next)] = energy;
        window.next = (window.next + 1) % hops;
        return rmsOf (window, hops, hop);
    }

    /** Worker: rebuilds the window from the whole frame (weighting it from rest when on). */
    float refillWindow (int c, float* samples, int length, int hops, int hop) noexcept
    {
        if (weightingOn)
        {
            auto& filter = weightingFilters[static_cast<size_t> (c)];
            filter.reset();
            filter.process (samples, length);
        }

        auto& window = rmsWindows[static_cast<size_t> (c)];
        window = {};
        const auto first = length - hops * hop;

        for (int j = 0; j < hops; ++j)
            window.energies[static_cast<size_t> (j)] = energyOf (samples + first + j * hop, hop);

        return rmsOf (window, hops, hop);
    }

    static float rmsOf (const RmsWindow& window, int hops, int hop) noexcept
    {
        auto sum = 0.0;

        for (int j = 0; j < hops; ++j)
            sum += window.energies[static_cast<size_t> (j)];

        return static_cast<float> (std::sqrt (sum / (static_cast<double> (hops) * hop)));
    }

    /** Worker, from getData: the requested weighting, scale and hold time. A scale change moves the
        shown bars and maxima to the new scale at once: each maximum restarts at its bar. */
    void applySettings() noexcept
    {
        const auto weighting = requestedWeighting.load (std::memory_order_acquire);

        if (weighting != weightingOn)
        {
            weightingOn = weighting;
            windowValid = false; // the window holds energies of the other kind
            appliedWeighting.store (weighting, std::memory_order_release);
        }

        if (const auto scale = requestedScale.load (std::memory_order_acquire); scale != appliedScale)
        {
            appliedScale = scale;
            const auto oldOffset = offset;
            const auto newOffset = offsetOfScale (scale);

            if (newOffset >= 0.0f)
            {
                const auto shift = newOffset - oldOffset;
                offset = newOffset;
                response.setOffset (newOffset);
                appliedOffset.store (newOffset, std::memory_order_release);

                auto& acc = this->accumulatedRecord;
                auto& current = this->currentRecord;

                for (size_t c = 0; c < static_cast<size_t> (RecordChannels); ++c)
                {
                    acc.peak[c] = acc.peakMax[c] = acc.peak[c] + shift;
                    acc.rms[c] = acc.rmsMax[c] = acc.rms[c] + shift;

                    current.peak[c] += shift;
                    current.peakMax[c] += shift;
                    current.rms[c] += shift;
                    current.rmsMax[c] += shift;
                }

                this->restartReaders();
            }
        }

        if (const auto hold = requestedHoldTime.load (std::memory_order_acquire); std::abs (hold - response.getHoldTime()) > 1.0e-6f)
            response.setHoldTime (hold);
    }

    Response response;

    // Worker only.
    std::array<KWeightingFilter, static_cast<size_t> (RecordChannels)> weightingFilters;
    std::array<RmsWindow, static_cast<size_t> (RecordChannels)> rmsWindows {};
    bool windowValid = false;
    int windowHops = 0, windowHop = 0;
    bool weightingOn = false;
    int appliedScale = k12;
    float offset = 12.0f;

    // Written by owners, taken over by the worker.
    std::atomic<bool> applyPending { true }; // set after construction: the first publish applies the defaults
    std::atomic<bool> requestedWeighting { false };
    std::atomic<int> requestedScale { k12 };
    std::atomic<float> requestedHoldTime { Response::defaultHoldSeconds };

    // Written by the worker, read by anyone.
    std::atomic<float> appliedOffset { 12.0f };
    std::atomic<bool> appliedWeighting { false };
};

} // namespace juce::qs::dsp_meter
