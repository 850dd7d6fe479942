#pragma once

#include "framework/metering/MData_Correl_WMB.h"
#include "framework/metering/MResponse.h"

namespace juce::qs::dsp_meter
{

/** The correlation meter's ballistics. merge follows any rise in magnitude or change of sign almost
    at once and falls back towards a smaller magnitude by about 15 % of the difference per frame;
    every advance without a merge in between scales the values down a little more (0.999, 0.998, ...),
    so that without frames the display sinks to 0 within about 100 passes.

    Threads: merge, advance and setBandCount run on the worker (or on the thread of a standalone
    response); interpolate and getOutput on any reader thread, and change only their arguments. */
class MResponse_Correl_WMB final : public MResponse<2, MData_Correl_WMB>
{
public:
    /** merge's weights: 1 - e^-10 towards a larger magnitude or the other sign, 1 - e^(-1/6) else. */
    static constexpr float riseWeight = 0.99995458f;
    static constexpr float fallWeight = 0.15351832f;

    /** Worker: moves `acc` towards the new frame's values (the value and the first band-count bands). */
    void merge (const MData_Correl_WMB& newData, MData_Correl_WMB& acc) override;

    /** Worker: scales the value and the bands by (1 - n / 1000) for the n-th advance since the last
        merge; from the 1000th on they are 0. `dt` is not used. */
    void advance (MData_Correl_WMB& data, double dt) override;

    /** Reader thread: value and bands blended towards `next` (render time 11 ms before `now`); `out`
        receives the value and as many bands as it holds. */
    void interpolate (MData_Correl_WMB& prev, double& tPrev, const MData_Correl_WMB& next, double tNext,
                      MData_Correl_WMB& out, double now) const override;

    /** Any thread: the value and as many bands as `dst` holds. */
    void getOutput (const MData_Correl_WMB& src, MData_Correl_WMB& dst) const override;

    /** Worker (or owner with the worker out): the bands that merge and advance touch. */
    void setBandCount (int n) noexcept { bandCount = n > 0 ? n : 0; }
    int getBandCount() const noexcept { return bandCount; }

    /** Worker: advances since the last merge, plus one. */
    int getDecayCounter() const noexcept { return decayCounter; }

private:
    int decayCounter = 1; // worker
    int bandCount = 10;   // worker
};

} // namespace juce::qs::dsp_meter
