#pragma once

#include "framework/metering/MData_FFT.h"
#include "framework/metering/MResponse.h"

#include <algorithm>
#include <atomic>

namespace juce::qs::dsp_meter
{

/** The spectrum meter's ballistics: each band keeps the highest level between publishes and falls
    at the fall rate (24 dB/s unless the owner sets another; the spectrum screen's scale chooses 32, 16
    or 8 dB/s).

    Threads: merge and advance run on the worker (or the owner of a standalone response); interpolate
    and getOutput on any reader thread; setFallRate on any thread. */
template <int NumChannels>
class MResponse_FFT final : public MResponse<NumChannels, MData_FFT>
{
public:
    static constexpr float defaultFallDbPerSecond = 24.0f;

    /** Readers of the spectrum show the records as they were this long before "now" (s). */
    static constexpr double spectrumRenderDelaySeconds = 0.013;

    /** Worker: each band of `acc` becomes the larger of itself and the new frame's band. */
    void merge (const MData_FFT& newData, MData_FFT& acc) override
    {
        const auto n = std::min (newData.bands.size(), acc.bands.size());

        for (size_t b = 0; b < n; ++b)
            acc.bands[b] = std::max (acc.bands[b], newData.bands[b]);
    }

    /** Worker: each band the higher of both frames (the bands `pass` holds). */
    void combineFrames (MData_FFT& pass, const MData_FFT& newer) const override
    {
        const auto n = std::min (newer.bands.size(), pass.bands.size());

        for (size_t b = 0; b < n; ++b)
            pass.bands[b] = std::max (pass.bands[b], newer.bands[b]);
    }

    /** Worker: every band above the floor falls by the fall rate × `dt`. A band may end a little below
        the floor; it then stays where it is. */
    void advance (MData_FFT& acc, double dt) override
    {
        const auto fall = getFallRate() * static_cast<float> (dt);

        for (auto& v : acc.bands)
            if (v > MData_FFT::floorDb)
                v -= fall;
    }

    /** Reader thread: the bands blended towards `next` (render time 13 ms before `now`). */
    void interpolate (MData_FFT& prev, double& tPrev, const MData_FFT& next, double tNext, MData_FFT& out, double now) const override
    {
        const auto f = this->blendFactor (tPrev, tNext, now, spectrumRenderDelaySeconds);

        if (prev.bands.size() != next.bands.size())
            prev = next; // a reader sized for another band count starts from the newest record
        else
            for (size_t b = 0; b < prev.bands.size(); ++b)
                prev.bands[b] = this->blend (prev.bands[b], next.bands[b], f);

        out = prev;
        tPrev = this->stampAfterBlend (f, tPrev, tNext);
    }

    /** Any thread: the fall rate in dB per second (negative values count as 0). */
    void setFallRate (float dbPerSecond) noexcept { fallRate.store (std::max (0.0f, dbPerSecond), std::memory_order_release); }
    float getFallRate() const noexcept { return fallRate.load (std::memory_order_acquire); }

private:
    std::atomic<float> fallRate { defaultFallDbPerSecond }; // written by owners, read by advance
};

} // namespace juce::qs::dsp_meter
