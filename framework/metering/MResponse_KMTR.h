#pragma once

#include "framework/metering/MData_KMTR.h"
#include "framework/metering/MResponse.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace juce::qs::dsp_meter
{

/** The K-meter's ballistics. Per channel:
    - peak and RMS bars follow each frame upwards (capped 0.1 dB above full scale) and fall at
      20 dB/s;
    - their maxima follow upwards without a cap, hold for the hold time (2 s after construction) after
      their last rise and then fall at 10 dB/s;
    - everything stops at the -140 dB floor, also after a late pass with a long elapsed time;
    - over counts are taken from the newest record.
    merge, advance and the setters run on the worker (the hold timers, offset and hold time are its
    state), or on the owner of a standalone response; interpolate and getOutput on any reader thread. */
template <int NumChannels, int RecordChannels>
class MResponse_KMTR final : public MResponse<NumChannels, MData_KMTR<RecordChannels>>
{
public:
    using Data = MData_KMTR<RecordChannels>;
    using Base = MResponse<NumChannels, Data>;

    static constexpr float floorDb = Data::floorDb;
    static constexpr float barFallDbPerSecond = 20.0f;
    static constexpr float maxFallDbPerSecond = 10.0f;
    static constexpr float capAboveFullScaleDb = 0.1f;
    static constexpr float defaultOffsetDb = 12.0f;
    static constexpr float defaultHoldSeconds = 2.0f;

    /** A hold that does not end: at this size a float timer no longer counts down by a frame. */
    static constexpr float unlimitedHoldSeconds = 3.0e7f;

    /** The hold time (s) of a peak hold time choice: 0 short (2 s), 1 long (6 s), any other value
        unlimited. */
    static constexpr float holdSecondsOfChoice (int choice) noexcept
    {
        return choice == 0 ? defaultHoldSeconds : (choice == 1 ? 6.0f : unlimitedHoldSeconds);
    }

    /** Worker: raises the bars (capped at full scale + 0.1 dB) and the maxima (restarting their holds). */
    void merge (const Data& newData, Data& acc) override
    {
        const auto cap = offset + capAboveFullScaleDb;

        for (size_t c = 0; c < static_cast<size_t> (RecordChannels); ++c)
        {
            if (newData.peak[c] > acc.peak[c])
                acc.peak[c] = std::min (newData.peak[c], cap);

            if (newData.peak[c] > acc.peakMax[c])
            {
                acc.peakMax[c] = newData.peak[c];
                peakHoldTimers[c] = holdTime;
            }

            if (newData.rms[c] > acc.rms[c])
                acc.rms[c] = std::min (newData.rms[c], cap);

            if (newData.rms[c] > acc.rmsMax[c])
            {
                acc.rmsMax[c] = newData.rms[c];
                rmsHoldTimers[c] = holdTime;
            }

            acc.overCount[c] = newData.overCount[c];
        }
    }

    /** Worker: the higher bars and maxima of both frames; the over counts (running totals) of the
        newer one. */
    void combineFrames (Data& pass, const Data& newer) const override
    {
        for (size_t c = 0; c < static_cast<size_t> (RecordChannels); ++c)
        {
            pass.peak[c] = std::max (pass.peak[c], newer.peak[c]);
            pass.peakMax[c] = std::max (pass.peakMax[c], newer.peakMax[c]);
            pass.rms[c] = std::max (pass.rms[c], newer.rms[c]);
            pass.rmsMax[c] = std::max (pass.rmsMax[c], newer.rmsMax[c]);
            pass.overCount[c] = newer.overCount[c];
        }
    }

    /** Worker: bars fall at 20 dB/s, released maxima at 10 dB/s, none below the floor. */
    void advance (Data& acc, double dt) override
    {
        const auto seconds = static_cast<float> (dt);
        const auto fall = [] (float& v, float amount)
        {
            if (v > floorDb)
                v = std::max (v - amount, floorDb);
        };
        const auto holdOrFall = [&fall, seconds] (float& v, float& timer)
        {
            if (timer > 0.0f)
                timer -= seconds;
            else
                fall (v, maxFallDbPerSecond * seconds);
        };

        for (size_t c = 0; c < static_cast<size_t> (RecordChannels); ++c)
        {
            fall (acc.peak[c], barFallDbPerSecond * seconds);
            fall (acc.rms[c], barFallDbPerSecond * seconds);
            holdOrFall (acc.peakMax[c], peakHoldTimers[c]);
            holdOrFall (acc.rmsMax[c], rmsHoldTimers[c]);
        }
    }

    /** Reader thread: blends the eight values, takes the over counts from `next`. */
    void interpolate (Data& prev, double& tPrev, const Data& next, double tNext, Data& out, double now) const override
    {
        const auto f = Base::blendFactor (tPrev, tNext, now);

        for (size_t c = 0; c < static_cast<size_t> (RecordChannels); ++c)
        {
            out.peak[c] = Base::blend (prev.peak[c], next.peak[c], f);
            out.peakMax[c] = Base::blend (prev.peakMax[c], next.peakMax[c], f);
            out.rms[c] = Base::blend (prev.rms[c], next.rms[c], f);
            out.rmsMax[c] = Base::blend (prev.rmsMax[c], next.rmsMax[c], f);
            out.overCount[c] = next.overCount[c];
        }

        prev = out;
        tPrev = Base::stampAfterBlend (f, tPrev, tNext);
    }

    /** Worker (or a standalone owner): the scale's offset (dB), which sets the bars' cap. */
    void setOffset (float newOffset) noexcept { offset = newOffset; }
    float getOffset() const noexcept { return offset; }

    /** Worker (or a standalone owner): a new hold time (s); holds in progress are lengthened or
        shortened by the difference. */
    void setHoldTime (float seconds) noexcept
    {
        const auto difference = seconds - holdTime;

        for (auto* timers : { &peakHoldTimers, &rmsHoldTimers })
            for (auto& t : *timers)
                if (t > 0.0f)
                    t += difference;

        holdTime = seconds;
    }

    float getHoldTime() const noexcept { return holdTime; }

private:
    // Worker state: seconds of hold left per maximum (counting down).
    std::array<float, RecordChannels> peakHoldTimers {};
    std::array<float, RecordChannels> rmsHoldTimers {};
    float offset = defaultOffsetDb;
    float holdTime = defaultHoldSeconds;
};

} // namespace juce::qs::dsp_meter
