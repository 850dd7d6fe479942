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

    Stateless, so one response may serve any number of engines or standalone records. */
template <int NumChannels>
class MResponse_LUFS : public MResponse<NumChannels, MData_LUFS>
{
public:
    using Base = MResponse<NumChannels, MData_LUFS>;

    static constexpr double fallDbPerSecond = 12.0;
    static constexpr double floorDb = -120.0;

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

    /** Reader thread: blends the five loudness values, takes the rest from `next`. */
    void interpolate (MData_LUFS& prev, double& tPrev, const MData_LUFS& next, double tNext, MData_LUFS& out, double now) const override
    {
        const auto f = Base::blendFactor (tPrev, tNext, now);

        out = next;
        out.truePeak = prev.truePeak + (next.truePeak - prev.truePeak) * f;
        out.momentary = Base::blend (prev.momentary, next.momentary, f);
        out.shortTerm = Base::blend (prev.shortTerm, next.shortTerm, f);
        out.integrated = Base::blend (prev.integrated, next.integrated, f);
        out.loudnessRange = Base::blend (prev.loudnessRange, next.loudnessRange, f);

        prev = out;
        tPrev = tNext;
    }
};

} // namespace juce::qs::dsp_meter
