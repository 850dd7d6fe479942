#pragma once

#include "framework/metering/HopEnergyWindow.h"
#include "framework/metering/HopGeometry.h"
#include "framework/metering/LevelHopCapture.h"
#include "framework/metering/MData_KMTR.h"
#include "framework/metering/MHopEngine.h"
#include "framework/metering/MResponse_KMTR.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace juce::qs::dsp_meter
{

/** The K-meter's engine: per channel the peak of each hop of 1000/60 ms and the RMS over the 600 ms
    window of the newest hops, optionally K-weighted, in dB on the chosen K scale (K-12, K-14 or K-20:
    dBFS plus 12, 14 or 20 dB), with the over count of each channel (hops above full scale).

    The capture measures each hop's energy both plain and K-weighted (continuously from block to
    block, exactly as if the whole signal had been filtered), and the engine keeps a window of each,
    so a weighting switch shows the other RMS at once, from hops at hand, without a dip. The peak is
    always taken before weighting. At rates too low for K-weighting (below about 3.4 kHz, see
    KWeightingFilter::canWeightAt) the weighted RMS reads the floor.

    A gap record (audio the worker had no room for) brings its highest peak and its overs (the hops
    lost that peaked above full scale) to the meter; the windows start again from empty after it.

    Threads
    - Worker: process, getData (which takes over the requested settings between two hops).
    - Owner, any thread, lock-free: setRequestedWeighting, setRequestedScale, setRequestedHoldTime.
    - Owner with the worker out of the pipeline: prepare. */
template <int NumChannels, int RecordChannels>
class MEngine_KMTR final : public MHopEngine<NumChannels, MData_KMTR<RecordChannels>, LevelHop>
{
public:
    using Data = MData_KMTR<RecordChannels>;
    using Base = MHopEngine<NumChannels, Data, LevelHop>;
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

    /** The longest window, in hops, that the RMS windows hold (the K-meter's is 36). */
    static constexpr int maxWindowHops = HopEnergyWindow::maxHops;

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

    /** Owner with the worker out of the pipeline: the hops of the window (which start empty); every
        value of the records to -140 dB and the over counts to 0. */
    void prepare (const HopGeometry& hopGeometry)
    {
        geometry = hopGeometry;
        restartWindows();
        this->currentRecord = Data {};
        this->accumulatedRecord = Data {};
        this->restartReaders();
    }

    /** Worker: one hop. Channels the record lacks (a mono layout) read the floor, so their bars keep
        falling. */
    bool process (const LevelHop& hop) override
    {
        const auto channels = std::min ({ static_cast<int> (hop.numChannels), RecordChannels, LevelHop::maxChannels });

        for (int c = 0; c < channels; ++c)
        {
            const auto index = static_cast<size_t> (c);
            const auto peakDb = toDb (hop.peak[index]);
            auto rmsDb = toDb (0.0f);

            if (hop.gap)
            {
                plainWindows[index].clear();
                weightedWindows[index].clear();
            }
            else
            {
                // A hop's energy is never NaN; an infinite one (an infinite sample) reads the ceiling,
                // as the float maximum's does.
                const auto plain = plainWindows[index].push (hop.energy[index], geometry.windowHops);
                const auto weighted = weightedWindows[index].push (hop.weightedEnergy[index], geometry.windowHops);
                rmsDb = toDb (rmsOf (weightingOn ? weighted : plain));
            }

            setCurrent (c, peakDb, rmsDb, hop.gap ? hop.overHops[index] : (offset < peakDb || offset < rmsDb ? 1u : 0u));
        }

        for (int c = channels; c < RecordChannels; ++c)
            setCurrent (c, Data::floorDb, Data::floorDb, 0);

        return true;
    }

    /** The worker's side: both windows start again from empty. */
    void restartWindows() override
    {
        for (auto* windows : { &plainWindows, &weightedWindows })
            for (auto& w : *windows)
                w.clear();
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
    float rmsOf (double windowEnergy) const noexcept
    {
        return geometry.isUsable() ? static_cast<float> (std::sqrt (windowEnergy / geometry.windowLength())) : 0.0f;
    }

    float toDb (float magnitude) const noexcept
    {
        const auto v = std::isnan (magnitude) ? minimumMagnitude : std::clamp (magnitude, minimumMagnitude, maximumMagnitude);
        return 20.0f * std::log10 (v) + offset;
    }

    /** Worker: one channel's values of the newest hop, and the overs it brings: a hop whose peak or RMS
        is above full scale (the scale's offset) counts as one, hop by hop, so the count does not
        depend on how many hops a worker pass processes nor on how often it publishes. */
    void setCurrent (int c, float peakDb, float rmsDb, std::uint32_t overs) noexcept
    {
        const auto index = static_cast<size_t> (c);
        auto& current = this->currentRecord;
        current.peak[index] = peakDb;
        current.rms[index] = rmsDb;
        current.peakMax[index] = std::max (current.peakMax[index], peakDb);
        current.rmsMax[index] = std::max (current.rmsMax[index], rmsDb);
        current.overCount[index] += overs;
    }

    /** Worker, from getData: the requested weighting, scale and hold time. A scale change moves the
        shown bars and maxima to the new scale at once: each maximum restarts at its bar. */
    void applySettings() noexcept
    {
        const auto weighting = requestedWeighting.load (std::memory_order_acquire);

        if (weighting != weightingOn)
        {
            weightingOn = weighting;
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

    // Worker only (the geometry set by prepare).
    HopGeometry geometry;
    std::array<HopEnergyWindow, static_cast<size_t> (RecordChannels)> plainWindows, weightedWindows;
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
