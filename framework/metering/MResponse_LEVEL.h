#pragma once

#include "framework/metering/MData_LEVEL.h"
#include "framework/metering/MResponse.h"

#include <algorithm>
#include <array>

namespace juce::qs::dsp_meter
{

/** The level meter's ballistics. Per channel:
    - level: follows each frame's level upwards, falls at 32 dB/s;
    - peak: holds for 1 s after its last rise, then falls at 32 dB/s;
    - maximum: holds until resetHolds(), then falls at 32 dB/s;
    - clip: once shown, stays shown until resetHolds().
    merge, advance and resetHolds run on the worker (the hold timers and sticky flags are its state);
    interpolate and getOutput on any reader thread. */
template <int NumChannels>
class MResponse_LEVEL final : public MResponse<NumChannels, MData_LEVEL>
{
public:
    static constexpr float fallDbPerSecond = 32.0f;
    static constexpr float peakHoldSeconds = 1.0f;
    static constexpr float maxHoldSeconds = 1000000.0f; // a hold that does not end by itself

    /** Worker: takes each value of a new frame that is higher, restarting its hold; a clip sticks. */
    void merge (const MData_LEVEL& newData, MData_LEVEL& acc) override
    {
        for (size_t c = 0; c < 2; ++c)
        {
            acc.level[c] = std::max (acc.level[c], newData.level[c]);

            if (newData.peak[c] > acc.peak[c])
            {
                acc.peak[c] = newData.peak[c];
                peakHoldTimers[c] = 0.0f;
            }

            if (newData.max[c] > acc.max[c])
            {
                acc.max[c] = newData.max[c];
                maxHoldTimers[c] = 0.0f;
            }

            if (newData.clip[c] != 0)
            {
                acc.clip[c] = 1;
                stickyClip[c] = true;
            }
        }
    }

    /** Worker: the highest level, peak and maximum of both frames; a clip in either shows. */
    void combineFrames (MData_LEVEL& pass, const MData_LEVEL& newer) const override
    {
        for (size_t c = 0; c < 2; ++c)
        {
            pass.level[c] = std::max (pass.level[c], newer.level[c]);
            pass.peak[c] = std::max (pass.peak[c], newer.peak[c]);
            pass.max[c] = std::max (pass.max[c], newer.max[c]);
            pass.clip[c] = (pass.clip[c] != 0 || newer.clip[c] != 0) ? 1 : 0;
        }
    }

    /** Worker: moves the record on by `dt` seconds: holds count, released values fall. */
    void advance (MData_LEVEL& acc, double dt) override
    {
        const auto seconds = static_cast<float> (dt);
        const auto fall = fallDbPerSecond * seconds;
        const auto fallValue = [fall] (float& v)
        {
            if (v > MData_LEVEL::floorDb)
                v = std::max (v - fall, MData_LEVEL::floorDb);
        };

        for (size_t c = 0; c < 2; ++c)
        {
            fallValue (acc.level[c]);

            if (peakHoldTimers[c] >= peakHoldSeconds)
                fallValue (acc.peak[c]);
            else
                peakHoldTimers[c] += seconds;

            if (maxHoldTimers[c] >= maxHoldSeconds)
                fallValue (acc.max[c]);
            else
                maxHoldTimers[c] += seconds;

            if (! stickyClip[c])
                acc.clip[c] = 0;
        }
    }

    /** Reader thread: the six values blended towards `next` (render time 11 ms before `now`); the clip
        flags are taken from `next`. */
    void interpolate (MData_LEVEL& prev, double& tPrev, const MData_LEVEL& next, double tNext, MData_LEVEL& out, double now) const override
    {
        const auto f = this->blendFactor (tPrev, tNext, now);

        for (size_t c = 0; c < 2; ++c)
        {
            out.level[c] = this->blend (prev.level[c], next.level[c], f);
            out.peak[c] = this->blend (prev.peak[c], next.peak[c], f);
            out.max[c] = this->blend (prev.max[c], next.max[c], f);
            out.clip[c] = next.clip[c];
        }

        prev = out;
        tPrev = this->stampAfterBlend (f, tPrev, tNext);
    }

    /** Worker: releases every hold at the next advance (peak and maximum start to fall) and clears the
        sticky clip flags. */
    void resetHolds() noexcept
    {
        peakHoldTimers.fill (2.0f);           // past the 1 s hold
        maxHoldTimers.fill (maxHoldSeconds + 1.0f);
        stickyClip.fill (false);
    }

    /** Owner of a standalone response (a display that lost its source): the values shown start
        their holds now, the peaks for their second and the maxima until resetHolds; a clip shown
        stays shown until resetHolds. */
    void holdShownValues (const MData_LEVEL& shown) noexcept
    {
        peakHoldTimers.fill (0.0f);
        maxHoldTimers.fill (0.0f);

        for (size_t c = 0; c < 2; ++c)
            stickyClip[c] = shown.clip[c] != 0;
    }

private:
    std::array<float, 2> peakHoldTimers { peakHoldSeconds, peakHoldSeconds }; // s since the last rise
    std::array<float, 2> maxHoldTimers { maxHoldSeconds, maxHoldSeconds };
    std::array<bool, 2> stickyClip { false, false };
};

} // namespace juce::qs::dsp_meter
