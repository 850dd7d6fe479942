#pragma once

#include "framework/metering/FrameMeasures.h"
#include "framework/metering/HopEnergyWindow.h"
#include "framework/metering/HopGeometry.h"
#include "framework/metering/LevelHopCapture.h"
#include "framework/metering/MData_VU_dbfs.h"
#include "framework/metering/MHopEngine.h"
#include "framework/metering/MResponse_VU_dbfs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace juce::qs::dsp_meter
{

/** The VU and dBFS needle meters' engine: per channel, the RMS over the window of the newest hops
    (300 ms: RMS needle and marker) and the peak of each hop of 1000/60 ms (peak needles and marker),
    in dBFS from -180 to +180. A gap record (audio the worker had no room for) brings its highest
    peak to the needles, and the RMS window starts again from empty after it.

    Settings and resets come from any thread: the scale type and the reference shift are single words;
    applying them (the response's floor) and every reset are carried out by the worker before its next
    step with this engine, so they never overlap its processing. A reset also restarts the registered
    readers, so the needles jump to the floor rather than glide. */
template <int NumChannels, int NumDataChannels>
class MEngine_VU_dbfs final : public MHopEngine<NumChannels, MData_VU_dbfs<NumDataChannels>, LevelHop>
{
    using Base = MHopEngine<NumChannels, MData_VU_dbfs<NumDataChannels>, LevelHop>;

public:
    using Data = MData_VU_dbfs<NumDataChannels>;
    using NeedleResponse = MResponse_VU_dbfs<NumChannels, NumDataChannels>;

    explicit MEngine_VU_dbfs (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : Base (Data {}, clock)
    {
    }

    /** Any thread. */
    typename Base::Response* getResponse() override { return &response; }

    /** Owner with the worker out of the pipeline: the hops of the window; applies the scale type and
        reference shift to the response and resets (see reset). */
    void prepare (const HopGeometry& hopGeometry)
    {
        geometry = hopGeometry;
        restartWindows();
        applyScaleAndReset();
    }

    /** Worker. A channel that the record lacks (a one-channel layout) reads as silence. */
    bool process (const LevelHop& hop) override
    {
        auto& current = this->currentRecord;

        for (int c = 0; c < NumDataChannels; ++c)
        {
            const auto index = static_cast<size_t> (c);
            const auto present = c < std::min (static_cast<int> (hop.numChannels), LevelHop::maxChannels);
            auto rms = 0.0f;

            if (hop.gap)
                windows[index].clear();
            else
                rms = rmsOf (windows[index].push (present ? hop.energy[index] : 0.0, geometry.windowHops));

            const auto peakDb = FrameMeasures::toDb (present ? hop.peak[index] : 0.0f);
            const auto rmsDb = FrameMeasures::toDb (rms);
            current.peakNeedle[index] = current.heldPeakNeedle[index] = current.peakMarker[index] = peakDb;
            current.rmsNeedle[index] = current.rmsMarker[index] = rmsDb;
        }

        return true;
    }

    /** The worker's side: the RMS windows start again from empty. */
    void restartWindows() override
    {
        for (auto& w : windows)
            w.clear();
    }

    /** Any thread: scale type 0..3 (floors -22.5, -22, -22, -40 dB); the worker then applies it and
        resets. Returns false, changing nothing, for another type. */
    bool setScaleType (int type) noexcept
    {
        if (! NeedleResponse::isValidScaleType (type))
            return false;

        scaleType.store (type, std::memory_order_release);
        this->postRequests (applyScaleRequest | resetRequest);
        return true;
    }

    /** Any thread. */
    int getScaleType() const noexcept { return scaleType.load (std::memory_order_acquire); }

    /** Any thread: the reference shift (dB) by which the scale moves: the needles fall to the floor
        minus the shift. The worker then applies it and resets. */
    void setReferenceShift (float shiftDb) noexcept
    {
        referenceShift.store (shiftDb, std::memory_order_release);
        this->postRequests (applyScaleRequest | resetRequest);
    }

    /** Any thread. */
    float getReferenceShift() const noexcept { return referenceShift.load (std::memory_order_acquire); }

    /** Any thread: needles to the floor of the scale minus the shift, markers to -181 dB, holds
        released (done by the worker before its next step with this engine). */
    void reset() noexcept { this->postRequests (resetRequest); }

    /** The engine's own response: any thread may switch its markers off; the rest is the worker's. */
    NeedleResponse& getNeedleResponse() noexcept { return response; }

protected:
    void handleRequests (std::uint32_t bits) override
    {
        if ((bits & applyScaleRequest) != 0)
            applyScale();

        if ((bits & resetRequest) != 0)
            resetRecords();
    }

private:
    static constexpr std::uint32_t resetRequest = 1u << 0;
    static constexpr std::uint32_t applyScaleRequest = 1u << 1;

    float rmsOf (double windowEnergy) const noexcept
    {
        return geometry.isUsable() ? static_cast<float> (std::sqrt (windowEnergy / geometry.windowLength())) : 0.0f;
    }

    void applyScale() noexcept
    {
        response.setReferenceShift (getReferenceShift());
        response.setScaleType (getScaleType());
    }

    /** Worker, or owner with the worker out. */
    void resetRecords() noexcept
    {
        const auto x = NeedleResponse::floorForScaleType (getScaleType(), response.getFloor()) - getReferenceShift();
        Data record;
        record.peakNeedle.fill (x);
        record.heldPeakNeedle.fill (x);
        record.rmsNeedle.fill (x);
        this->currentRecord = record;
        this->accumulatedRecord = record;
        response.expireHolds();
        this->restartReaders();
    }

    void applyScaleAndReset() noexcept
    {
        applyScale();
        resetRecords();
    }

    NeedleResponse response;
    HopGeometry geometry;                                                  // set by prepare
    std::array<HopEnergyWindow, static_cast<size_t> (NumDataChannels)> windows; // worker
    std::atomic<int> scaleType { 0 };           // written by owners, read by the worker
    std::atomic<float> referenceShift { 0.0f }; // written by owners, read by the worker
};

} // namespace juce::qs::dsp_meter
