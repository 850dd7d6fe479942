#pragma once

#include "framework/metering/FrameMeasures.h"
#include "framework/metering/HopEnergyWindow.h"
#include "framework/metering/HopGeometry.h"
#include "framework/metering/LevelHopCapture.h"
#include "framework/metering/MData_Dorr.h"
#include "framework/metering/MHopEngine.h"
#include "framework/metering/MResponse_Dorr.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace juce::qs::dsp_meter
{

/** The Dorrough meter's engine: per channel the RMS over the window of the newest hops (300 ms) and
    the peak of each hop of 1000/60 ms, in dBFS from -180 to +180. A gap record (audio the worker had
    no room for) brings its highest peak to the meter, and the RMS window starts again from empty
    after it.

    Settings and resets come from any thread: scale type, hold mode and reference shift are single
    words; applying them to the response and every reset are carried out by the worker before its next
    step with this engine, so they never overlap its processing. */
template <int NumChannels, int NumDataChannels>
class MEngine_Dorr final : public MHopEngine<NumChannels, MData_Dorr<NumDataChannels>, LevelHop>
{
    using Base = MHopEngine<NumChannels, MData_Dorr<NumDataChannels>, LevelHop>;

public:
    using Data = MData_Dorr<NumDataChannels>;
    using DorrResponse = MResponse_Dorr<NumChannels, NumDataChannels>;

    explicit MEngine_Dorr (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : Base (Data {}, clock)
    {
    }

    /** Any thread. */
    typename Base::Response* getResponse() override { return &response; }

    /** Owner with the worker out of the pipeline: the hops of the window; applies the settings to the
        response and resets (see reset). */
    void prepare (const HopGeometry& hopGeometry)
    {
        geometry = hopGeometry;
        restartWindows();
        applyScale();
        applyHoldMode();
        applyReferenceShift();
        resetRecords();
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

            current.rms[index] = FrameMeasures::toDb (rms);
            current.peak[index] = current.heldPeak[index] = FrameMeasures::toDb (present ? hop.peak[index] : 0.0f);
        }

        return true;
    }

    /** The worker's side: the RMS windows start again from empty. */
    void restartWindows() override
    {
        for (auto& w : windows)
            w.clear();
    }

    /** Any thread: scale type 0..4 (floors -25, -36, -20, -39, -57 dB); the worker then applies it and
        resets. Returns false, changing nothing, for another type. */
    bool setScaleType (int type) noexcept
    {
        if (! DorrResponse::isValidScaleType (type))
            return false;

        scaleType.store (type, std::memory_order_release);
        this->postRequests (applyScaleRequest | resetRequest);
        return true;
    }

    /** Any thread. */
    int getScaleType() const noexcept { return scaleType.load (std::memory_order_acquire); }

    /** Any thread: hold mode 0 (no hold), 1 (3 s) or 2 (until a hold reset). A mode equal to the last
        request changes nothing; otherwise the worker hands it to the response (which keeps its hold
        time for a mode outside 0..2). */
    void setHoldMode (int mode) noexcept
    {
        if (requestedHoldMode.exchange (mode, std::memory_order_acq_rel) != mode)
            this->postRequests (applyHoldModeRequest);
    }

    /** Any thread: the owner's last hold-mode request. */
    int getRequestedHoldMode() const noexcept { return requestedHoldMode.load (std::memory_order_acquire); }

    /** Any thread: the reference shift (dB) that readers add to every value; the values then stop
        falling at the floor of the scale as displayed. No reset follows; the worker applies it before
        its next step, and readers add it from then on. */
    void setReferenceShift (float shiftDb) noexcept
    {
        referenceShift.store (shiftDb, std::memory_order_release);
        this->postRequests (applyShiftRequest);
    }

    /** Any thread. */
    float getReferenceShift() const noexcept { return referenceShift.load (std::memory_order_acquire); }

    /** Any thread: ends every running peak hold (done by the worker before its next step). */
    void resetHolds() noexcept { this->postRequests (resetHoldsRequest); }

    /** Any thread: every value to the floor of the scale minus the shift, holds ended (done by the
        worker before its next step with this engine). */
    void reset() noexcept { this->postRequests (resetRequest); }

    /** The engine's own response (its state is the worker's). */
    DorrResponse& getDorrResponse() noexcept { return response; }

protected:
    void handleRequests (std::uint32_t bits) override
    {
        if ((bits & applyShiftRequest) != 0)
            applyReferenceShift();

        if ((bits & applyScaleRequest) != 0)
            applyScale();

        if ((bits & applyHoldModeRequest) != 0)
            applyHoldMode();

        if ((bits & resetRequest) != 0)
            resetRecords();

        if ((bits & resetHoldsRequest) != 0)
            response.resetHolds();
    }

private:
    static constexpr std::uint32_t resetRequest = 1u << 0;
    static constexpr std::uint32_t applyScaleRequest = 1u << 1;
    static constexpr std::uint32_t applyHoldModeRequest = 1u << 2;
    static constexpr std::uint32_t applyShiftRequest = 1u << 3;
    static constexpr std::uint32_t resetHoldsRequest = 1u << 4;

    float rmsOf (double windowEnergy) const noexcept
    {
        return geometry.isUsable() ? static_cast<float> (std::sqrt (windowEnergy / geometry.windowLength())) : 0.0f;
    }

    void applyScale() noexcept { response.setScaleType (getScaleType()); }
    void applyReferenceShift() noexcept { response.setReferenceShift (getReferenceShift()); }

    void applyHoldMode() noexcept
    {
        const auto mode = getRequestedHoldMode();

        if (mode != response.getHoldMode())
            response.setHoldMode (mode);
    }

    /** Worker, or owner with the worker out. */
    void resetRecords() noexcept
    {
        const auto x = DorrResponse::floorForScaleType (getScaleType(), response.getFloor()) - getReferenceShift();
        Data record;
        record.rms.fill (x);
        record.peak.fill (x);
        record.heldPeak.fill (x);
        this->currentRecord = record;
        this->accumulatedRecord = record;
        response.resetHolds();
        this->restartReaders();
    }

    DorrResponse response;
    HopGeometry geometry;                                                  // set by prepare
    std::array<HopEnergyWindow, static_cast<size_t> (NumDataChannels)> windows; // worker
    std::atomic<int> scaleType { 0 };           // written by owners, read by the worker
    std::atomic<int> requestedHoldMode { 0 };   // written by owners, read by the worker
    std::atomic<float> referenceShift { 0.0f }; // written by owners, read by the worker
};

} // namespace juce::qs::dsp_meter
