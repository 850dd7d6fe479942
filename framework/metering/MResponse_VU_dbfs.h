#pragma once

#include "framework/metering/MData_VU_dbfs.h"
#include "framework/metering/MResponse.h"
#include "framework/metering/NeedleFall.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace juce::qs::dsp_meter
{

/** The ballistics of the VU and dBFS needles. Per channel:
    - peak needle: follows each rise at once, falls towards the shifted floor with the needle fall;
    - held peak needle: holds 0.75 s after its last rise, then falls the same way;
    - RMS needle: as the peak needle;
    - peak marker: holds 1.25 s, RMS marker 0.75 s; then both fall towards -180 dB (unless the markers
      are switched off, which freezes them until the next rise). The peak marker rises with the held
      needle, the RMS marker with the RMS needle while that needle is above its floor.
    The fall is NeedleFall's, with its own divisor per value (150 after each rise).

    Threads: merge, advance, setScaleType, setReferenceShift and expireHolds change the response's state
    and run on the thread that runs advance (the worker, for an engine's own response: owners change an
    engine's scale through MEngine_VU_dbfs). interpolate and getOutput run on any reader thread.
    setMarkersOff may be called from any thread. */
template <int NumChannels, int NumDataChannels>
class MResponse_VU_dbfs final : public MResponse<NumChannels, MData_VU_dbfs<NumDataChannels>>
{
public:
    using Data = MData_VU_dbfs<NumDataChannels>;

    static constexpr float riseDivisor = 150.0f;
    static constexpr float heldNeedleHoldSeconds = 0.75f;
    static constexpr float peakMarkerHoldSeconds = 1.25f;
    static constexpr float rmsMarkerHoldSeconds = 0.75f;
    static constexpr float markerFloorDb = -180.0f;
    static constexpr int numScaleTypes = 4;

    /** The floor of scale type 0..3 (dB): -22.5, -22, -22, -40; `fallback` for any other type. */
    static float floorForScaleType (int type, float fallback) noexcept
    {
        constexpr float floors[numScaleTypes] = { -22.5f, -22.0f, -22.0f, -40.0f };
        return isValidScaleType (type) ? floors[type] : fallback;
    }

    static bool isValidScaleType (int type) noexcept { return type >= 0 && type < numScaleTypes; }

    /** Worker: takes every rise of a new frame, restarting the falls it affects and the holds. */
    void merge (const Data& newData, Data& acc) override
    {
        for (size_t c = 0; c < numData; ++c)
        {
            if (newData.peakNeedle[c] > acc.peakNeedle[c])
            {
                acc.peakNeedle[c] = newData.peakNeedle[c];
                peakDivisors[c] = riseDivisor;
            }

            if (acc.peakNeedle[c] > acc.heldPeakNeedle[c])
            {
                acc.heldPeakNeedle[c] = acc.peakMarker[c] = acc.peakNeedle[c];
                heldDivisors[c] = peakMarkerDivisors[c] = riseDivisor;
                heldTimers[c] = peakMarkerTimers[c] = 0.0f;
            }

            if (newData.rmsNeedle[c] > acc.rmsNeedle[c])
            {
                acc.rmsNeedle[c] = newData.rmsNeedle[c];
                rmsDivisors[c] = riseDivisor;
            }

            // A needle that merely rests on its floor does not hold the marker up: the marker falls
            // on to -180 dB and disappears.
            if (acc.rmsNeedle[c] > acc.rmsMarker[c] && acc.rmsNeedle[c] > shiftedFloor)
            {
                acc.rmsMarker[c] = acc.rmsNeedle[c];
                rmsMarkerDivisors[c] = riseDivisor;
                rmsMarkerTimers[c] = 0.0f;
            }
        }
    }

    /** Worker: the higher of each needle and marker value of both frames. */
    void combineFrames (Data& pass, const Data& newer) const override
    {
        for (size_t c = 0; c < numData; ++c)
        {
            pass.peakNeedle[c] = std::max (pass.peakNeedle[c], newer.peakNeedle[c]);
            pass.heldPeakNeedle[c] = std::max (pass.heldPeakNeedle[c], newer.heldPeakNeedle[c]);
            pass.rmsNeedle[c] = std::max (pass.rmsNeedle[c], newer.rmsNeedle[c]);
            pass.peakMarker[c] = std::max (pass.peakMarker[c], newer.peakMarker[c]);
            pass.rmsMarker[c] = std::max (pass.rmsMarker[c], newer.rmsMarker[c]);
        }
    }

    /** Worker (or the owner of a standalone response): holds count `dt` seconds, released values fall. */
    void advance (Data& acc, double dt) override
    {
        const auto seconds = static_cast<float> (dt);
        const auto ticks = NeedleFall::ticksPerSecond * seconds;
        const auto markersFrozen = markersOff.load (std::memory_order_acquire);

        for (size_t c = 0; c < numData; ++c)
        {
            NeedleFall::apply (acc.peakNeedle[c], shiftedFloor, peakDivisors[c], ticks);

            if (heldTimers[c] < heldNeedleHoldSeconds)
                heldTimers[c] += seconds;
            else
                NeedleFall::apply (acc.heldPeakNeedle[c], shiftedFloor, heldDivisors[c], ticks);

            NeedleFall::apply (acc.rmsNeedle[c], shiftedFloor, rmsDivisors[c], ticks);

            if (markersFrozen)
                continue;

            if (peakMarkerTimers[c] < peakMarkerHoldSeconds)
                peakMarkerTimers[c] += seconds;
            else
                NeedleFall::apply (acc.peakMarker[c], markerFloorDb, peakMarkerDivisors[c], ticks);

            if (rmsMarkerTimers[c] < rmsMarkerHoldSeconds)
                rmsMarkerTimers[c] += seconds;
            else
                NeedleFall::apply (acc.rmsMarker[c], markerFloorDb, rmsMarkerDivisors[c], ticks);
        }
    }

    /** Reader thread: all ten values blended towards `next` (render time 11 ms before `now`). */
    void interpolate (Data& prev, double& tPrev, const Data& next, double tNext, Data& out, double now) const override
    {
        const auto f = this->blendFactor (tPrev, tNext, now);

        for (size_t c = 0; c < numData; ++c)
        {
            out.peakNeedle[c] = this->blend (prev.peakNeedle[c], next.peakNeedle[c], f);
            out.heldPeakNeedle[c] = this->blend (prev.heldPeakNeedle[c], next.heldPeakNeedle[c], f);
            out.rmsNeedle[c] = this->blend (prev.rmsNeedle[c], next.rmsNeedle[c], f);
            out.peakMarker[c] = this->blend (prev.peakMarker[c], next.peakMarker[c], f);
            out.rmsMarker[c] = this->blend (prev.rmsMarker[c], next.rmsMarker[c], f);
        }

        prev = out;
        tPrev = this->stampAfterBlend (f, tPrev, tNext);
    }

    /** Thread of advance: the floor of scale type `type` (see floorForScaleType) and the shifted
        floor (floor - reference shift). Returns false, changing nothing, for a type outside 0..3. */
    bool setScaleType (int type) noexcept
    {
        if (! isValidScaleType (type))
            return false;

        floor = floorForScaleType (type, floor);
        shiftedFloor = floor - referenceShift;
        return true;
    }

    /** Thread of advance: the reference shift (dB) and with it the shifted floor. */
    void setReferenceShift (float shiftDb) noexcept
    {
        referenceShift = shiftDb;
        shiftedFloor = floor - referenceShift;
    }

    /** Thread of advance: releases the held needle's and the markers' holds; they fall from the next
        advance on. */
    void expireHolds() noexcept
    {
        heldTimers.fill (3.0f);
        peakMarkerTimers.fill (3.0f);
        rmsMarkerTimers.fill (1.0f);
    }

    /** Any thread: while true, advance leaves the markers alone. */
    void setMarkersOff (bool off) noexcept { markersOff.store (off, std::memory_order_release); }
    bool areMarkersOff() const noexcept { return markersOff.load (std::memory_order_acquire); }

    /** Thread of advance. */
    float getFloor() const noexcept { return floor; }
    float getShiftedFloor() const noexcept { return shiftedFloor; }
    float getReferenceShift() const noexcept { return referenceShift; }

private:
    static constexpr size_t numData = static_cast<size_t> (NumDataChannels);
    using Values = typename Data::Values;

    // The state of the thread that runs merge and advance.
    Values peakDivisors = Data::filled (riseDivisor);
    Values heldDivisors = Data::filled (riseDivisor);
    Values heldTimers {};
    Values peakMarkerDivisors = Data::filled (riseDivisor);
    Values peakMarkerTimers {};
    Values rmsDivisors = Data::filled (riseDivisor);
    Values rmsMarkerDivisors = Data::filled (riseDivisor);
    Values rmsMarkerTimers {};
    float floor = -22.5f;
    float shiftedFloor = -22.5f;
    float referenceShift = 0.0f;

    std::atomic<bool> markersOff { false }; // written by owners (the VU screen), read by advance
};

} // namespace juce::qs::dsp_meter
