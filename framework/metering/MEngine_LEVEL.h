#pragma once

#include "framework/metering/HopGeometry.h"
#include "framework/metering/LevelHopCapture.h"
#include "framework/metering/MData_LEVEL.h"
#include "framework/metering/MHopEngine.h"
#include "framework/metering/MResponse_LEVEL.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace juce::qs::dsp_meter
{

/** The level meter's engine: per channel, the peak (largest magnitude) or the RMS of each hop of
    1000/60 ms, in dBFS, with a clip flag at 0 dBFS and above. A gap record (audio the worker had no
    room for) reads as its highest peak (or its loudest hop's RMS), so that its peaks and clips reach
    the holds.

    The mode is a single word that owners set from any thread. reset() and resetHolds() may also be
    called from any thread: they are carried out on the worker before its next step with this engine,
    so they never overlap its processing; after reset() the registered readers restart from the reset
    values instead of gliding down to them. */
template <int NumChannels>
class MEngine_LEVEL final : public MHopEngine<NumChannels, MData_LEVEL, LevelHop>
{
    using Base = MHopEngine<NumChannels, MData_LEVEL, LevelHop>;

public:
    enum Mode
    {
        peakMode = 0, // largest sample magnitude of the hop
        rmsMode = 1   // root mean square of the hop
    };

    /** The measured magnitude is kept within these bounds before it becomes dB (-120 to about +120). */
    static constexpr float minimumMagnitude = 1.0e-6f;
    static constexpr float maximumMagnitude = 1000000.1875f;

    explicit MEngine_LEVEL (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : Base (MData_LEVEL {}, clock)
    {
    }

    /** Any thread. */
    typename Base::Response* getResponse() override { return &response; }

    /** Owner with the worker out of the pipeline: the records go back to their initial values (the
        hold timers and sticky clips survive). The level of a hop needs no window: the geometry is not
        used. */
    void prepare (const HopGeometry&) { resetRecords(); }

    /** Worker. Channels the record lacks read the floor, so their displayed values keep falling; a
        mode other than peak or RMS leaves the current record as it is. */
    bool process (const LevelHop& hop) override
    {
        const auto currentMode = mode.load (std::memory_order_acquire);

        if (currentMode != peakMode && currentMode != rmsMode)
            return true;

        const auto channels = std::min (static_cast<int> (hop.numChannels), 2);
        auto& current = this->currentRecord;

        for (int c = 0; c < channels; ++c)
        {
            // A gap's energy is that of its loudest hop lost, so it reads that hop's RMS.
            const auto index = static_cast<size_t> (c);
            auto v = currentMode == peakMode ? hop.peak[index] : rmsOf (hop.energy[index], hop.numSamples);

            // NaN reads as silence, infinity as the ceiling.
            v = std::isnan (v) ? minimumMagnitude : std::clamp (v, minimumMagnitude, maximumMagnitude);
            const auto db = 20.0f * std::log10 (v);
            current.level[index] = current.peak[index] = current.max[index] = db;
            current.clip[index] = db >= 0.0f ? 1 : 0;
        }

        // A channel the record lacks has nothing new: at the floor it merges into nothing, so the
        // displayed value keeps falling instead of being raised again by a stale reading.
        for (int c = channels; c < 2; ++c)
        {
            const auto index = static_cast<size_t> (c);
            current.level[index] = current.peak[index] = current.max[index] = MData_LEVEL::floorDb;
            current.clip[index] = 0;
        }

        return true;
    }

    /** Any thread: 0 peak, 1 RMS. Owners call reset() after changing it. */
    void setMode (int newMode) noexcept { mode.store (newMode, std::memory_order_release); }
    int getMode() const noexcept { return mode.load (std::memory_order_acquire); }

    /** Any thread: sets every level, peak and maximum back to -120 dB and every clip flag to 0 (done
        by the worker before its next step with this engine). */
    void reset() noexcept { this->postRequests (resetRecordsRequest); }

    /** Any thread: releases the peak and maximum holds (they fall from the next publish on) and clears
        the sticky clips (done by the worker before its next step with this engine). */
    void resetHolds() noexcept { this->postRequests (resetHoldsRequest); }

    /** The engine's own response (its hold state is the worker's). */
    MResponse_LEVEL<NumChannels>& getLevelResponse() noexcept { return response; }

protected:
    void handleRequests (std::uint32_t bits) override
    {
        if ((bits & resetRecordsRequest) != 0)
            resetRecords();

        if ((bits & resetHoldsRequest) != 0)
            response.resetHolds();
    }

private:
    static constexpr std::uint32_t resetRecordsRequest = 1u << 0;
    static constexpr std::uint32_t resetHoldsRequest = 1u << 1;

    static float rmsOf (double energy, std::int64_t n) noexcept
    {
        return n > 0 ? static_cast<float> (std::sqrt (energy / static_cast<double> (n))) : 0.0f;
    }

    /** Worker, or owner with the worker out. */
    void resetRecords() noexcept
    {
        this->currentRecord = MData_LEVEL {};
        this->accumulatedRecord = MData_LEVEL {};
        this->restartReaders();
    }

    MResponse_LEVEL<NumChannels> response;
    std::atomic<int> mode { peakMode }; // written by owners, read by the worker
};

} // namespace juce::qs::dsp_meter
