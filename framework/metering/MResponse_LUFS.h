#pragma once

#include "framework/metering/MData_LUFS.h"
#include "framework/metering/MResponse.h"

#include <algorithm>

namespace juce::qs::dsp_meter
{

/** Display ballistics of the loudness record: the true peak and the momentary loudness keep their
    highest value between publishes and then fall at 12 dB/s down to -120; every other value follows
    the engine. Readers blend the loudness values towards the newest record and take the statistics,
    counters and flags from it directly, so those never lag behind what was published.

    No blend crosses a reset: a reader takes the newest record as it is when it belongs to another
    measurement than the one it showed (a new number, or a measured time that went back), and blends
    the integrated loudness and the range only between two readings of them. A value between a
    reading and the rest value (-120 LUFS before a gated block, a range below 0 without enough
    material) was never measured.

    Stateless, so one response may serve any number of engines or standalone records. */
template <int NumChannels>
class MResponse_LUFS : public MResponse<NumChannels, MData_LUFS>
{
public:
    using Base = MResponse<NumChannels, MData_LUFS>;

    static constexpr double fallDbPerSecond = 12.0;
    static constexpr double floorDb = -120.0;

    /** An integrated loudness at or below this (LUFS) is none: no block has passed the gates. */
    static constexpr float integratedGateLufs = -70.0f;

    /** Worker: peaks keep the higher of the two; everything from the short-term value on is the new one. */
    void merge (const MData_LUFS& newData, MData_LUFS& acc) override { combineFrames (acc, newData); }

    /** Worker: the same rule for the frames of one pass. */
    void combineFrames (MData_LUFS& pass, const MData_LUFS& newer) const override
    {
        const auto truePeak = std::max (pass.truePeak, newer.truePeak);
        const auto momentary = std::max (pass.momentary, newer.momentary);
        pass = newer;
        pass.truePeak = truePeak;
        pass.momentary = momentary;
    }

    /** Worker (or a standalone owner): the true peak and the momentary loudness fall by 12 dB/s × dt. */
    void advance (MData_LUFS& acc, double dt) override
    {
        const auto fall = fallDbPerSecond * dt;

        if (acc.truePeak > floorDb)
            acc.truePeak = std::max (acc.truePeak - fall, floorDb);

        if (acc.momentary > floorDb)
            acc.momentary = static_cast<float> (std::max (static_cast<double> (acc.momentary) - fall, floorDb));
    }

    /** Reader thread: blends the five loudness values within one measurement, takes the rest from
        `next`. */
    void interpolate (MData_LUFS& prev, double& tPrev, const MData_LUFS& next, double tNext, MData_LUFS& out, double now) const override
    {
        const auto f = Base::blendFactor (tPrev, tNext, now);
        out = next;

        if (next.measurementNumber != prev.measurementNumber || next.measuredTime < prev.measuredTime)
        {
            tPrev = tNext;
            prev = out;
            return;
        }

        tPrev = Base::stampAfterBlend (f, tPrev, tNext);
        out.truePeak = prev.truePeak + (next.truePeak - prev.truePeak) * f;
        out.momentary = Base::blend (prev.momentary, next.momentary, f);
        out.shortTerm = Base::blend (prev.shortTerm, next.shortTerm, f);

        if (isIntegratedReading (prev.integrated) && isIntegratedReading (next.integrated))
            out.integrated = Base::blend (prev.integrated, next.integrated, f);

        if (prev.loudnessRange >= 0.0f && next.loudnessRange >= 0.0f)
            out.loudnessRange = Base::blend (prev.loudnessRange, next.loudnessRange, f);

        prev = out;
    }

    /** Whether an integrated loudness is a reading (a block has passed the gates). */
    static bool isIntegratedReading (float lufs) noexcept { return lufs > integratedGateLufs; }
};

} // namespace juce::qs::dsp_meter
