#pragma once

#include "framework/metering/MData_Dorr.h"
#include "framework/metering/MResponse.h"
#include "framework/metering/NeedleFall.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace juce::qs::dsp_meter
{

/** The Dorrough meter's ballistics. Per channel the RMS and the peak follow each rise at once and
    fall towards the shifted floor (divisors 100 and 50 after a rise); the held peak holds for the
    hold time of the hold mode (0 s, 3 s, or until a hold reset) and then falls (divisor 70). The fall
    is NeedleFall's. Readers get every value with the reference shift added.

    Threads: merge, advance, setScaleType, setReferenceShift, setHoldMode and resetHolds change the
    response's state and run on the thread that runs advance (the worker, for an engine's own response:
    owners go through MEngine_Dorr). interpolate and getOutput run on any reader thread; the reference
    shift they add is the one word they share with that thread. */
template <int NumChannels, int NumDataChannels>
class MResponse_Dorr final : public MResponse<NumChannels, MData_Dorr<NumDataChannels>>
{
public:
    using Data = MData_Dorr<NumDataChannels>;

    static constexpr float rmsRiseDivisor = 100.0f;
    static constexpr float peakRiseDivisor = 50.0f;
    static constexpr float heldRiseDivisor = 70.0f;

    /** A hold timer this high is past every hold time: the held peak falls. */
    static constexpr float expiredHoldSeconds = 30000000.0f;

    static constexpr int numScaleTypes = 5;
    static constexpr int numHoldModes = 3;

    /** The floor of scale type 0..4 (dB): -25, -36, -20, -39, -57; `fallback` for any other type. */
    static float floorForScaleType (int type, float fallback) noexcept
    {
        constexpr float floors[numScaleTypes] = { -25.0f, -36.0f, -20.0f, -39.0f, -57.0f };
        return isValidScaleType (type) ? floors[type] : fallback;
    }

    static bool isValidScaleType (int type) noexcept { return type >= 0 && type < numScaleTypes; }

    /** The hold time of hold mode 0..2 (s): 0, 3, and a hold that does not end; `fallback` otherwise. */
    static float holdTimeForMode (int mode, float fallback) noexcept
    {
        constexpr float times[numHoldModes] = { 0.0f, 3.0f, expiredHoldSeconds };
        return mode >= 0 && mode < numHoldModes ? times[mode] : fallback;
    }

    /** Worker: takes every rise of a new frame, restarting the falls it affects and the hold. */
    void merge (const Data& newData, Data& acc) override
    {
        for (size_t c = 0; c < numData; ++c)
        {
            if (newData.rms[c] > acc.rms[c])
            {
                acc.rms[c] = newData.rms[c];
                rmsDivisors[c] = rmsRiseDivisor;
            }

            if (newData.peak[c] > acc.peak[c])
            {
                acc.peak[c] = newData.peak[c];
                peakDivisors[c] = peakRiseDivisor;
            }

            if (acc.peak[c] > acc.heldPeak[c])
            {
                acc.heldPeak[c] = acc.peak[c];
                heldDivisors[c] = heldRiseDivisor;
                holdTimers[c] = 0.0f;
            }
        }
    }

    /** Worker: the higher RMS, peak and held peak of both frames. */
    void combineFrames (Data& pass, const Data& newer) const override
    {
        for (size_t c = 0; c < numData; ++c)
        {
            pass.rms[c] = std::max (pass.rms[c], newer.rms[c]);
            pass.peak[c] = std::max (pass.peak[c], newer.peak[c]);
            pass.heldPeak[c] = std::max (pass.heldPeak[c], newer.heldPeak[c]);
        }
    }

    /** Worker (or the owner of a standalone response): the hold counts `dt` seconds, released values
        fall towards the shifted floor. */
    void advance (Data& acc, double dt) override
    {
        const auto seconds = static_cast<float> (dt);
        const auto ticks = NeedleFall::ticksPerSecond * seconds;

        for (size_t c = 0; c < numData; ++c)
        {
            NeedleFall::apply (acc.rms[c], shiftedFloor, rmsDivisors[c], ticks);
            NeedleFall::apply (acc.peak[c], shiftedFloor, peakDivisors[c], ticks);

            if (holdTimers[c] >= holdTime)
                NeedleFall::apply (acc.heldPeak[c], shiftedFloor, heldDivisors[c], ticks);
            else
                holdTimers[c] += seconds;
        }
    }

    /** Reader thread: the six values blended towards `next` (render time 11 ms before `now`); `prev`
        keeps the engine's values, `out` gets them with the reference shift added. */
    void interpolate (Data& prev, double& tPrev, const Data& next, double tNext, Data& out, double now) const override
    {
        const auto f = this->blendFactor (tPrev, tNext, now);

        for (size_t c = 0; c < numData; ++c)
        {
            prev.rms[c] = this->blend (prev.rms[c], next.rms[c], f);
            prev.peak[c] = this->blend (prev.peak[c], next.peak[c], f);
            prev.heldPeak[c] = this->blend (prev.heldPeak[c], next.heldPeak[c], f);
        }

        tPrev = this->stampAfterBlend (f, tPrev, tNext);
        getOutput (prev, out);
    }

    /** Any thread: `src` with the reference shift added to all six values. */
    void getOutput (const Data& src, Data& dst) const override
    {
        const auto shift = referenceShift.load (std::memory_order_acquire);

        for (size_t c = 0; c < numData; ++c)
        {
            dst.rms[c] = src.rms[c] + shift;
            dst.peak[c] = src.peak[c] + shift;
            dst.heldPeak[c] = src.heldPeak[c] + shift;
        }
    }

    /** Thread of advance: the floor of scale type `type` and the shifted floor (floor - reference
        shift). Returns false, changing nothing, for a type outside 0..4. */
    bool setScaleType (int type) noexcept
    {
        if (! isValidScaleType (type))
            return false;

        floor = floorForScaleType (type, floor);
        shiftedFloor = floor - getReferenceShift();
        return true;
    }

    /** Thread of advance: the reference shift (dB) that readers add and the shifted floor. */
    void setReferenceShift (float shiftDb) noexcept
    {
        referenceShift.store (shiftDb, std::memory_order_release);
        shiftedFloor = floor - shiftDb;
    }

    /** Thread of advance: stores the hold mode; modes 0..2 also set the hold time (another mode keeps
        the hold time it had). */
    void setHoldMode (int mode) noexcept
    {
        holdMode = mode;
        holdTime = holdTimeForMode (mode, holdTime);
    }

    /** Thread of advance: ends every running hold; held peaks fall from the next advance on. */
    void resetHolds() noexcept { holdTimers.fill (expiredHoldSeconds); }

    /** Thread of advance (getReferenceShift: any thread). */
    int getHoldMode() const noexcept { return holdMode; }
    float getHoldTime() const noexcept { return holdTime; }
    float getFloor() const noexcept { return floor; }
    float getShiftedFloor() const noexcept { return shiftedFloor; }
    float getReferenceShift() const noexcept { return referenceShift.load (std::memory_order_acquire); }

private:
    static constexpr size_t numData = static_cast<size_t> (NumDataChannels);
    using Values = typename Data::Values;

    // The state of the thread that runs merge and advance.
    Values rmsDivisors = Data::filled (rmsRiseDivisor);
    Values peakDivisors = Data::filled (peakRiseDivisor);
    Values heldDivisors = Data::filled (heldRiseDivisor);
    Values holdTimers = Data::filled (1.0f); // hold time + 1: past the initial hold
    int holdMode = 0;
    float holdTime = 0.0f;
    float floor = -25.0f;
    float shiftedFloor = -25.0f;

    std::atomic<float> referenceShift { 0.0f }; // written by the thread of advance, read by readers too
};

} // namespace juce::qs::dsp_meter
